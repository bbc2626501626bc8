"""Range ends and row times between Python and the engine.

The engine counts milliseconds since 2000-01-01 00:00 on the recording's own
clock (no time zone); numpy's datetime64[ms] counts them since 1970-01-01 on
the same clock, so a naive ``datetime`` is read as the recording's wall-clock
time.
"""

import datetime as _dt
from typing import NamedTuple, Optional

import numpy as np

from . import _native

_EPOCH_2000 = _dt.datetime(2000, 1, 1)
_EPOCH_1970 = _dt.datetime(1970, 1, 1)
_DAY_ZERO = _dt.datetime(1899, 12, 30)  # the start time block's day 0
_MS = _dt.timedelta(milliseconds=1)


class TimeBound(NamedTuple):
    """One end of a time range as the engine takes it: ``ms`` milliseconds since
    2000-01-01 00:00, or since the recording's first row (in file order) when
    ``relative``. Whole milliseconds; a value beyond the engine's 64 bits is
    held at their end (after, or before, every row all the same)."""

    relative: bool
    ms: int


def datetime_of_unix_ms(ms: Optional[int]) -> Optional[_dt.datetime]:
    return None if ms is None else _EPOCH_1970 + _dt.timedelta(milliseconds=ms)


def datetime_of_day_ms(ms: Optional[int]) -> Optional[_dt.datetime]:
    """A start time in ms since 1899-12-30 (the engine's rounding of the
    stored days, None when out of range) as a datetime."""
    return None if ms is None else _DAY_ZERO + _dt.timedelta(milliseconds=ms)


def to_bound(value, name: str, error) -> Optional[TimeBound]:
    """A range end from what a caller may pass: None; a text as ``qel-split``
    takes it ("2024-03-05 14:00:00" in the date notation in force or as written
    here, also the date alone or without seconds, "+15m", "+1h30m"); a ``datetime``, ``numpy.datetime64`` or
    ``pandas.Timestamp`` (naive: the recording's clock); a ``timedelta``,
    ``numpy.timedelta64`` or ``pandas.Timedelta`` (after the first row).
    Raises ``error`` (the package's BadTime) for a text of neither form, a zone
    or a negative offset; TypeError for anything else."""
    if value is None or isinstance(value, TimeBound):
        return value
    if isinstance(value, str):
        parsed = _native.parse_time(value)
        if parsed is None:
            raise error(f"{name}: {value!r} is no time: write a time as '2024-03-05 14:07:09[.250]', "
                        "'2024-03-05 14:07' or '2024-03-05' or an offset from the first row as '+90s', '+15m', "
                        "'+1h30m', '+2d'")
        return TimeBound(*parsed)
    if isinstance(value, np.timedelta64):
        if np.isnat(value):
            raise error(f"{name}: NaT is no time")
        # Not through timedelta, whose range ends long before numpy's.
        ms = int(value.astype("timedelta64[ms]").astype(np.int64))
        if ms < 0:
            raise error(f"{name}: an offset from the first row must not be negative ({value})")
        return TimeBound(True, ms)
    if isinstance(value, _dt.timedelta):  # pandas.Timedelta too
        ms = value // _MS
        if ms < 0:
            raise error(f"{name}: an offset from the first row must not be negative ({value})")
        return TimeBound(True, int(ms))
    if isinstance(value, np.datetime64):
        if np.isnat(value):
            raise error(f"{name}: NaT is no time")
        return TimeBound(False, int(value.astype("datetime64[ms]").astype(np.int64)) - _native.UNIX_TO_2000_MS)
    if isinstance(value, _dt.datetime):  # pandas.Timestamp too
        if value.tzinfo is not None:
            raise error(f"{name}: {value} has a time zone; the recording's times have none (pass its wall-clock "
                        "time without a zone)")
        if hasattr(value, "to_datetime64"):  # pandas.Timestamp: keep its nanoseconds out of datetime's way
            return to_bound(value.to_datetime64(), name, error)
        return TimeBound(False, int((value - _EPOCH_2000) // _MS))
    if isinstance(value, _dt.date):
        return to_bound(_dt.datetime(value.year, value.month, value.day), name, error)
    raise TypeError(f"{name}: expected a time text, datetime, numpy.datetime64, pandas.Timestamp or an offset "
                    f"(timedelta), not {type(value).__name__}")


_MS_MIN, _MS_MAX = -(2**63), 2**63 - 1


def _whole(bound: Optional[TimeBound], name: str, error) -> Optional[TimeBound]:
    """A TimeBound a caller made, checked: whole milliseconds."""
    if bound is None:
        return None
    if isinstance(bound.ms, bool) or not isinstance(bound.ms, (int, np.integer)):
        raise error(f"{name}: a TimeBound counts whole milliseconds, not {bound.ms!r}")
    return TimeBound(bool(bound.relative), int(bound.ms))


def _held(bound: Optional[TimeBound]) -> Optional[TimeBound]:
    """The bound with its ms held within the engine's 64 bits: a time that far
    off lies after (before) every row either way."""
    return None if bound is None else TimeBound(bound.relative, min(max(bound.ms, _MS_MIN), _MS_MAX))


def to_range(start, end, error):
    """Both ends; an empty range whose ends are of one kind is refused before
    reading, as the console tool refuses it."""
    lo = _whole(to_bound(start, "start", error), "start", error)
    hi = _whole(to_bound(end, "end", error), "end", error)
    if lo is not None and hi is not None and lo.relative == hi.relative and hi.ms <= lo.ms:
        raise error(f"the range is empty: end {end!r} is not after start {start!r}")
    return _held(lo), _held(hi)

"""The recording, its rows and the passes: qelsplit's API (see the package's
docstring)."""

import datetime as _dt
import os
import queue
import threading
import warnings
from dataclasses import dataclass, field
from typing import Iterator, List, Optional, Sequence, Tuple

import numpy as np

from . import _native
from ._times import TimeBound, datetime_of_day_ms, datetime_of_unix_ms, to_range


# ---------------------------------------------------------------- exceptions

class Error(Exception):
    """Every failure of qelsplit. ``file`` is the file it concerns (the input or
    an output; None when it concerns none), ``cause`` the engine's cause (the
    system's text for a failed open, read or write; "not a record file (...)";
    a damaged block), ``report`` the pass's Report when a pass ran."""

    def __init__(self, message: str, file: Optional[str] = None, cause: Optional[str] = None,
                 report: "Optional[Report]" = None):
        super().__init__(message)
        self.file = file
        self.cause = cause
        self.report = report


class NotARecordFile(Error):
    """The input is no record file (its header block is missing, damaged or of
    another kind)."""


class CannotOpen(Error):
    """The input cannot be opened (missing, no permission, a folder)."""


class SameFile(Error):
    """Input and output are the same file."""


class CannotCreateOutput(Error):
    """An output file cannot be created or written."""


class ReadFailed(Error):
    """The pass failed inside the input: a damaged block, a file replaced since
    it was opened, channels redefined."""


class Stopped(Error):
    """The pass was stopped before its end."""


class EndedEarly(Error):
    """With ``strict=True``: the input ended early (cut off, damaged, a read
    error, definitions that do not fit the rows). Every row before the end was
    read."""


class VerifyFailed(Error):
    """A file written read back otherwise than written (verify=True); the
    files stay."""


class MergeRefused(Error, ValueError):
    """A merge refused before writing: rows of two inputs overlap in time, or
    their channels differ (see merge's overlap and channel_set)."""


class UnknownChannel(Error, ValueError):
    """A channel number, name or pattern that names no channel of the
    recording."""


class BadTime(Error, ValueError):
    """A range end that is no time, or a range that is empty."""


class BadPath(Error, ValueError):
    """A path that names no file: it holds a NUL character (the system would
    read the name only up to it, another file)."""


class EndedEarlyWarning(UserWarning):
    """The input ended early; every row before the end was read (``strict=True``
    raises EndedEarly instead)."""


def _path(value, what: str):
    """A path argument as os.fspath gives it (str or bytes); raises BadPath for
    one with a NUL character, which no file's name holds: the engine would take
    the name up to it and read or write another file than the one named."""
    path = os.fspath(value)
    if (b"\0" if isinstance(path, bytes) else "\0") in path:
        shown = os.fsdecode(path)
        raise BadPath(f"{what} {shown!r}: a path with a NUL character names no file", file=shown,
                      cause="a NUL character in the path")
    return path


# ----------------------------------------------------------------- the values

@dataclass(frozen=True)
class Channel:
    """A channel as ``qel-split info`` lists it. ``index`` counts from 1 as
    ``--channels`` does; ``values`` (cells counted), ``filled`` (cells that are
    not empty, NaN included), ``min`` and ``max`` (over the ordered values, NaN
    left out) are None where the scan did not find them (``scan=False``, or
    a channel without an ordered value)."""

    index: int
    module: str
    sensor: str
    unit: str
    values: Optional[int] = None
    filled: Optional[int] = None
    min: Optional[float] = None
    max: Optional[float] = None

    @property
    def name(self) -> str:
        """"module/sensor", as ``select`` patterns match it."""
        return f"{self.module}/{self.sensor}"

    @property
    def heading(self) -> str:
        """"module/sensor [unit]", as the CSV export and to_pandas head the column."""
        return f"{self.module}/{self.sensor} [{self.unit}]"


@dataclass(frozen=True)
class InputEnd:
    """How the input ended. ``kind``: "complete", "cut_off", "damaged",
    "read_error" or "definitions" (definitions that do not fit the rows);
    ``offset``: compressed bytes used when the end was found; ``cause``: the
    system's text (read_error) or what disagrees (definitions); ``detail``: the
    sentence the console tool prints for an early end."""

    kind: str
    offset: int
    file_size: int
    trailing_bytes: int
    cause: str
    detail: str

    @property
    def early(self) -> bool:
        return self.kind != "complete"


@dataclass(frozen=True)
class Report:
    """What a pass did. ``code`` is the engine's result code (as
    ``qel-split --json`` gives it: 1 scan done, 3 split done, 2 stopped,
    1000.. failures); ``files`` the output files written, in order;
    ``other_series_files`` continuation files of the series beside them that
    this run did not write; ``replaced_files`` continuation files whose names
    held a file before this run, now replaced; ``one_stream`` true when the
    output is no regular file and took rows past the limit in its one stream;
    ``output_at_failure`` what became of the file being written when the pass
    failed: "kept" (a damaged block of the input: finished with the rows
    before it, and in ``files``), "removed" (its writing failed),
    "unfinished" (a device or pipe written directly), None otherwise.
    ``rows_digest`` the rows' digest of every row written ("xxh3-128:..."; None
    unless all of them are in finished files); ``file_rows`` and
    ``file_digests`` the rows and digest of each file of ``files``;
    ``verified`` None without verify=True, else whether every file read back
    as written."""

    code: int
    files: Tuple[str, ...] = ()
    rows_written: int = 0
    rows_read: int = 0
    rows_in_range: int = 0
    values: int = 0
    blocks: int = 0
    input_end: Optional[InputEnd] = None
    error: str = ""
    error_file: str = ""
    other_series_files: Tuple[str, ...] = field(default_factory=tuple)
    replaced_files: Tuple[str, ...] = field(default_factory=tuple)
    one_stream: bool = False
    output_at_failure: Optional[str] = None
    rows_digest: Optional[str] = None
    file_rows: Tuple[int, ...] = ()
    file_digests: Tuple[str, ...] = ()
    verified: Optional[bool] = None
    input_files: Tuple[str, ...] = ()
    warnings: Tuple[str, ...] = ()

    @property
    def ok(self) -> bool:
        return self.code in (_native.RESULT_SCAN_DONE, _native.RESULT_SPLIT_DONE)


def _report(result: dict) -> Report:
    end = result["input_end"]
    return Report(code=result["code"], files=tuple(result["files"]), rows_written=result["rows_written"],
                  rows_read=result["rows_read"], rows_in_range=result["rows_in_range"], values=result["values"],
                  blocks=result["blocks"],
                  input_end=None if end is None else InputEnd(end["kind"], end["offset"], end["file_size"],
                                                              end["trailing_bytes"], end["cause"], end["detail"]),
                  error=result["error"], error_file=result["error_file"],
                  other_series_files=tuple(result["other_series_files"]),
                  replaced_files=tuple(result["replaced_files"]), one_stream=result["one_stream"],
                  output_at_failure=result["output_at_failure"], rows_digest=result["rows_digest"],
                  file_rows=tuple(result["file_rows"]), file_digests=tuple(result["file_digests"]),
                  verified=result["verified"], input_files=tuple(result["input_files"]),
                  warnings=tuple(result["warnings"]))


_FAILURES = {
    _native.RESULT_SAME_FILE: SameFile,
    _native.RESULT_INPUT_FAILED: CannotOpen,
    _native.RESULT_OUTPUT_FAILED: CannotCreateOutput,
    _native.RESULT_STOPPED: Stopped,
}


def _check(result: dict, path: str, strict: bool) -> Report:
    """The pass's report; raises the failure's exception, warns about (or with
    strict raises for) an early end."""
    report = _report(result)
    if not report.ok:
        kind = _FAILURES.get(report.code)
        if kind is None and result.get("refused"):
            kind = MergeRefused
        if kind is None:
            kind = NotARecordFile if result["not_a_record_file"] else ReadFailed
        file = report.error_file or path
        cause = report.error or ("stopped" if kind is Stopped else "failed")
        raise kind(f"{file}: {cause}", file=file, cause=cause, report=report)
    if report.verified is False:
        file, cause = result["verify_file"], result["verify_error"]
        raise VerifyFailed(f"{file}: {cause}", file=file, cause=cause, report=report)
    end = report.input_end
    if end is not None and end.early:
        message = f"{path}: {end.detail}"
        if strict:
            raise EndedEarly(message, file=path, cause=end.detail, report=report)
        warnings.warn(EndedEarlyWarning(message), stacklevel=3)
    return report


# ------------------------------------------------------------------- the rows

class Rows:
    """Rows of a recording as numpy arrays, column by column.

    ``time``: datetime64[ms], the recording's clock (no zone). ``values``: one
    float32 array per chosen channel, in file order; ``empty``: one bool array
    per channel, True where the cell is empty (it held no value in that row).
    An empty cell and a NaN value stay apart: a NaN the logger recorded is a
    value (empty False); an empty cell's value is NaN too (the marker's bits,
    0xFFFFFFFF), so use ``empty`` to tell them apart.

    ``rows[key]`` gives a channel's values ("time" gives ``time``); a key is a
    Channel, its index (from 1), its name "module/sensor" or its heading
    "module/sensor [unit]". ``report`` is the read's Report (None for a chunk of
    iter_rows)."""

    def __init__(self, channels: Sequence[Channel], time: np.ndarray, values: List[np.ndarray],
                 empty: List[np.ndarray], report: Optional[Report]):
        self.channels = tuple(channels)
        self.time = time
        self.values = values
        self.empty = empty
        self.report = report

    def __len__(self) -> int:
        return len(self.time)

    def __repr__(self) -> str:
        return f"<qelsplit.Rows: {len(self)} rows x {len(self.channels)} channels>"

    @property
    def columns(self) -> List[str]:
        """The channels' headings, "module/sensor [unit]"."""
        return [c.heading for c in self.channels]

    def _position(self, key) -> int:
        for position, c in enumerate(self.channels):
            if key == c or key == c.index or key == c.name or key == c.heading:
                return position
        raise UnknownChannel(f"no channel {key!r} among the rows' channels", cause=f"no channel {key!r}")

    def __getitem__(self, key) -> np.ndarray:
        if isinstance(key, str) and key == "time":
            return self.time
        return self.values[self._position(key)]

    def is_empty(self, key) -> np.ndarray:
        """Where the channel's cells are empty (bool array)."""
        return self.empty[self._position(key)]

    def to_pandas(self):
        """A DataFrame indexed by ``time``, one nullable ``Float32`` column per
        channel headed "module/sensor [unit]" (as the CSV export heads it). An
        empty cell is pandas' missing value ``<NA>``; a NaN the logger recorded
        stays a value, NaN: ``isna()`` is True for the empty cells only, and
        skipna reductions (mean, sum) leave out the empty cells but not NaN
        values (a NaN value makes its bin's mean NaN). The value arrays are
        taken without a copy."""
        import pandas as pd

        index = pd.DatetimeIndex(self.time, name="time")
        data = {position: pd.arrays.FloatingArray(v, m) for position, (v, m) in
                enumerate(zip(self.values, self.empty))}
        frame = pd.DataFrame(data, index=index, copy=False)
        frame.columns = self.columns
        return frame


# -------------------------------------------------------------- the recording

def _choose(channels: Sequence[Channel], choice, select, path: str) -> List[int]:
    """0-based indices, ascending: the union of ``choice`` (None: every
    channel unless ``select`` is given; an int from 1, a text "1,3,5-8" as
    --channels takes it, a name "module/sensor", a heading, a Channel, or a
    list of these) and ``select`` (patterns as --select: * and ?, any case,
    over "module/sensor")."""
    if choice is None and select is None:
        return list(range(len(channels)))
    chosen = set()
    if choice is not None:
        items = [choice] if isinstance(choice, (str, int, Channel)) else list(choice)
        for item in items:
            if isinstance(item, Channel):
                item = item.index
            if isinstance(item, (int, np.integer)) and not isinstance(item, bool):
                if not 1 <= item <= len(channels):
                    raise UnknownChannel(f"{path}: no channel {item} (the recording has {len(channels)})",
                                         file=path, cause=f"no channel {item}")
                chosen.add(int(item) - 1)
            elif isinstance(item, str):
                named = [c.index - 1 for c in channels if item in (c.name, c.heading)]
                if named:
                    chosen.update(named)
                    continue
                if item.strip() and all(ch.isdigit() or ch in ",- " for ch in item):
                    parsed = _native.parse_channel_list(item, len(channels))
                    if isinstance(parsed, str):
                        raise UnknownChannel(f"{path}: {parsed}", file=path, cause=parsed)
                    chosen.update(parsed)
                    continue
                raise UnknownChannel(f"{path}: no channel named {item!r}", file=path, cause=f"no channel {item!r}")
            else:
                raise TypeError(f"a channel is an int (from 1), a name or a Channel, not {type(item).__name__}")
    if select is not None:
        patterns = [select] if isinstance(select, str) else list(select)
        matched = _native.match_channels(patterns, [c.name for c in channels])
        if not matched:
            raise UnknownChannel(f"{path}: no channel matches {', '.join(patterns)}", file=path,
                                 cause="no channel matches")
        chosen.update(matched)
    if not chosen:
        raise UnknownChannel(f"{path}: no channel chosen", file=path, cause="no channel chosen")
    return sorted(chosen)


_CHUNK_BYTES = 64 << 20  # iter_rows' default chunk: the time (8 B a row) and each channel's value and mark (5 B)


class Recording:
    """A record file, opened with ``qelsplit.open(path)``; a context manager.

    The open scans the file as ``qel-split info`` does (``scan=True``): the
    channels with their counts, filled cells and ranges, the first and last
    row's time, the rows, how the input ended; it takes about as long as
    ``qel-split info``. ``scan=False`` reads the definitions only (a few
    blocks): channels and start time, no counts or row times.

    ``start_time`` is the start time block's time (a naive datetime); None
    when the file has no such block, and when its value is no time between
    1899-12-30 and 9999-12-31 (NaN, infinite, earlier or later: ``qel-split
    info`` calls it out of range). ``start_time_value`` is the block's value
    as stored, days since 1899-12-30 (None without a block).

    Thread affinity: none; a recording may be read from several threads at
    once, and several recordings too (the reading releases the GIL)."""

    def __init__(self, path, *, scan: bool = True, strict: bool = False):
        self.path = os.fsdecode(_path(path, "input"))
        native = _native.scan(self.path, scan, scan)
        self.report = _check(native.result, self.path, strict)
        self._native = native
        self.channels: Tuple[Channel, ...] = tuple(
            Channel(i + 1, *fields) for i, fields in enumerate(native.channels))
        # The start time block as a datetime; None without one, and for a
        # value that is no time from 1899-12-30 to 9999-12-31 (NaN, infinite,
        # earlier, later), which start_time_value then holds as it is.
        self.start_time: Optional[_dt.datetime] = datetime_of_day_ms(native.start_time_ms)
        self.start_time_value: Optional[float] = native.start_time_days
        times = native.row_times_ms
        first, last, first_in_file = times if times is not None else (None, None, None)
        self.first_time: Optional[_dt.datetime] = datetime_of_unix_ms(first)
        self.last_time: Optional[_dt.datetime] = datetime_of_unix_ms(last)
        # Relative range ends ("+15m") count from here; not first_time when rows are out of order.
        self.first_time_in_file_order: Optional[_dt.datetime] = datetime_of_unix_ms(first_in_file)
        self.input_end: Optional[InputEnd] = self.report.input_end
        self.rows: Optional[int] = self.report.rows_read if scan else None

    # the context manager
    def __enter__(self) -> "Recording":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        """Drops what the scan kept; reading afterwards raises ValueError."""
        self._native = None

    def __repr__(self) -> str:
        return f"<qelsplit.Recording {self.path!r}: {len(self.channels)} channels>"

    def _scan(self):
        if self._native is None:
            raise ValueError(f"{self.path}: the recording is closed")
        return self._native

    def channel(self, key) -> Channel:
        """The channel of an index (from 1), a name "module/sensor" or a heading."""
        return self.channels[_choose(self.channels, [key], None, self.path)[0]]

    def select(self, channels=None, select=None) -> List[Channel]:
        """The channels a read with these arguments keeps, in file order."""
        return [self.channels[i] for i in _choose(self.channels, channels, select, self.path)]

    def read(self, channels=None, select=None, start=None, end=None, *, strict: bool = False) -> Rows:
        """The rows as numpy arrays (see Rows): those a split with the same choice
        keeps, in file order; a row without a value in any chosen channel is not
        kept.

        channels: None (every channel, unless select is given), an index from 1,
        "1,3,5-8", a name "module/sensor", a Channel, or a list of these.
        select: a pattern or a list of them over "module/sensor" (* and ?, any
        case), as --select; with channels: the union.
        start, end: keep rows with start <= time < end; a text as qel-split
        takes it ("2024-03-05 14:00:00", "+15m" after the first row), a datetime,
        numpy.datetime64 or pandas.Timestamp (naive: the recording's clock), or
        a timedelta after the first row.

        Memory: the arrays (time 8 B, each channel 4 B + 1 B per row), made as
        long as the rows the open's scan counted and shrunk to the rows kept.
        The GIL is released while the file is read; Ctrl-C stops a read on
        the main thread within about 50 ms with KeyboardInterrupt (Python
        handles signals there only). An early end of the input warns (EndedEarlyWarning),
        or raises EndedEarly with strict=True."""
        native = self._scan()
        chosen = _choose(self.channels, channels, select, self.path)
        lo, hi = to_range(start, end, BadTime)
        (time, values, empty), result = _native.read_columns(native, chosen, lo, hi)
        report = _check(result, self.path, strict)
        return Rows([self.channels[i] for i in chosen], time, values, empty, report)

    def rows_digest(self, channels=None, select=None, start=None, end=None, *, strict: bool = False) -> str:
        """The rows' digest ("xxh3-128:" and 32 hex digits, defined in the
        README) of exactly the rows and cells a split with the same choice
        writes, as ``qel-split info --json`` gives it. Reads the rows once."""
        native = self._scan()
        chosen = _choose(self.channels, channels, select, self.path)
        lo, hi = to_range(start, end, BadTime)
        return _check(_native.rows_digest(native, chosen, lo, hi), self.path, strict).rows_digest

    def to_pandas(self, channels=None, select=None, start=None, end=None, *, strict: bool = False):
        """read(...) as a pandas DataFrame indexed by ``time``, one nullable
        ``Float32`` column per channel headed "module/sensor [unit]" as the CSV
        export heads it. An empty cell is ``<NA>`` (pandas' missing value,
        ``isna()``); a NaN the logger recorded stays NaN, a value, which
        ``isna()`` does not count. See Rows.to_pandas."""
        return self.read(channels, select, start, end, strict=strict).to_pandas()

    def iter_rows(self, chunk_rows: Optional[int] = None, channels=None, select=None, start=None, end=None, *,
                  strict: bool = False) -> Iterator[Rows]:
        """The rows of read(...) in chunks of ``chunk_rows`` rows (the last one
        shorter; None: about 64 MiB of arrays a chunk), for recordings larger
        than memory: the file is read on a thread of its own, at most two
        chunks ahead of the caller, so memory stays at about four chunks
        whatever the file's size. Closing the generator early (break, close())
        stops the reading."""
        native = self._scan()
        chosen = _choose(self.channels, channels, select, self.path)
        if chunk_rows is None:
            chunk_rows = max(1, _CHUNK_BYTES // (8 + 5 * len(chosen)))
        lo, hi = to_range(start, end, BadTime)
        kept = [self.channels[i] for i in chosen]
        handed: "queue.Queue" = queue.Queue(maxsize=2)
        stop = threading.Event()

        def put(item) -> bool:
            while not stop.is_set():
                try:
                    handed.put(item, timeout=0.05)
                    return True
                except queue.Full:
                    pass
            return False

        def sink(time, values, empty) -> bool:
            return put(("rows", Rows(kept, time, values, empty, None)))

        def run() -> None:
            try:
                outcome = ("end", _native.read_chunks(native, chosen, lo, hi, chunk_rows, sink, stop.is_set))
            except BaseException as e:  # handed to the caller's thread
                outcome = ("error", e)
            put(outcome)

        thread = threading.Thread(target=run, name=f"qelsplit {self.path}", daemon=True)
        thread.start()
        try:
            while True:
                kind, item = handed.get()
                if kind == "rows":
                    yield item
                elif kind == "end":
                    _check(item, self.path, strict)
                    return
                else:
                    raise item
        finally:
            stop.set()
            thread.join()

    def split(self, output, **options) -> Report:
        """qelsplit.split of this recording (see there); a channel choice uses
        this open's scan."""
        return _split(self.path, output, False, self, **options)

    def export_csv(self, output, **options) -> Report:
        """qelsplit.export_csv of this recording (see there)."""
        return _split(self.path, output, True, self, **options)


def open(path, *, scan: bool = True, strict: bool = False) -> Recording:  # noqa: A001 (as h5py.File, io.open)
    """Opens and scans a record file (.qel); see Recording. Raises CannotOpen,
    NotARecordFile, ReadFailed, BadPath (a NUL character in the path); warns
    about an input that ended early (strict: raises EndedEarly)."""
    return Recording(path, scan=scan, strict=strict)


# ------------------------------------------------------------------ the splits

def _unquoted(c: str) -> bool:
    return c.isalnum() or c in " -+.:"


def _separator(value: str, decimal: bool) -> str:
    """A CSV separator as the console tool takes it (--delimiter, --decimal)."""
    name = "decimal" if decimal else "delimiter"
    if not isinstance(value, str) or len(value) != 1:
        raise ValueError(f"{name}: one character, not {value!r}")
    c = value
    if c in "\"\r\n":
        raise ValueError(f"{name}: no quote and no line break")
    if decimal:
        if ord(c) >= 0x80 or not (c.isprintable() and not c.isalnum() and not c.isspace()) or c in "-+:/":
            raise ValueError(f"{name}: a punctuation character but - + : /, not {value!r}")
    elif ord(c) >= 0x80 or (ord(c) < 0x20 and c != "\t") or ord(c) == 0x7F or _unquoted(c):
        raise ValueError(f"{name}: no letter, digit, space, - + . :, not {value!r}")
    return c


def _split(path, output, csv: bool, recording: Optional[Recording], *, limit: Optional[int] = None, channels=None,
           select=None, start=None, end=None, threads: Optional[int] = None, compressor: Optional[str] = None,
           delimiter: str = ",", decimal: str = ".", bom: bool = False, strict: bool = False,
           verify: bool = False) -> Report:
    path = _path(path, "input")
    output = _path(output, "output")
    lo, hi = to_range(start, end, BadTime)
    if csv:
        delimiter, decimal = _separator(delimiter, False), _separator(decimal, True)
        if delimiter == decimal:
            raise ValueError("delimiter and decimal must differ")
    if threads is not None and not 1 <= threads <= 256:
        raise ValueError(f"threads: 1 to 256, not {threads}")
    if limit is not None and not 1 <= limit <= 2**31 - 1:
        raise ValueError(f"limit: a positive row count, not {limit}")
    chosen = None
    native = None
    if channels is not None or select is not None:
        if recording is None:
            recording = Recording(path, scan=False)
        native = recording._scan()
        chosen = _choose(recording.channels, channels, select, path)
    result = _native.split(path, output, native, chosen, lo, hi, csv, limit, threads, compressor or "",
                           delimiter, decimal, bom, verify)
    return _check(result, path, strict)


def split(input, output, *, limit: Optional[int] = None, channels=None, select=None, start=None, end=None,
          threads: Optional[int] = None, compressor: Optional[str] = None, strict: bool = False,
          verify: bool = False) -> Report:
    """Splits a record file as ``qel-split split INPUT OUTPUT`` does: the chosen
    channels (channels, select as in Recording.read; none: every channel,
    without a scan first) of the rows in [start, end) into OUTPUT, continued in
    OUTPUT_E001.qel, ... once a file holds more than ``limit`` rows (default
    200000, at least 100000). threads: zlib's compressing threads (1: the
    one-thread stream); compressor: "zlib" or "isal". Returns the Report (files
    written, rows, their digests); raises the package's exceptions (SameFile,
    CannotCreateOutput, ...). verify: read every file written back and compare
    its rows and digest (VerifyFailed when one differs)."""
    return _split(input, output, False, None, limit=limit, channels=channels, select=select, start=start, end=end,
                  threads=threads, compressor=compressor, strict=strict, verify=verify)


def export_csv(input, output, *, channels=None, select=None, start=None, end=None, delimiter: str = ",",
               decimal: str = ".", bom: bool = False, strict: bool = False) -> Report:
    """Exports the chosen rows into one CSV file as ``qel-split export`` does
    (delimiter, decimal, bom as --delimiter, --decimal, --bom)."""
    return _split(input, output, True, None, channels=channels, select=select, start=start, end=end,
                  delimiter=delimiter, decimal=decimal, bom=bom, strict=strict)


def merge(inputs, output, *, channel_set: str = "same", overlap: str = "refuse", start=None, end=None,
          limit: Optional[int] = None, threads: Optional[int] = None, compressor: Optional[str] = None,
          verify: bool = False, strict: bool = False) -> Report:
    """Merges record files into one as ``qel-split merge OUTPUT INPUT...`` does:
    each input is the first file of a series (its continuation files follow),
    the recordings are taken by their first row, their rows copied as stored
    into OUTPUT, continued in OUTPUT_E001.qel, ... past ``limit``.
    channel_set: "same" (every input has the same channels, else
    MergeRefused), "union" (empty cells where an input lacks one) or "common";
    overlap: "refuse" (MergeRefused when rows of two inputs overlap in time)
    or "keep" (merged in time order); start, end as in split (relative to the
    earliest input's first row); strict: refuse when continuation files of
    OUTPUT's series lie there already. Returns the Report (``input_files``,
    ``warnings``: a gap in a series, an input given twice)."""
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    paths = [_path(p, "input") for p in inputs]
    if not paths:
        raise ValueError("merge: at least one input")
    output = _path(output, "output")
    if overlap not in ("refuse", "keep"):
        raise ValueError(f"overlap: refuse or keep, not {overlap!r}")
    if threads is not None and not 1 <= threads <= 256:
        raise ValueError(f"threads: 1 to 256, not {threads}")
    if limit is not None and not 1 <= limit <= 2**31 - 1:
        raise ValueError(f"limit: a positive row count, not {limit}")
    lo, hi = to_range(start, end, BadTime)
    result = _native.merge(paths, output, channel_set, overlap == "keep", lo, hi, limit, threads, compressor or "",
                           verify, strict)
    report = _check(result, output, False)
    for warning in report.warnings:
        warnings.warn(warning, stacklevel=2)
    return report

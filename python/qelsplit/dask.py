"""Many record files as one dask.dataframe: qelsplit.dask.read_qel.

    import qelsplit.dask
    frame = qelsplit.dask.read_qel("2024/*.qel", select="Kessel 1/*")
    hourly = frame.resample("1h").mean().compute()

Each partition is one file (or a time slice of a large one), read on a worker
by qelsplit (so on any Dask cluster whose workers see the files under the
same names and have qelsplit installed); the graph holds only the file names,
the choice and the slices' times.
"""

import glob
import os
from concurrent.futures import ThreadPoolExecutor
from typing import List, Optional

import dask
import dask.dataframe as dd
import pandas as pd

from . import _api
from ._times import TimeBound, to_range

_EPOCH_2000 = pd.Timestamp("2000-01-01")
_MS = pd.Timedelta(milliseconds=1)


def _files(paths) -> List[str]:
    if isinstance(paths, (str, os.PathLike)):
        paths = [os.fspath(paths)]
    files: List[str] = []
    for p in paths:
        p = os.fsdecode(_api._path(p, "input"))
        matched = sorted(glob.glob(p)) if glob.has_magic(p) else [p]
        if not matched:
            raise _api.CannotOpen(f"{p}: no file matches", file=p, cause="no file matches")
        files.extend(matched)
    return files


def _empty_frame(columns: List[str]) -> pd.DataFrame:
    index = pd.DatetimeIndex([], dtype="datetime64[ns]", name="time")
    return pd.DataFrame({c: pd.array([], dtype="Float32") for c in columns}, index=index)[columns]


def _read_part(path: str, headings: List[str], columns: List[str], start, end, strict: bool) -> pd.DataFrame:
    """One file's partition: the channels headed ``headings`` (those chosen in
    this file), as ``columns`` (the union over the files: a channel the file
    lacks is all <NA>). Runs on a worker; reads the definitions, then the rows
    once."""
    if not headings:
        return _empty_frame(columns)
    with _api.open(path, scan=False, strict=strict) as rec:
        frame = rec.to_pandas(channels=headings, start=start, end=end, strict=strict)
    if not frame.index.is_monotonic_increasing:  # rows out of order in the file
        frame = frame.sort_index(kind="stable")
    for c in columns:
        if c not in frame.columns:
            frame[c] = pd.array([pd.NA] * len(frame), dtype="Float32")
    return frame[columns]


def _ms(t) -> int:
    """A row time (datetime) in ms since 2000-01-01."""
    return int((pd.Timestamp(t) - _EPOCH_2000) // _MS)


def _slices(rows: int, first, last, first_in_file, lo, hi, partition_rows: Optional[int]):
    """The ranges a file is read in: [(start bound, end bound, division)], one
    for the whole file unless it holds more than partition_rows rows; then
    equal spans of time between its first and last row, each within the
    caller's range (a relative end made absolute from the file's first row in
    file order), those that lie outside it left out. division: the slice's
    earliest possible row time (ms since 2000-01-01), None when unknown."""
    if first is None:
        return [(lo, hi, None)]
    first_ms, last_ms = _ms(first), _ms(last)
    if partition_rows is None or rows <= partition_rows:
        return [(lo, hi, first_ms)]
    base = _ms(first_in_file)

    def absolute(bound):
        return None if bound is None else bound.ms + base if bound.relative else bound.ms

    lo_ms, hi_ms = absolute(lo), absolute(hi)
    parts = -(-rows // partition_rows)
    span = last_ms + 1 - first_ms
    edges = [first_ms + span * j // parts for j in range(parts + 1)]
    slices = []
    for a, b in zip(edges, edges[1:]):
        start = a if lo_ms is None else max(a, lo_ms)
        stop = b if hi_ms is None else min(b, hi_ms)
        if start < stop:
            slices.append((TimeBound(False, start), TimeBound(False, stop), a))
    return slices


def read_qel(paths, channels=None, select=None, start=None, end=None, *, divisions: bool = True,
             partition_rows: Optional[int] = None, strict: bool = False,
             max_workers: Optional[int] = None) -> dd.DataFrame:
    """A dask.dataframe of record files: a glob pattern ("2024/*.qel"), a file,
    or a list of these. One partition per file, indexed by ``time``, one
    nullable Float32 column per channel headed "module/sensor [unit]" (empty
    cells <NA>, NaN values NaN, as Recording.to_pandas). Files whose channels
    differ give the union of the columns, in the order first met; a file
    without one of them gives <NA> there.

    channels, select, start, end: as Recording.read, applied to every file (a
    relative end such as "+1h" counts from each file's first row; a channel
    number, from each file's own list). A choice that names no channel of a
    file leaves that file's partition empty; of any file, raises UnknownChannel.

    divisions: with True (the default) every file is scanned here, on the
    calling machine, a few at once, as ``qel-split info`` scans it (about the
    time of reading it once): its first and last row time give the partitions'
    divisions when the files follow each other in time (each file's rows
    before the next file's first row), so that ``resample``, ``loc`` by time
    and joins know which partition holds what. The files then stand in the
    order of their first row. False reads only the definitions here (a few
    blocks a file), and the divisions stay unknown.

    partition_rows: a file with more rows is read as several partitions, equal
    spans of its time, so that a worker holds at most about that many rows of
    it at once. Each slice reads the whole file again (only its rows are
    kept): the file's reading costs as many times as it has slices. Needs the
    scan (divisions=True).
    """
    files = _files(paths)
    lo, hi = to_range(start, end, _api.BadTime)
    if partition_rows is not None and (not divisions or partition_rows < 1):
        raise ValueError("partition_rows needs divisions=True and at least 1 row")

    def look(path: str):
        with _api.open(path, scan=divisions, strict=strict) as rec:
            try:
                chosen = rec.select(channels, select)
            except _api.UnknownChannel:
                chosen = []
            slices = _slices(rec.rows or 0, rec.first_time, rec.last_time, rec.first_time_in_file_order, lo, hi,
                             partition_rows)
            return path, [c.heading for c in chosen], rec.first_time, rec.last_time, slices

    with ThreadPoolExecutor(max_workers=max_workers or min(len(files), os.cpu_count() or 1)) as pool:
        found = list(pool.map(look, files))
    columns: List[str] = []
    for _, headings, _, _, _ in found:
        columns.extend(h for h in headings if h not in columns)
    if not columns:
        raise _api.UnknownChannel(f"no channel of {len(files)} files is chosen", cause="no channel chosen")

    known = None
    if divisions and all(first is not None for _, _, first, _, _ in found):
        found.sort(key=lambda f: f[2])
        if all(a[3] < b[2] for a, b in zip(found, found[1:])):
            known = [_EPOCH_2000 + d * _MS for f in found for _, _, d in f[4]] + [pd.Timestamp(found[-1][3])]
    parts = [dask.delayed(_read_part)(path, headings, columns, a, b, strict)
             for path, headings, _, _, slices in found for a, b, _ in slices]
    if not parts:  # every slice lies outside the range
        parts, known = [dask.delayed(_empty_frame)(columns)], None
    return dd.from_delayed(parts, meta=_empty_frame(columns), divisions=known, verify_meta=False)

"""A recording read into numpy and pandas: the values bit for bit as the
console tool's export and info give them."""

import csv
import datetime as dt
import linecache
import os
import sys
import threading
import time
import _thread

import numpy as np
import pandas as pd
import pytest

from conftest import EMPTY, NAN_CELLS, decode, generate, info_json, run, with_start_time


def exported(path, out, args):
    """The console tool's CSV export of the same choice: (time texts, bits,
    empty) with bits of every written value and the empty cells."""
    run("qel-split", "export", path, out, *args)
    with open(out, newline="", encoding="utf-8") as f:
        lines = list(csv.reader(f))
    body = lines[1:]
    times = np.array([line[0] for line in body])
    fields = np.array([line[1:] for line in body]).reshape(len(body), len(lines[0]) - 1)
    empty = fields == ""
    values = np.array([[np.float32(x) if x else np.float32(0) for x in line] for line in fields], dtype=np.float32)
    return lines[0], times, values.view(np.uint32), empty


def time_texts(rows):
    return np.char.replace(np.datetime_as_string(rows.time, unit="ms"), "T", " ")


# The same choice in Python's terms and in the console tool's.
CHOICES = [
    ({}, []),
    ({"channels": "2,4-5"}, ["--channels", "2,4-5"]),
    ({"channels": [5, 2]}, ["--channels", "2,5"]),
    ({"select": "*/strom*"}, ["--select", "*/strom*"]),
    ({"channels": 1, "select": ["*/Druck*", "*/Sollwert*"]},
     ["--channels", "1", "--select", "*/Druck*", "--select", "*/Sollwert*"]),
    ({"start": "2024-03-05 15:00:00", "end": "2024-03-05 16:30:00.500"},
     ["--from", "2024-03-05 15:00:00", "--to", "2024-03-05 16:30:00.500"]),
    ({"start": "+10m", "end": "+1h30m"}, ["--from", "+10m", "--to", "+1h30m"]),
    ({"start": dt.datetime(2024, 3, 5, 17), "end": np.datetime64("2024-03-05T18:00:00.250")},
     ["--from", "2024-03-05 17:00:00", "--to", "2024-03-05 18:00:00.250"]),
    ({"start": pd.Timestamp("2024-03-05 20:00"), "select": "*/Temp*"},
     ["--from", "2024-03-05 20:00:00", "--select", "*/Temp*"]),
    ({"start": dt.timedelta(minutes=5), "end": pd.Timedelta("2h")}, ["--from", "+5m", "--to", "+2h"]),
]


@pytest.mark.parametrize("kwargs,args", CHOICES)
def test_read_gives_the_export_bit_for_bit(qelsplit, nan_recording, tmp_path, kwargs, args):
    heading, times, bits, empty = exported(nan_recording, tmp_path / "out.csv", args)
    with qelsplit.open(nan_recording) as rec:
        rows = rec.read(**kwargs)
    assert rows.columns == heading[1:]
    assert len(rows) == len(times) > 0
    np.testing.assert_array_equal(time_texts(rows), times)
    for c in range(len(rows.channels)):
        np.testing.assert_array_equal(rows.empty[c], empty[:, c])
        got = rows.values[c].view(np.uint32)
        nan = np.isnan(rows.values[c]) & ~rows.empty[c]
        written = ~empty[:, c] & ~nan
        np.testing.assert_array_equal(got[written], bits[written, c])
        np.testing.assert_array_equal(got[rows.empty[c]], EMPTY)


def test_empty_cells_and_nan_values_stay_apart(qelsplit, nan_recording):
    times, cells = decode(nan_recording)
    with qelsplit.open(nan_recording) as rec:
        rows = rec.read()
        frame = rec.to_pandas()
    # every row of the generator has a value somewhere, so the rows are the file's
    assert len(rows) == len(cells)
    for c in range(cells.shape[1]):
        np.testing.assert_array_equal(rows.values[c].view(np.uint32), cells[:, c])
        np.testing.assert_array_equal(rows.empty[c], cells[:, c] == EMPTY)
        column = frame.iloc[:, c]
        np.testing.assert_array_equal(column.isna().to_numpy(), cells[:, c] == EMPTY)
    for (r, c), bits in NAN_CELLS.items():
        assert not rows.empty[c][r] and rows.values[c].view(np.uint32)[r] == bits
        value = frame.iloc[r, c]
        assert value is not pd.NA and (np.isnan(value) == np.isnan(np.uint32(bits).view(np.float32)))
    assert rows.empty[0].any() and frame.iloc[:, 0].isna().any()
    np.testing.assert_array_equal(frame.index.to_numpy(), rows.time.astype("datetime64[ns]"))
    assert frame.index.name == "time" and all(str(t) == "Float32" for t in frame.dtypes)


def test_open_gives_what_info_gives(qelsplit, nan_recording):
    info = info_json(nan_recording)
    with qelsplit.open(nan_recording) as rec:
        assert [(c.index, c.module, c.sensor, c.unit, c.values, c.filled) for c in rec.channels] == [
            (j["index"], j["module"], j["sensor"], j["unit"], j["values"], j["values_filled"])
            for j in info["channels"]]
        for c, j in zip(rec.channels, info["channels"]):
            assert (np.float32(c.min), np.float32(c.max)) == (np.float32(j["min"]), np.float32(j["max"]))
        assert rec.start_time.isoformat(timespec="milliseconds") == info["start_time_iso"]
        assert rec.first_time.isoformat(timespec="milliseconds") == info["first_time_iso"]
        assert rec.last_time.isoformat(timespec="milliseconds") == info["last_time_iso"]
        assert rec.rows == info["input_end"]["rows"]
        assert (rec.input_end.kind, rec.input_end.offset) == ("complete", info["input_end"]["compressed_offset"])


# Start times as the block stores them (days since 2000-01-01) and the datetime
# they give: None for every value that is no time from 1899-12-30 to 9999-12-31.
START_TIMES = [
    (float("nan"), None),
    (float("inf"), None),
    (float("-inf"), None),
    (1e300, None),
    (2921939.0 + 36600.0, None),  # in the year 10100
    (-36527.25, None),  # 1899-12-29 (06:00 as the family counts a negative value)
    (-36526.0 - 1 / 86400000, None),  # a millisecond before 1899-12-30
    (-36526.0, dt.datetime(1899, 12, 30)),
    (2921939.0 + 86399 / 86400, dt.datetime(9999, 12, 31, 23, 59, 59)),
]


@pytest.mark.parametrize("days,expected", START_TIMES)
def test_a_start_time_out_of_range_is_none_and_info_says_so(qelsplit, recording, tmp_path, days, expected):
    path = with_start_time(recording, tmp_path / "start.qel", days)
    info = info_json(path)
    for scan in (True, False):
        with qelsplit.open(path, scan=scan) as rec:
            assert rec.start_time == expected
            np.testing.assert_equal(rec.start_time_value, 36526.0 + days)
    iso = None if expected is None else expected.isoformat(timespec="milliseconds")
    assert (info["start_time_iso"], info["start_time_unix"] is None) == (iso, expected is None)
    assert (info["start_time_note"] is None) == (expected is not None)


# Range ends at and beyond the ends of 64 bits: before or after every row,
# never wrapped round to the other side.
@pytest.mark.parametrize("end,relative,ms,kept", [
    ("start", True, 2**63 - 1, "none"),
    ("start", True, -2**63, "all"),
    ("end", True, 2**63 - 1, "all"),
    ("end", True, -2**63 + 5, "none"),
    ("start", True, 2**80, "none"),
    ("end", False, -2**70, "none"),
    ("start", None, 2**63 - 1, "none"),  # numpy.timedelta64, beyond datetime.timedelta's range
])
def test_range_ends_near_2_63_keep_every_row_or_none(qelsplit, recording, tmp_path, end, relative, ms, kept):
    bound = np.timedelta64(ms, "ms") if relative is None else qelsplit.TimeBound(relative, ms)
    with qelsplit.open(recording) as rec:
        rows = rec.read(**{end: bound})
        assert len(rows) == (rec.rows if kept == "all" else 0)
    assert qelsplit.split(recording, tmp_path / "out.qel", **{end: bound}).rows_written == len(rows)


def test_iter_rows_gives_the_rows_of_read_in_bounded_chunks(qelsplit, recording):
    with qelsplit.open(recording) as rec:
        whole = rec.read(select="*/Temp*", start="+1m")
        for chunk_rows in (1000, 7919, 10**6):
            chunks = list(rec.iter_rows(chunk_rows=chunk_rows, select="*/Temp*", start="+1m"))
            assert all(len(c) == chunk_rows for c in chunks[:-1]) and 0 < len(chunks[-1]) <= chunk_rows
            np.testing.assert_array_equal(np.concatenate([c.time for c in chunks]), whole.time)
            for k in range(len(whole.channels)):
                np.testing.assert_array_equal(np.concatenate([c.values[k] for c in chunks]).view(np.uint32),
                                              whole.values[k].view(np.uint32))
                np.testing.assert_array_equal(np.concatenate([c.empty[k] for c in chunks]), whole.empty[k])


def test_closing_iter_rows_early_stops_the_pass(qelsplit, recording):
    with qelsplit.open(recording) as rec:
        chunks = rec.iter_rows(chunk_rows=100)
        first = next(chunks)
        chunks.close()
    assert len(first) == 100
    assert not [t for t in threading.enumerate() if t.name.startswith("qelsplit ")]


def in_engine(frame):
    """Whether a thread's frame stands at the read's call into the engine."""
    return frame is not None and frame.f_code.co_name == "read" and \
        "read_columns" in linecache.getline(frame.f_code.co_filename, frame.f_lineno)


def test_two_threads_read_two_files_at_once(qelsplit, folder):
    """Both reads run inside the engine at the same time while this thread
    runs Python code (the GIL is released), and each gives what it gives
    alone."""
    files = [generate(folder / f"thread{i}.qel", 4 + i, 1000000, 20 + i) for i in range(2)]
    alone = []
    for f in files:
        with qelsplit.open(f) as rec:
            alone.append(rec.read())
    recs = [qelsplit.open(f) for f in files]
    results = [None, None]

    def read(i):
        results[i] = recs[i].read()

    threads = [threading.Thread(target=read, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    both_inside = 0
    while any(t.is_alive() for t in threads):
        frames = sys._current_frames()
        both_inside += all(in_engine(frames.get(t.ident)) for t in threads)
        time.sleep(0.002)
    for t in threads:
        t.join()
    assert both_inside >= 2
    for got, want in zip(results, alone):
        np.testing.assert_array_equal(got.time, want.time)
        for a, b in zip(got.values, want.values):
            np.testing.assert_array_equal(a.view(np.uint32), b.view(np.uint32))


def test_ctrl_c_stops_a_long_read(qelsplit, folder):
    """Ctrl-C (SIGINT, as _thread.interrupt_main sends it) during read raises
    KeyboardInterrupt out of it: the interrupt comes once the main thread has
    been seen inside the engine's call twice."""
    path = generate(folder / "long.qel", 16, 3000000, 5)
    rec = qelsplit.open(path, scan=False)
    main = threading.main_thread().ident
    inside = threading.Event()

    def interrupt():
        seen = 0
        while seen < 2:
            seen = seen + 1 if in_engine(sys._current_frames().get(main)) else 0
            time.sleep(0.01)
        inside.set()
        _thread.interrupt_main()

    helper = threading.Thread(target=interrupt, daemon=True)
    helper.start()
    before = bytes_read()
    with pytest.raises(KeyboardInterrupt):
        rec.read()
    # stopped inside the pass, not after it: most of the file was never read
    assert inside.is_set() and bytes_read() - before < os.path.getsize(path) // 2
    helper.join()


def bytes_read():
    with open("/proc/self/io") as f:
        return int(next(line for line in f if line.startswith("rchar:")).split()[1])

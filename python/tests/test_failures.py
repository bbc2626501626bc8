"""Every failure raises the package's exception with the file and the cause the
console tool names; an early end warns, or raises with strict=True."""

import datetime as dt
import json
import os
import zlib
from pathlib import Path

import numpy as np
import pytest

from conftest import decode, run


@pytest.fixture(scope="module")
def inputs(folder, recording):
    text = folder / "notes.txt"
    text.write_text("time,value\n2024-03-05 14:07:09,1.5\n")
    data = Path(recording).read_bytes()
    cut = folder / "cut.qel"
    cut.write_bytes(data[: len(data) // 2])
    damaged = bytearray(data)
    for i in range(len(data) // 2, len(data) // 2 + 64):
        damaged[i] ^= 0x5A
    broken = folder / "damaged.qel"
    broken.write_bytes(bytes(damaged))
    return {"text": text, "missing": folder / "missing.qel", "folder": folder, "cut": cut, "damaged": broken}


@pytest.mark.parametrize("name,error,cause", [
    ("text", "NotARecordFile", "not a record file"),
    ("missing", "CannotOpen", "No such file or directory"),
    ("folder", "CannotOpen", "Is a directory"),
])
def test_an_input_that_cannot_be_read_raises_with_the_consoles_cause(qelsplit, inputs, name, error, cause):
    path = inputs[name]
    console = run("qel-split", "info", path, check=False).stderr
    with pytest.raises(getattr(qelsplit, error)) as raised:
        qelsplit.open(path)
    e = raised.value
    assert isinstance(e, qelsplit.Error)
    assert e.file == str(path) and cause in e.cause and f"{path}: {e.cause}" in console
    assert str(e) == f"{path}: {e.cause}"


@pytest.mark.parametrize("name,kind", [("cut", "cut_off"), ("damaged", "damaged")])
def test_an_early_end_warns_keeps_the_rows_before_it_and_raises_when_strict(qelsplit, inputs, recording, name,
                                                                               kind):
    path = inputs[name]
    with pytest.warns(qelsplit.EndedEarlyWarning, match=str(path)):
        rec = qelsplit.open(path)
    assert rec.input_end.kind == kind and rec.input_end.early and rec.input_end.detail
    with pytest.warns(qelsplit.EndedEarlyWarning):
        rows = rec.read()
    _, cells = decode(recording)
    assert 0 < len(rows) == rec.rows < len(cells)
    np.testing.assert_array_equal(rows.values[0].view(np.uint32), cells[: len(rows), 0])
    with pytest.raises(qelsplit.EndedEarly) as raised:
        rec.read(strict=True)
    assert raised.value.report.input_end.kind == kind
    with pytest.raises(qelsplit.EndedEarly):
        qelsplit.open(path, strict=True)


@pytest.mark.parametrize("kwargs,error", [
    ({"channels": 7}, "UnknownChannel"),
    ({"channels": 0}, "UnknownChannel"),
    ({"channels": "2-9"}, "UnknownChannel"),
    ({"channels": "Kessel 9/Temperatur 1"}, "UnknownChannel"),
    ({"channels": []}, "UnknownChannel"),
    ({"select": "Nowhere/*"}, "UnknownChannel"),
    ({"start": "yesterday"}, "BadTime"),
    ({"start": "2023-02-29 10:00:00"}, "BadTime"),
    ({"end": "+5x"}, "BadTime"),
    ({"start": "+1h", "end": "+30m"}, "BadTime"),
    ({"start": dt.datetime(2024, 3, 5, 15, tzinfo=dt.timezone.utc)}, "BadTime"),
    ({"start": np.datetime64("NaT")}, "BadTime"),
    ({"start": -dt.timedelta(minutes=1)}, "BadTime"),
    ({"start": 12.5}, "TypeError"),
])
def test_a_choice_that_names_nothing_raises_before_reading(qelsplit, recording, kwargs, error):
    kind = TypeError if error == "TypeError" else getattr(qelsplit, error)
    with qelsplit.open(recording) as rec:
        with pytest.raises(kind) as raised:
            rec.read(**kwargs)
    if kind is not TypeError:
        assert isinstance(raised.value, (qelsplit.Error, ValueError))


def test_the_outputs_failures_raise_with_the_file(qelsplit, recording, folder):
    with pytest.raises(qelsplit.SameFile) as same:
        qelsplit.split(recording, recording)
    assert same.value.file == str(recording) and same.value.report.code == 1001
    target = folder / "no such folder" / "out.qel"
    with pytest.raises(qelsplit.CannotCreateOutput) as cannot:
        qelsplit.export_csv(recording, target, select="*/Temp*")
    assert cannot.value.file == str(target) and "No such file or directory" in cannot.value.cause
    with pytest.raises(ValueError):
        qelsplit.export_csv(recording, folder / "x.csv", delimiter=".")


def test_a_time_bound_of_no_whole_milliseconds_raises_bad_time(qelsplit, recording):
    with qelsplit.open(recording, scan=False) as rec:
        for ms in (1.5, "5", None):
            with pytest.raises(qelsplit.BadTime):
                rec.read(start=qelsplit.TimeBound(True, ms))


# Every function that takes a path, with a NUL character in one: the system
# would take the name only up to it, another file than the one named.
NUL_CALLS = {
    "open": lambda q, rec, d: q.open(str(rec) + "\0.bak"),
    "open, bytes": lambda q, rec, d: q.open(os.fsencode(str(rec) + "\0.bak")),
    "split, input": lambda q, rec, d: q.split(str(rec) + "\0.bak", d / "out.qel"),
    "split, output": lambda q, rec, d: q.split(rec, str(d / "out.qel") + "\0x"),
    "split, output as bytes": lambda q, rec, d: q.split(rec, os.fsencode(str(d / "out.qel") + "\0x")),
    "export_csv, input": lambda q, rec, d: q.export_csv(str(rec) + "\0.bak", d / "out.csv"),
    "export_csv, output": lambda q, rec, d: q.export_csv(rec, str(d / "out.csv") + "\0x"),
    "Recording.split": lambda q, rec, d: q.open(rec, scan=False).split(str(d / "out.qel") + "\0x", select="*"),
    "Recording.export_csv": lambda q, rec, d: q.open(rec, scan=False).export_csv(str(d / "out.csv") + "\0x"),
}


@pytest.mark.parametrize("call", NUL_CALLS)
def test_a_path_with_a_nul_character_is_refused(qelsplit, recording, tmp_path, call):
    with pytest.raises(qelsplit.BadPath) as raised:
        NUL_CALLS[call](qelsplit, recording, tmp_path)
    assert isinstance(raised.value, qelsplit.Error) and isinstance(raised.value, ValueError)
    assert "\0" in raised.value.file
    assert list(tmp_path.iterdir()) == []  # nothing written under the name up to the NUL


def test_a_file_replaced_after_the_open_is_not_read(qelsplit, recording, folder):
    path = folder / "replaced.qel"
    path.write_bytes(Path(recording).read_bytes())
    rec = qelsplit.open(path, scan=False)
    os.replace(_copy(recording, folder / "other.qel"), path)  # the same bytes under a new file
    with pytest.raises(qelsplit.ReadFailed) as raised:
        rec.read()
    assert raised.value.file == str(path)
    rec.close()
    with pytest.raises(ValueError):
        rec.read()


def _copy(source, target):
    Path(target).write_bytes(Path(source).read_bytes())
    return target


def test_a_damaged_block_keeps_the_rows_before_it_and_says_so(qelsplit, tmp_path):
    """A row cut by its block's end fails the split, as the console's exit 1,
    but the output stays finished with the rows of the blocks before."""
    import struct

    def block(kind, payload):
        return struct.pack("<HH", kind, len(payload)) + payload

    def text(s):
        return struct.pack("<H", len(s)) + s

    raw = block(0, text(b"VARENTIKS") + struct.pack("<HH", 1, 0)) + block(3, text(b"M1") + text(b"M2"))
    for k in range(5):
        raw += block(8, b"".join(struct.pack("<d2f", 9000.0 + (k * 10 + r) / 86400, r, -r) for r in range(10)))
    raw += block(8, struct.pack("<df", 9001.0, 1.0))  # the row's second value is cut off
    damaged = tmp_path / "damaged.qel"
    damaged.write_bytes(zlib.compress(raw, 1))
    out = tmp_path / "out.qel"
    with pytest.raises(qelsplit.ReadFailed) as raised:
        qelsplit.split(damaged, out)
    report = raised.value.report
    assert report.output_at_failure == "kept" and report.files == (str(out),) and report.rows_written == 50
    assert "50" in raised.value.cause and str(out) in raised.value.cause
    with qelsplit.open(out) as rec:
        assert rec.rows == 50
    console = run("qel-split", "split", damaged, tmp_path / "console.qel", "--json", check=False)
    assert console.returncode == 1
    assert json.loads(console.stdout)["output_at_failure"] == "kept"

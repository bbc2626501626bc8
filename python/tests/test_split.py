"""split and export_csv write what the console tool writes with the same
options."""

import json
import struct
import zlib
from pathlib import Path

import pytest

from conftest import blocks, run

CREATOR_BLOCKS = (1, 20)  # they name the program that wrote the file: qelsplit here, qel-split there


def content(path):
    """A written file as its blocks without the creator's; a CSV file whole."""
    data = Path(path).read_bytes()
    if path.suffix == ".csv":
        return data
    raw = zlib.decompress(data)
    return [raw[start - 4:start + size] for kind, start, size in blocks(raw) if kind not in CREATOR_BLOCKS]

CASES = [
    ("split", {}, []),
    ("split", {"select": "*/Temp*", "limit": 100000}, ["--select", "*/Temp*", "--limit", "100000"]),
    ("split", {"channels": "1,3", "start": "+2m", "end": "+4h", "threads": 1, "compressor": "zlib"},
     ["--channels", "1,3", "--from", "+2m", "--to", "+4h", "--threads", "1", "--compressor", "zlib"]),
    ("export", {}, []),
    ("export", {"channels": [2, 6], "delimiter": ";", "decimal": ",", "bom": True},
     ["--channels", "2,6", "--delimiter", ";", "--decimal", ",", "--bom"]),
]


@pytest.mark.parametrize("verb,kwargs,args", CASES)
def test_split_and_export_write_the_consoles_files(qelsplit, recording, tmp_path, verb, kwargs, args):
    suffix = ".csv" if verb == "export" else ".qel"
    (tmp_path / "py").mkdir()
    (tmp_path / "console").mkdir()
    ours = tmp_path / "py" / f"out{suffix}"
    theirs = tmp_path / "console" / f"out{suffix}"
    write = qelsplit.export_csv if verb == "export" else qelsplit.split
    report = write(recording, ours, **kwargs)
    console = json.loads(run("qel-split", verb, recording, theirs, "--json", *args).stdout)
    assert [Path(f).name for f in report.files] == [Path(f).name for f in console["files"]]
    assert report.files and report.rows_written == console["rows_written"] > 0
    for mine, other in zip(report.files, console["files"]):
        assert content(Path(mine)) == content(Path(other))


def test_a_split_names_the_package_as_its_creator(qelsplit, recording, tmp_path):
    report = qelsplit.split(recording, tmp_path / "out.qel")
    raw = zlib.decompress(Path(report.files[0]).read_bytes())
    names = {kind: raw[start + 2:start + 2 + struct.unpack_from("<H", raw, start)[0]]
             for kind, start, size in blocks(raw) if kind in CREATOR_BLOCKS}
    assert names == {1: b"qelsplit", 20: b"qelsplit"}


def test_a_split_of_a_recording_reads_back_as_its_rows(qelsplit, recording, tmp_path):
    with qelsplit.open(recording) as rec:
        report = rec.split(tmp_path / "part.qel", select="*/Strom*", limit=10**6)
        rows = rec.read(select="*/Strom*")
    with qelsplit.open(report.files[0]) as part:
        again = part.read()
    assert again.columns == rows.columns and len(again) == len(rows) == report.rows_written
    assert (again.values[0].view("u4") == rows.values[0].view("u4")).all()


def test_a_split_names_the_continuation_files_it_replaced(qelsplit, tmp_path):
    from conftest import generate
    source = generate(tmp_path / "long.qel", 1, 260000, 3)  # some rows are empty and dropped
    first = qelsplit.split(source, tmp_path / "plant.temps", limit=100000)
    assert [Path(f).name for f in first.files] == ["plant.temps", "plant_E001.qel", "plant_E002.qel"]
    assert first.replaced_files == () and not first.one_stream and first.output_at_failure is None
    second = qelsplit.split(source, tmp_path / "plant.press", limit=100000)
    assert [Path(f).name for f in second.replaced_files] == ["plant_E001.qel", "plant_E002.qel"]


@pytest.mark.parametrize("choice", [{}, {"select": "*/Strom*"}, {"channels": "1,3", "start": "+100s", "end": "+9000s"}])
def test_a_splits_digests_are_those_of_its_choice_and_of_its_files(qelsplit, recording, tmp_path, choice):
    with qelsplit.open(recording) as rec:
        expected = rec.rows_digest(**choice)
        report = qelsplit.split(recording, tmp_path / "part.qel", limit=10**5, verify=True, **choice)
    assert report.rows_digest == expected and report.verified is True
    assert len(report.file_digests) == len(report.file_rows) == len(report.files)
    assert sum(report.file_rows) == report.rows_written
    for file, digest in zip(report.files, report.file_digests):
        with qelsplit.open(file) as part:
            assert part.rows_digest() == digest
    with qelsplit.open(recording) as rec:
        assert rec.rows_digest(channels="4") != expected


def test_merge_takes_a_split_series_back_and_refuses_overlap(qelsplit, recording, tmp_path):
    report = qelsplit.split(recording, tmp_path / "part.qel", channels="1,3", limit=10**5)
    merged = qelsplit.merge([tmp_path / "part.qel"], tmp_path / "back.qel", verify=True)
    assert merged.input_files == report.files and merged.verified is True
    assert merged.rows_digest == report.rows_digest and merged.rows_written == report.rows_written
    with qelsplit.open(recording) as rec, qelsplit.open(merged.files[0]) as back:
        assert back.rows_digest() == rec.rows_digest(channels="1,3")
        assert [c.name for c in back.channels] == [c.name for c in rec.select(channels="1,3")]
    with pytest.raises(qelsplit.MergeRefused) as refused:
        qelsplit.merge([recording, tmp_path / "part.qel"], tmp_path / "never.qel", channel_set="union")
    assert refused.value.report.files == () and not (tmp_path / "never.qel").exists()

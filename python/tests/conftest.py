"""The tests of qelsplit against the build tree: the package from
$QEL_BUILD_DIR/python, the console programs from $QEL_BUILD_DIR/bin
(QEL_BUILD_DIR defaults to build-test beside the sources). Run by
scripts/test as /usr/bin/python3 -m pytest python/tests."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

import numpy as np
import pytest

BUILD = Path(os.environ.get("QEL_BUILD_DIR", Path(__file__).resolve().parents[2] / "build-test"))
BIN = BUILD / "bin"

# The settings (language English, the default date notation) come from a file
# of the tests' own, read once when qelsplit is imported; Dask's worker
# processes inherit them with the package's path.
_settings = tempfile.mkdtemp(prefix="qelsplit-tests-")
os.environ["QEL_REGISTRY_FILE"] = os.path.join(_settings, "settings.reg")
os.environ["LC_ALL"] = "C.UTF-8"
os.environ.pop("LANGUAGE", None)
os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [str(BUILD / "python"), os.environ.get("PYTHONPATH")]))
sys.path.insert(0, str(BUILD / "python"))

EMPTY = 0xFFFFFFFF


def run(*args, check=True):
    """A console program of the build; its completed process."""
    done = subprocess.run([str(BIN / args[0]), *map(str, args[1:])], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"{args} ended with {done.returncode}: {done.stderr}")
    return done


def generate(path, channels, rows, seed, start="2024-03-05 14:07:09", interval=1.0, rows_per_block=None):
    args = ["qel-gen", path, "--channels", channels, "--rows", rows, "--seed", seed, "--start", start,
            "--interval", interval]
    if rows_per_block:
        args += ["--rows-per-block", rows_per_block]
    run(*args)
    return path


def info_json(path):
    return json.loads(run("qel-split", "info", path, "--json", check=False).stdout)


def blocks(raw):
    """(type, payload offset, size) of every block of a decompressed record."""
    pos = 0
    while pos + 4 <= len(raw):
        kind, size = struct.unpack_from("<HH", raw, pos)
        yield kind, pos + 4, size
        pos += 4 + size


def decode(path):
    """The data rows of a record as the format lays them out, read here without
    the engine: (times in days since 2000-01-01, cells as uint32 bits), for
    files whose rows all have plausible times (the generator's)."""
    raw = zlib.decompress(Path(path).read_bytes())
    width = sum(1 for kind, start, size in blocks(raw) if kind == 3 for _ in _entries(raw, start, size))
    row = np.dtype([("t", "<f8"), ("v", "<u4", (width,))])
    data = [np.frombuffer(raw, row, size // row.itemsize, start) for kind, start, size in blocks(raw) if kind == 8]
    rows = np.concatenate(data)
    return rows["t"], rows["v"]


def _entries(raw, start, size):
    pos = start
    while pos + 1 < start + size:
        (n,) = struct.unpack_from("<H", raw, pos)
        yield raw[pos + 2:pos + 2 + n]
        pos += 2 + n


def patch_cells(source, target, cells):
    """A copy of a record with the cells {(row, channel): bits} set, written
    as one zlib stream again."""
    raw = bytearray(zlib.decompress(Path(source).read_bytes()))
    width = sum(1 for kind, start, size in blocks(raw) if kind == 3 for _ in _entries(raw, start, size))
    stride = 8 + 4 * width
    offsets = []
    for kind, start, size in blocks(raw):
        if kind == 8:
            offsets.extend(range(start, start + size - stride + 1, stride))
    for (r, c), bits in cells.items():
        struct.pack_into("<I", raw, offsets[r] + 8 + 4 * c, bits)
    Path(target).write_bytes(zlib.compress(bytes(raw), 1))
    return target


def with_start_time(source, target, days):
    """A copy of a record whose start time block holds ``days`` (days since
    2000-01-01, as the block stores them), written as one zlib stream again."""
    raw = bytearray(zlib.decompress(Path(source).read_bytes()))
    (start,) = [start for kind, start, size in blocks(raw) if kind == 2 and size == 8]
    struct.pack_into("<d", raw, start, days)
    Path(target).write_bytes(zlib.compress(bytes(raw), 1))
    return target


@pytest.fixture(scope="session")
def folder(tmp_path_factory):
    return tmp_path_factory.mktemp("qel")


@pytest.fixture(scope="session")
def recording(folder):
    """6 channels, 30000 rows a second apart, some 5 % empty cells, a sparse channel."""
    return generate(folder / "plant.qel", 6, 30000, 7)


# Cells that hold NaN values (quiet, negative with a payload, the second marker)
# and one infinity: values, not empty cells.
NAN_CELLS = {(10, 0): 0x7FC00000, (11, 1): 0xFFC00001, (12, 2): 0xFFFFFFFE, (13, 3): 0x7F800000,
             (2000, 4): 0x7FA00001}


@pytest.fixture(scope="session")
def nan_recording(folder, recording):
    return patch_cells(recording, folder / "nan.qel", NAN_CELLS)


@pytest.fixture(scope="session")
def qelsplit():
    import qelsplit as package

    return package

#!/usr/bin/python3
"""The Python package's benchmark (scripts/bench --python): qelsplit's read(),
to_pandas() and iter_rows() on a generated recording against the scan of
`qel-split info` on the same file, and against two peers that reach the same
values without qelsplit: pandas.read_csv of the CSV export of the same rows,
and zlib.decompress with numpy decoding the rows of the data blocks.

    python_bench.py BUILD [--rows N] [--channels N] [--dir FOLDER]

BUILD is the build folder (its bin/ and python/). Every figure is measured in
a process of its own (wait4: its peak memory); inside, the timed step alone,
after the imports and the open. "extra" is the peak resident memory during
the step less the resident memory just before it, "arrays" the bytes of what
the step returns. The default file is qel-bench's: 3,000,000 rows of 32
channels (408 MB uncompressed).
"""

import argparse
import json
import os
import resource
import subprocess
import sys
import time
import zlib

MIB = 1 << 20


def rss_now() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def peak() -> int:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def decode_rows(path):
    """The peer without qelsplit: the whole stream inflated, the blocks walked,
    the data blocks' rows taken as numpy records (time, cells)."""
    import numpy as np

    with open(path, "rb") as f:
        raw = zlib.decompress(f.read())
    view = memoryview(raw)
    pos, width, parts = 0, 0, []
    while pos + 4 <= len(raw):
        kind = raw[pos] | raw[pos + 1] << 8
        size = raw[pos + 2] | raw[pos + 3] << 8
        start = pos + 4
        if kind == 3:  # modules: one string per channel
            p = start
            while p + 1 < start + size:
                width += 1
                p += 2 + (raw[p] | raw[p + 1] << 8)
        elif kind == 8:
            row = 8 + 4 * width
            parts.append(np.frombuffer(view[start:start + size - size % row], np.dtype([("t", "<f8"), ("v", "<f4", (width,))])))
        pos = start + size
    rows = np.concatenate(parts)
    del parts, view, raw
    t = (np.rint(rows["t"] * 86400000.0).astype("int64") + 946684800000).view("datetime64[ms]")
    values = [np.ascontiguousarray(rows["v"][:, c]) for c in range(width)]
    empty = [v.view("u4") == 0xFFFFFFFF for v in values]
    return t, values, empty


def child(mode: str, path: str, extra: str) -> None:
    sys.path.insert(0, extra)  # the build's python folder
    import numpy as np  # noqa: F401 (imported before the step is timed)
    import pandas as pd

    import qelsplit

    rec = None
    if mode in ("read", "read8", "pandas", "iter"):
        rec = qelsplit.open(path, scan=True)
    elif mode == "read-unscanned":
        rec = qelsplit.open(path, scan=False)
    before = rss_now()
    start = time.perf_counter()
    if mode == "open":
        rec = qelsplit.open(path)
        result = None
    elif mode in ("read", "read-unscanned"):
        result = rec.read()
    elif mode == "read8":
        result = rec.read(channels=list(range(1, 9)))
    elif mode == "pandas":
        result = rec.to_pandas()
    elif mode == "iter":
        n = 0
        for chunk in rec.iter_rows(chunk_rows=100_000):
            n += len(chunk)
        result = None
    elif mode == "csv":
        result = pd.read_csv(path, index_col=0, parse_dates=[0], dtype="float32")
    elif mode == "zlib":
        result = decode_rows(path)
    else:
        raise SystemExit(f"no mode {mode}")
    seconds = time.perf_counter() - start
    size = 0
    if isinstance(result, qelsplit.Rows):
        size = result.time.nbytes + sum(v.nbytes for v in result.values) + sum(e.nbytes for e in result.empty)
    elif isinstance(result, pd.DataFrame):
        size = int(result.memory_usage(index=True, deep=False).sum())
    elif isinstance(result, tuple):
        size = result[0].nbytes + sum(v.nbytes + e.nbytes for v, e in zip(result[1], result[2]))
    print(json.dumps({"seconds": seconds, "extra": peak() - before, "arrays": size}))


def measure(argv, env=None):
    """Runs a process; its wall time, peak memory and standard output."""
    started = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{argv} ended with {process.returncode}")
    return time.perf_counter() - started, usage.ru_maxrss * 1024, out


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--rows", type=int, default=3_000_000)
    parser.add_argument("--channels", type=int, default=32)
    parser.add_argument("--dir", default="/tmp/qel-bench-python")
    parser.add_argument("--child", nargs=3, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        return child(*args.child)
    bin_dir = os.path.join(args.build, "bin")
    package = os.path.join(args.build, "python")
    os.makedirs(args.dir, exist_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8", QEL_REGISTRY_FILE=os.path.join(args.dir, "settings.reg"))

    def recording(rows):
        path = os.path.join(args.dir, f"bench-{args.channels}x{rows}.qel")
        if not os.path.exists(path):
            subprocess.run([os.path.join(bin_dir, "qel-gen"), path, "--channels", str(args.channels), "--rows",
                            str(rows), "--seed", "1"], check=True, stdout=subprocess.DEVNULL, env=env)
        return path

    path = recording(args.rows)
    twice = recording(args.rows * 2)
    csv = os.path.join(args.dir, "bench.csv")
    subprocess.run([os.path.join(bin_dir, "qel-split"), "export", path, csv], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    raw = args.rows * (8 + 4 * args.channels)
    print(f"== qelsplit: {os.path.getsize(path) / 1e6:.1f} MB compressed, {raw / 1e6:.1f} MB uncompressed, "
          f"{args.channels} channels, {args.rows} rows; CSV export {os.path.getsize(csv) / 1e6:.1f} MB\n")

    info, info_peak, _ = measure([os.path.join(bin_dir, "qel-split"), "info", path], env)
    print(f"  {'qel-split info (the scan, S)':<40} {info:7.2f} s   peak {info_peak / MIB:7.1f} MiB")

    def step(label, mode, file):
        _, process_peak, out = measure([sys.executable, os.path.abspath(__file__), "build", "--child", mode, file,
                                        package], env)
        f = json.loads(out)
        line = (f"  {label:<40} {f['seconds']:7.2f} s   {f['seconds'] / info:5.2f} x S   "
                f"extra {f['extra'] / MIB:7.1f} MiB")
        if f["arrays"]:
            line += f"   arrays {f['arrays'] / MIB:7.1f} MiB   extra - arrays {(f['extra'] - f['arrays']) / MIB:6.1f} MiB"
        print(line)
        return f

    step("open() (scan with statistics)", "open", path)
    read = step("read() all channels", "read", path)
    step("read() after open(scan=False)", "read-unscanned", path)
    step("read() 8 channels", "read8", path)
    frame = step("to_pandas() all channels", "pandas", path)
    flat = step("iter_rows(100000)", "iter", path)
    flat2 = step("iter_rows(100000), file twice as large", "iter", twice)
    csv_peer = step("peer: pandas.read_csv of the export", "csv", csv)
    zlib_peer = step("peer: zlib.decompress + numpy", "zlib", path)
    print()
    print(f"  read() / scan          {read['seconds'] / info:5.2f}   (aim <= 1.3)")
    print(f"  to_pandas() / scan     {frame['seconds'] / info:5.2f}   (aim <= 1.5)")
    print(f"  read() extra - arrays  {(read['extra'] - read['arrays']) / MIB:5.1f} MiB   (aim <= 32)")
    print(f"  iter_rows extra        {flat['extra'] / MIB:5.1f} MiB, twice the file {flat2['extra'] / MIB:5.1f} MiB")
    print(f"  read_csv / read()      {csv_peer['seconds'] / read['seconds']:5.1f}   "
          f"read_csv / to_pandas() {csv_peer['seconds'] / frame['seconds']:5.1f}")
    print(f"  zlib+numpy / read()    {zlib_peer['seconds'] / read['seconds']:5.1f}")


if __name__ == "__main__":
    main()

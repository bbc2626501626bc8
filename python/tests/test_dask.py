"""Many recordings on Dask: a partition per file, divisions where the files
follow each other, the union of their columns, on a cluster of worker
processes."""

import pandas as pd
import pytest

from conftest import generate

dask = pytest.importorskip("dask")


@pytest.fixture(scope="module")
def days(folder):
    """Three recordings of consecutive days, 10 s apart; the third lacks two
    channels."""
    day = folder / "days"
    day.mkdir()
    return [generate(day / f"2024-03-0{d}.qel", 6 if d < 7 else 4, 8640, d, start=f"2024-03-0{d} 00:00:00",
                     interval=10) for d in (5, 6, 7)]


def pandas_of(qelsplit, files, **kwargs):
    frames = []
    for f in files:
        with qelsplit.open(f) as rec:
            frames.append(rec.to_pandas(**kwargs))
    return pd.concat(frames)


def test_a_cluster_of_two_worker_processes_resamples_as_pandas_does(qelsplit, days):
    import qelsplit.dask
    from distributed import Client, LocalCluster

    frame = qelsplit.dask.read_qel(str(days[0].parent / "*.qel"), start="+30m")
    assert frame.npartitions == 3 and frame.known_divisions
    assert list(frame.columns) == list(pandas_of(qelsplit, days[:1]).columns)
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        got = client.compute(frame.resample("1h").mean()).result()
    want = pandas_of(qelsplit, days, start="+30m").resample("1h").mean()
    pd.testing.assert_frame_equal(got, want)
    assert got.iloc[-1, -1] is pd.NA and not pd.isna(got.iloc[-1, 0])


def test_files_that_overlap_in_time_leave_the_divisions_unknown(qelsplit, folder, days):
    import qelsplit.dask

    other = generate(folder / "overlap.qel", 6, 1000, 9, start="2024-03-06 12:00:00")
    frame = qelsplit.dask.read_qel([days[1], other], select="*/Temp*")
    assert not frame.known_divisions
    got = frame.compute(scheduler="sync")
    want = pandas_of(qelsplit, [days[1], other], select="*/Temp*")
    pd.testing.assert_frame_equal(got, want)


@pytest.mark.parametrize("kwargs,partitions", [
    ({}, 9),
    ({"start": "+30m", "end": "+10h"}, 6),
    ({"start": "2024-03-06 06:00:00", "end": "2024-03-07 12:00:00"}, 5),
])
def test_large_files_are_read_in_slices_of_their_time(qelsplit, days, kwargs, partitions):
    import qelsplit.dask

    frame = qelsplit.dask.read_qel(days, partition_rows=3000, **kwargs)
    assert frame.npartitions == partitions and frame.known_divisions
    got = frame.compute(scheduler="sync")
    pd.testing.assert_frame_equal(got, pandas_of(qelsplit, days, **kwargs))
    sizes = frame.map_partitions(len).compute(scheduler="sync")
    assert 0 < max(sizes) <= 3000


@pytest.mark.parametrize("paths", ["{day}\0.bak", ["{day}", "{day}\0.bak"], "{folder}/*.qel\0x"])
def test_read_qel_refuses_a_path_with_a_nul_character(qelsplit, days, paths):
    import qelsplit.dask

    fill = dict(day=days[0], folder=days[0].parent)
    paths = [p.format(**fill) for p in paths] if isinstance(paths, list) else paths.format(**fill)
    with pytest.raises(qelsplit.BadPath):
        qelsplit.dask.read_qel(paths)

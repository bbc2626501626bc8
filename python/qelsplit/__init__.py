"""qelsplit: data-logger record files (.qel) straight into numpy and pandas.

    import qelsplit
    with qelsplit.open("plant.qel") as rec:
        print(rec.channels, rec.first_time, rec.last_time, rec.input_end)
        rows = rec.read(select="Kessel 1/*", start="2024-03-05 14:00:00", end="+1d")
        rows.time                      # datetime64[ms]
        rows["Kessel 1/Temp"]          # float32
        rows.is_empty("Kessel 1/Temp") # bool: empty cells (a NaN value is a value)
        frame = rec.to_pandas(channels="1,3")
        for chunk in rec.iter_rows(chunk_rows=500_000):
            ...
    qelsplit.split("plant.qel", "part.qel", select="*/Temp*", limit=300_000)
    qelsplit.export_csv("plant.qel", "plant.csv", delimiter=";", decimal=",")

Many files on Dask: qelsplit.dask.read_qel("2024/*.qel").

Times are the recording's own clock, without a zone: naive datetimes,
datetime64[ms]. Failures raise qelsplit.Error's subclasses with the file
and the engine's cause; an input that ended early warns
(EndedEarlyWarning), or raises EndedEarly with strict=True.
"""

from ._api import (
    BadPath,
    BadTime,
    CannotCreateOutput,
    CannotOpen,
    Channel,
    EndedEarly,
    EndedEarlyWarning,
    Error,
    InputEnd,
    MergeRefused,
    NotARecordFile,
    ReadFailed,
    Recording,
    Report,
    Rows,
    SameFile,
    Stopped,
    UnknownChannel,
    VerifyFailed,
    export_csv,
    merge,
    open,
    split,
)
from ._times import TimeBound

__all__ = [
    "BadPath", "BadTime", "CannotCreateOutput", "CannotOpen", "Channel", "EndedEarly", "EndedEarlyWarning", "Error",
    "InputEnd", "MergeRefused", "NotARecordFile", "ReadFailed", "Recording", "Report", "Rows", "SameFile", "Stopped",
    "TimeBound", "UnknownChannel", "VerifyFailed", "export_csv", "merge", "open", "split",
]

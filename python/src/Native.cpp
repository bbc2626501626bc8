// qelsplit._native: the engine's passes for Python. The package's Python side
// (python/qelsplit) gives the API; this module only runs passes and hands
// their results over as plain values and numpy arrays.
//
// Threads and the GIL: every pass runs on the calling thread with the GIL
// released (RunWorker); each call owns its job record, so that passes of
// several threads run at once. The GIL is taken back only briefly: to look
// for signals (Ctrl-C) at most every kSignalCheck, and to hand a chunk of
// rows to Python (read_chunks).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/ChannelSpec.h"
#include "engine/PassReport.h"
#include "engine/Verify.h"
#include "engine/WorkerRun.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "settings/Language.h"
#include "settings/OwnText.h"
#include "settings/SettingsRecord.h"
#include "settings/StorageChoice.h"
#include "util/Values.h"

namespace py = pybind11;

namespace qel {
namespace {

// Milliseconds from 1970-01-01 (numpy's datetime64 epoch) to 2000-01-01 (the
// record files' epoch).
constexpr int64_t kUnixTo2000Ms = 946684800000;
constexpr auto kSignalCheck = std::chrono::milliseconds(50);

// A range end from Python: (relative, ms) or None.
using TBoundArg = std::optional<std::pair<bool, int64_t>>;

std::optional<TTimeBound> BoundOf(const TBoundArg& arg) {
  if (!arg) return std::nullopt;
  return TTimeBound{arg->first, arg->second};
}

// Whether a failed pass's cause says the input is not a record file (the
// language's text of otNotARecordFile up to its argument).
bool NotARecordFile(const std::string& sError) {
  const std::string marked = FormatOwnText(otNotARecordFile, {"\x01"});
  const std::string lead = marked.substr(0, marked.find('\x01'));
  return !lead.empty() && sError.compare(0, lead.size(), lead) == 0;
}

// A pass's result as a dict; GIL held.
py::dict ResultDict(const TWorkerResult& run) {
  const TPassStats& s = run.stats;
  py::dict d;
  d["code"] = run.code;
  d["error"] = s.sError;
  d["error_file"] = s.sErrorFile;
  d["not_a_record_file"] = run.code == rcNoResult && NotARecordFile(s.sError);
  d["blocks"] = s.BlocksRead;
  d["values"] = s.Values;
  d["rows_read"] = s.RowsRead;
  d["rows_in_range"] = s.RowsInRange;
  d["rows_written"] = s.RowsWritten;
  d["files"] = s.OutFiles;
  d["other_series_files"] = s.OtherSeriesFiles;
  d["replaced_files"] = s.ReplacedFiles;
  d["one_stream"] = s.bLimitPassedInStream;
  d["rows_digest"] = s.RowsDigest.empty() ? py::object(py::none()) : py::object(py::str(s.RowsDigest));
  d["file_rows"] = s.OutFileRows;
  d["file_digests"] = s.OutFileDigests;
  d["verified"] = py::none();
  d["input_files"] = s.InputFiles;
  d["warnings"] = s.Warnings;
  d["refused"] = s.bRefused;
  switch (s.OutputAtFailure) {
    case TOutputAtFailure::Kept: d["output_at_failure"] = "kept"; break;
    case TOutputAtFailure::Removed: d["output_at_failure"] = "removed"; break;
    case TOutputAtFailure::Unfinished: d["output_at_failure"] = "unfinished"; break;
    case TOutputAtFailure::None: d["output_at_failure"] = py::none(); break;
  }
  d["implausible_blocks"] = s.ImplausibleBlocks;
  d["implausible_bytes"] = s.ImplausibleBytes;
  d["blocks_before_channels"] = s.BlocksBeforeChannels;
  if (s.InputEnd.kind == TInputEndKind::None) {
    d["input_end"] = py::none();
  } else {
    py::dict end;
    end["kind"] = InputEndKindName(s.InputEnd.kind);
    end["offset"] = s.InputEnd.compressedOffset;
    end["file_size"] = s.InputEnd.fileSize;
    end["trailing_bytes"] = s.InputEnd.trailingBytes;
    end["cause"] = s.InputEnd.sCause;
    end["early"] = EndedEarly(s.InputEnd);
    end["detail"] = InputEndDetail(s);
    d["input_end"] = end;
  }
  return d;
}

// The stop query of a pass run for Python; called on the pass's thread
// without the GIL. Every kSignalCheck it takes the GIL to run the signal
// handlers (only the main thread's call does: Ctrl-C raises KeyboardInterrupt
// there) and to ask the caller's stop callable; an exception from either
// stops the pass and is raised again once it has ended (Raise).
class TPythonStop {
 public:
  explicit TPythonStop(py::object stopCallable = py::none()) : FStopCallable(std::move(stopCallable)) {}
  ~TPythonStop() {
    py::gil_scoped_acquire gil;
    FError.reset();
    FStopCallable = py::object();
  }
  TPythonStop(const TPythonStop&) = delete;
  TPythonStop& operator=(const TPythonStop&) = delete;

  bool operator()() {
    if (FStop) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastCheck < kSignalCheck) return false;
    FLastCheck = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      KeepError();
    } else if (!FStopCallable.is_none()) {
      try {
        if (FStopCallable().cast<bool>()) FStop = true;
      } catch (py::error_already_set& e) {
        FError.emplace(std::move(e));
        FStop = true;
      }
    }
    return FStop;
  }
  // GIL held: the Python error in flight ends the pass and is raised after it.
  void KeepError() {
    if (!FError) FError.emplace();
    FStop = true;
  }
  void Keep(py::error_already_set&& e) {
    if (!FError) FError.emplace(std::move(e));
    FStop = true;
  }
  void Stop() { FStop = true; }
  // GIL held.
  void Raise() {
    if (FError) {
      py::error_already_set e = std::move(*FError);
      FError.reset();
      throw e;
    }
  }

 private:
  py::object FStopCallable;
  std::optional<py::error_already_set> FError;
  bool FStop = false;
  std::chrono::steady_clock::time_point FLastCheck = std::chrono::steady_clock::now();
};

// Runs a pass with the GIL released; GIL held on entry and return.
TWorkerResult RunReleased(TSplitMode mode, TChannelList& job, TPythonStop& stop, TPassOptions options = {}) {
  TWorkerResult run;
  {
    py::gil_scoped_release release;
    run = RunWorker(
        mode, job, {}, [&stop] { return stop(); }, options);
  }
  stop.Raise();
  return run;
}

// The columns of a read: the times (ms since 1970, numpy's datetime64[ms]),
// and per chosen channel its values (the stored bits, the empty-cell marker
// included) and whether each cell is empty. malloc'd so that a column can
// grow and shrink in place (realloc) and be handed to numpy without a copy.
class TColumns {
 public:
  TColumns(int channels, size_t capacity) : FValues(static_cast<size_t>(channels)), FEmpty(FValues.size()) {
    Resize(std::max<size_t>(capacity, 1));
  }
  ~TColumns() { Free(); }
  TColumns(const TColumns&) = delete;
  TColumns& operator=(const TColumns&) = delete;

  size_t Rows() const { return FRows; }
  size_t Room() const { return FCapacity - FRows; }

  // Takes count rows of a block (row-major values, one per column), starting
  // at its row first. Grows by doubling when the room is short.
  void Append(std::span<const int64_t> timesMs, std::span<const float> values, size_t first, size_t count) {
    if (count > Room()) Resize(std::max(FCapacity * 2, FRows + count));
    const size_t n = FValues.size();
    int64_t* t = FTimes + FRows;
    for (size_t r = 0; r < count; ++r) t[r] = timesMs[first + r] + kUnixTo2000Ms;
    const float* block = values.data() + first * n;
    for (size_t c = 0; c < n; ++c) {
      float* column = FValues[c] + FRows;
      bool* empty = FEmpty[c] + FRows;
      const float* cell = block + c;
      for (size_t r = 0; r < count; ++r, cell += n) {
        column[r] = *cell;
        empty[r] = std::bit_cast<uint32_t>(*cell) == kEmptyCellBits;
      }
    }
    FRows += count;
  }

  // GIL held: (time, [values], [empty]) as numpy arrays that own the memory,
  // shrunk to the rows taken. The columns are empty afterwards.
  py::tuple Release() {
    Resize(std::max<size_t>(FRows, 1));
    const auto rows = static_cast<py::ssize_t>(FRows);
    auto time = Owned<int64_t>(FTimes, rows);
    FTimes = nullptr;
    py::list values, empty;
    for (size_t c = 0; c < FValues.size(); ++c) {
      values.append(Owned<float>(FValues[c], rows));
      FValues[c] = nullptr;
      empty.append(Owned<bool>(FEmpty[c], rows));
      FEmpty[c] = nullptr;
    }
    FRows = FCapacity = 0;
    return py::make_tuple(time.attr("view")("datetime64[ms]"), values, empty);
  }

 private:
  template <typename T>
  static py::array_t<T> Owned(T* data, py::ssize_t rows) {
    py::capsule owner(data, [](void* p) { std::free(p); });
    return py::array_t<T>({rows}, {static_cast<py::ssize_t>(sizeof(T))}, data, owner);
  }
  template <typename T>
  static void Realloc(T*& p, size_t count) {
    void* q = std::realloc(p, count * sizeof(T));
    if (q == nullptr) throw std::bad_alloc();
    p = static_cast<T*>(q);
  }
  void Resize(size_t capacity) {
    Realloc(FTimes, capacity);
    for (auto& v : FValues) Realloc(v, capacity);
    for (auto& e : FEmpty) Realloc(e, capacity);
    FCapacity = capacity;
  }
  void Free() {
    std::free(FTimes);
    for (float* v : FValues) std::free(v);
    for (bool* e : FEmpty) std::free(e);
  }

  int64_t* FTimes = nullptr;
  std::vector<float*> FValues;
  std::vector<bool*> FEmpty;
  size_t FRows = 0, FCapacity = 0;
};

// Every row of the pass into one set of columns (read).
class TWholeReceiver final : public TRowReceiver {
 public:
  TWholeReceiver(int channels, size_t capacity) : FColumns(channels, capacity) {}
  void TakeRows(std::span<const int64_t> timesMs, std::span<const float> values) override {
    FColumns.Append(timesMs, values, 0, timesMs.size());
  }
  TColumns& Columns() { return FColumns; }

 private:
  TColumns FColumns;
};

// The rows in chunks of chunkRows, each handed to sink(time, values, empty)
// with the GIL taken; sink returns False to stop the pass (iter_rows).
class TChunkReceiver final : public TRowReceiver {
 public:
  TChunkReceiver(int channels, size_t chunkRows, py::object sink, TPythonStop& stop)
      : FChannels(channels), FChunkRows(chunkRows), FSink(std::move(sink)), FStop(stop) {}
  ~TChunkReceiver() {
    py::gil_scoped_acquire gil;
    FSink = py::object();
  }
  TChunkReceiver(const TChunkReceiver&) = delete;
  TChunkReceiver& operator=(const TChunkReceiver&) = delete;

  // Pass's thread, GIL released.
  void TakeRows(std::span<const int64_t> timesMs, std::span<const float> values) override {
    size_t first = 0;
    while (first < timesMs.size() && !FStopped) {
      if (!FColumns) FColumns.emplace(FChannels, FChunkRows);
      const size_t count = std::min(FColumns->Room(), timesMs.size() - first);
      FColumns->Append(timesMs, values, first, count);
      first += count;
      if (FColumns->Room() == 0) {
        py::gil_scoped_acquire gil;
        Hand();
      }
    }
  }
  // GIL held: the last, shorter chunk after the pass.
  void Finish() {
    if (FColumns && FColumns->Rows() > 0 && !FStopped) Hand();
  }

 private:
  void Hand() {
    py::tuple chunk = FColumns->Release();
    FColumns.reset();
    try {
      if (!FSink(*chunk).cast<bool>()) {
        FStopped = true;
        FStop.Stop();
      }
    } catch (py::error_already_set& e) {
      FStopped = true;
      FStop.Keep(std::move(e));
    }
  }

  int FChannels;
  size_t FChunkRows;
  py::object FSink;
  TPythonStop& FStop;
  std::optional<TColumns> FColumns;
  bool FStopped = false;
};

// A scan's job record, kept by a Python recording. Each read works on a copy
// (CopyScanned), so that reads of one recording may run at once.
class TScan {
 public:
  TChannelList job;
  TWorkerResult run;
  bool bFull = false;  // a full scan (rows counted, times known), not the definitions only
  bool bStats = false;
};

// Ticks the chosen channels (0-based); throws IndexError for one outside.
void Tick(TChannelList& job, const std::vector<int>& chosen) {
  for (int i : chosen) {
    if (i < 0 || i >= job.Count()) throw py::index_error("no channel " + std::to_string(i + 1));
    job.GetItem(i).bActive = true;
  }
}

std::shared_ptr<TScan> Scan(const std::string& path, bool bFull, bool bStats) {
  auto scan = std::make_shared<TScan>();
  scan->job.sInpFile = path;
  scan->job.Storage = StorageOptionsFromEnvironment();
  scan->bFull = bFull;
  scan->bStats = bFull && bStats;
  TPythonStop stop;
  scan->run =
      RunReleased(TSplitMode::smRead, scan->job, stop, {.bDefinitionsOnly = !bFull, .bChannelStats = scan->bStats});
  return scan;
}

py::list ChannelsOf(const TScan& scan) {
  py::list channels;
  for (int i = 0; i < scan.job.Count(); ++i) {
    const TChannel& c = scan.job.GetItem(i);
    const bool bRange = scan.bStats && !c.Stats.Range.Empty();
    channels.append(py::make_tuple(c.sModul, c.sName, c.sUnit,
                                   scan.bFull ? py::object(py::int_(c.Amount)) : py::object(py::none()),
                                   scan.bStats ? py::object(py::int_(c.Stats.Filled)) : py::object(py::none()),
                                   bRange ? py::object(py::float_(c.Stats.Range.Min)) : py::object(py::none()),
                                   bRange ? py::object(py::float_(c.Stats.Range.Max)) : py::object(py::none())));
  }
  return channels;
}

py::tuple ReadColumns(const TScan& scan, const std::vector<int>& chosen, const TBoundArg& from, const TBoundArg& to) {
  TChannelList job = CopyScanned(scan.job);
  Tick(job, chosen);
  job.Range = {BoundOf(from), BoundOf(to)};
  job.OutFormat = TOutputFormat::Rows;
  // The rows kept are at most the rows the scan read: the columns are made
  // that long at once and shrunk at the end (pages never written cost no
  // memory). After a scan of the definitions only, they grow by doubling.
  const size_t capacity = scan.bFull ? static_cast<size_t>(std::max<int64_t>(scan.run.stats.RowsRead, 1)) : 65536;
  TWholeReceiver receiver(static_cast<int>(chosen.size()), capacity);
  job.Rows = &receiver;
  TPythonStop stop;
  const TWorkerResult run = RunReleased(TSplitMode::smSplit, job, stop);
  return py::make_tuple(receiver.Columns().Release(), ResultDict(run));
}

py::dict ReadChunks(const TScan& scan, const std::vector<int>& chosen, const TBoundArg& from, const TBoundArg& to,
                    size_t chunkRows, py::object sink, py::object stopCallable) {
  if (chunkRows == 0) throw py::value_error("chunk_rows must be at least 1");
  TChannelList job = CopyScanned(scan.job);
  Tick(job, chosen);
  job.Range = {BoundOf(from), BoundOf(to)};
  job.OutFormat = TOutputFormat::Rows;
  TPythonStop stop(std::move(stopCallable));
  TChunkReceiver receiver(static_cast<int>(chosen.size()), chunkRows, std::move(sink), stop);
  job.Rows = &receiver;
  const TWorkerResult run = RunReleased(TSplitMode::smSplit, job, stop);
  if (run.code == rcSplitDone) receiver.Finish();
  stop.Raise();
  return ResultDict(run);
}

// A compressor's name from Python; ValueError for one this build lacks.
TCompressor CompressorOf(const std::string& name) {
  const auto named = CompressorNamed(name);
  if (!named) throw py::value_error("no compressor named '" + name + "' in this build");
  return *named;
}

// After a pass that completed: its files read back (--verify) and the
// outcome into its result; GIL held.
void VerifyInto(py::dict& result, const TWorkerResult& run, const TStorageOptions& storage, TPythonStop& stop) {
  if (run.code != rcSplitDone) return;
  TVerifyOutcome outcome;
  {
    py::gil_scoped_release release;
    outcome = VerifyWritten(run.stats, storage, [&stop] { return stop(); });
  }
  stop.Raise();
  result["verified"] = outcome.bOk && !outcome.bStopped;
  result["verify_error"] = outcome.sCause;
  result["verify_file"] = outcome.sFile;
}

// The rows' digest of what a split with the choice would write.
py::dict RowsDigest(const TScan& scan, const std::vector<int>& chosen, const TBoundArg& from, const TBoundArg& to) {
  TChannelList job = CopyScanned(scan.job);
  Tick(job, chosen);
  job.Range = {BoundOf(from), BoundOf(to)};
  job.OutFormat = TOutputFormat::Digest;
  TPythonStop stop;
  return ResultDict(RunReleased(TSplitMode::smSplit, job, stop));
}

// A split or an export, as the console tool's DoSplit: with a channel choice
// after the scan (smSplit), else every channel without one (smAutoSplit).
py::dict Split(const std::string& input, const std::string& output, const std::shared_ptr<TScan>& scan,
               const std::optional<std::vector<int>>& chosen, const TBoundArg& from, const TBoundArg& to, bool bCsv,
               std::optional<int32_t> limit, std::optional<int> threads, const std::string& compressor, char delimiter,
               char decimal, bool bBom, bool bVerify) {
  TChannelList job;
  TSplitMode mode = TSplitMode::smAutoSplit;
  if (chosen) {
    if (!scan) throw py::value_error("a channel choice needs a scan");
    job = CopyScanned(scan->job);
    Tick(job, *chosen);
    mode = TSplitMode::smSplit;
  } else {
    job.sInpFile = input;
    job.Storage = StorageOptionsFromEnvironment();
  }
  job.Range = {BoundOf(from), BoundOf(to)};
  job.OutFormat = bCsv ? TOutputFormat::Csv : TOutputFormat::Record;
  job.Csv = {delimiter, decimal, bBom};
  job.sOutFile = output;
  job.sCreator = "qelsplit";  // not the interpreter's name
  job.MaxFileAmount = limit.value_or(kDefaultRowLimit);
  if (threads) job.Storage.deflateThreads = *threads;
  if (!compressor.empty()) job.Storage.compressor = CompressorOf(compressor);
  TPythonStop stop;
  const TWorkerResult run = RunReleased(mode, job, stop);
  py::dict result = ResultDict(run);
  if (bVerify && !bCsv) VerifyInto(result, run, job.Storage, stop);
  return result;
}

// A merge, as the console tool's DoMerge.
py::dict Merge(const std::vector<std::string>& inputs, const std::string& output, const std::string& channelSet,
               bool bKeepOverlap, const TBoundArg& from, const TBoundArg& to, std::optional<int32_t> limit,
               std::optional<int> threads, const std::string& compressor, bool bVerify, bool bKeepSeriesFiles) {
  TChannelList job;
  job.Storage = StorageOptionsFromEnvironment();
  job.sOutFile = output;
  job.sCreator = "qelsplit";
  job.Merge.inputs = inputs;
  if (channelSet == "union") {
    job.Merge.channels = TChannelSet::Union;
  } else if (channelSet == "common") {
    job.Merge.channels = TChannelSet::Common;
  } else if (channelSet != "same") {
    throw py::value_error("channel_set: same, union or common, not '" + channelSet + "'");
  }
  job.Merge.bKeepOverlap = bKeepOverlap;
  job.Range = {BoundOf(from), BoundOf(to)};
  job.MaxFileAmount = limit.value_or(kDefaultRowLimit);
  job.bKeepSeriesFiles = bKeepSeriesFiles;
  if (threads) job.Storage.deflateThreads = *threads;
  if (!compressor.empty()) job.Storage.compressor = CompressorOf(compressor);
  TPythonStop stop;
  const TWorkerResult run = RunReleased(TSplitMode::smMerge, job, stop);
  py::dict result = ResultDict(run);
  if (bVerify) VerifyInto(result, run, job.Storage, stop);
  return result;
}

std::once_flag gSettingsOnce;

}  // namespace
}  // namespace qel

PYBIND11_MODULE(_native, m) {
  using namespace qel;
  m.doc() = "The engine of QEL Splitter for the qelsplit package (internal; use qelsplit).";
  // What the console tool does first: the settings file and the language
  // (the causes' texts, the date notation of time texts). Once a process;
  // like the console tool, an import makes no folder.
  std::call_once(gSettingsOnce, [] { InitSettingsAndLanguage(kProgramName, TDataFolder::Leave); });

  py::class_<TScan, std::shared_ptr<TScan>>(m, "Scan")
      .def_property_readonly("result", [](const TScan& s) { return ResultDict(s.run); })
      .def_property_readonly("full", [](const TScan& s) { return s.bFull; })
      .def_property_readonly("channels", &ChannelsOf)
      .def_property_readonly("start_time_days",
                             [](const TScan& s) -> std::optional<double> {
                               if (!s.run.stats.bStartTimeSeen) return std::nullopt;
                               return s.job.StartTime;
                             })
      // The start time in ms since 1899-12-30; None without a start time
      // block and for a value that is no time from 1899-12-30 to 9999-12-31.
      .def_property_readonly("start_time_ms",
                             [](const TScan& s) -> std::optional<int64_t> {
                               if (!s.run.stats.bStartTimeSeen) return std::nullopt;
                               return DateTimeMsInRange(s.job.StartTime);
                             })
      // first, last, first in file order: ms since 1970 (the clock of the
      // recording, no zone); None when no row was met or the scan read the
      // definitions only.
      .def_property_readonly(
          "row_times_ms", [](const TScan& s) -> std::optional<std::tuple<int64_t, int64_t, int64_t>> {
            if (!s.bFull || !s.run.stats.bRowSeen) return std::nullopt;
            const auto ms = [](double seconds) { return std::llround(seconds * 1000.0) + kUnixTo2000Ms; };
            return std::make_tuple(ms(s.job.FirstTime), ms(s.job.LastTime), ms(s.job.FileOrderFirstTime));
          });

  m.def("scan", &Scan, py::arg("path"), py::arg("full"), py::arg("stats"),
        "Scans a record file (the definitions only unless full); raises nothing for a failed scan: see result.");
  m.def("read_columns", &ReadColumns, py::arg("scan"), py::arg("chosen"), py::arg("start"), py::arg("end"));
  m.def("read_chunks", &ReadChunks, py::arg("scan"), py::arg("chosen"), py::arg("start"), py::arg("end"),
        py::arg("chunk_rows"), py::arg("sink"), py::arg("stop"));
  m.def("split", &Split, py::arg("input"), py::arg("output"), py::arg("scan"), py::arg("chosen"), py::arg("start"),
        py::arg("end"), py::arg("csv"), py::arg("limit"), py::arg("threads"), py::arg("compressor"),
        py::arg("delimiter"), py::arg("decimal"), py::arg("bom"), py::arg("verify") = false);
  m.def("merge", &Merge, py::arg("inputs"), py::arg("output"), py::arg("channel_set"), py::arg("keep_overlap"),
        py::arg("start"), py::arg("end"), py::arg("limit"), py::arg("threads"), py::arg("compressor"),
        py::arg("verify"), py::arg("keep_series_files"));
  m.def("rows_digest", &RowsDigest, py::arg("scan"), py::arg("chosen"), py::arg("start"), py::arg("end"));
  m.def("parse_time", [](const std::string& text) -> TBoundArg {
    const auto bound = ReadTimeBound(text);
    if (!bound) return std::nullopt;
    return std::make_pair(bound->bRelative, bound->ms);
  });
  m.def("parse_channel_list", [](const std::string& text, int count) -> std::variant<std::vector<int>, std::string> {
    std::string error;
    auto chosen = ParseChannelSpec(text, count, error);
    if (!chosen) return error;
    return *chosen;
  });
  m.def("match_channels", &MatchChannels, py::arg("patterns"), py::arg("names"));
  m.def("time_text", [](int64_t msSince2000) { return TimeText(msSince2000); });
  m.attr("UNIX_TO_2000_MS") = kUnixTo2000Ms;
  m.attr("RESULT_SCAN_DONE") = static_cast<uint32_t>(rcScanDone);
  m.attr("RESULT_STOPPED") = static_cast<uint32_t>(rcStopped);
  m.attr("RESULT_SPLIT_DONE") = static_cast<uint32_t>(rcSplitDone);
  m.attr("RESULT_FAILED") = static_cast<uint32_t>(rcNoResult);
  m.attr("RESULT_SAME_FILE") = static_cast<uint32_t>(rcSameFile);
  m.attr("RESULT_INPUT_FAILED") = static_cast<uint32_t>(rcInputFailed);
  m.attr("RESULT_OUTPUT_FAILED") = static_cast<uint32_t>(rcOutputFailed);
  m.attr("DEFAULT_ROW_LIMIT") = kDefaultRowLimit;
  m.attr("MIN_ROW_LIMIT") = kMinRowLimit;
}

#include "app/console/ConsoleApp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/console/ConsoleBatch.h"
#include "app/console/ConsoleJson.h"
#include "app/console/ConsoleOptions.h"
#include "engine/ChannelList.h"
#include "engine/ChannelSpec.h"
#include "engine/PassReport.h"
#include "engine/Verify.h"
#include "engine/WorkerRun.h"
#include "notation/DateTimeText.h"
#include "notation/FloatText.h"
#include "notation/FormatSettings.h"
#include "notation/TimeText.h"
#include "platform/Console.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/SettingsRecord.h"
#include "settings/StorageChoice.h"
#include "util/TextEscape.h"

namespace qel {

std::atomic<bool> gStopRequested{false};

namespace {
int gStdoutErrno = 0;  // the cause of the first failed write to stdout
}  // namespace

void CheckStdout() {
  std::cout.flush();
  if (gStdoutErrno == 0 && std::ferror(stdout)) gStdoutErrno = errno != 0 ? errno : EIO;
}

void PrintLine(const std::string& sText) {
  errno = 0;
  std::cout << sText << '\n';
  CheckStdout();
}

int ExitStatusOf(uint32_t resultCode) {
  switch (resultCode) {
    case rcScanDone:
    case rcSplitDone: return exOk;
    case rcStopped: return exStopped;
    case rcSameFile: return exSameFile;
    case rcInputFailed: return exInputFailed;
    case rcOutputFailed: return exOutputFailed;
    default: return exFailed;
  }
}

namespace {

// One-line progress on stderr, only when stderr is a terminal; at most five
// redraws a second.
class TProgressLine {
 public:
  explicit TProgressLine(bool bEnabled) : FEnabled(bEnabled) {}
  void Show(const std::string& sText, const TPassStats& stats) {
    if (!FEnabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastDraw < std::chrono::milliseconds(200)) return;
    FLastDraw = now;
    std::string line = EscapeControls(sText);
    if (stats.InputSize > 0) {
      const double share =
          std::min(1.0, static_cast<double>(stats.InputConsumed) / static_cast<double>(stats.InputSize));
      line += "  " + std::to_string(static_cast<int>(share * 100.0)) + " %";
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    FDrawn = true;
  }
  void Clear() {
    if (FDrawn) std::fprintf(stderr, "\r\033[K");
    FDrawn = false;
  }

 private:
  bool FEnabled;
  bool FDrawn = false;
  std::chrono::steady_clock::time_point FLastDraw{};
};

// Runs one pass on job, its status texts shown on stderr: every
// one with --verbose, else a progress line on a terminal and the last text at
// the end (not for a scan of the definitions only, which is a step of a split).
// Ctrl-C (gStopRequested) asks the worker to stop.
TWorkerResult RunPass(TSplitMode mode, TChannelList& job, const TConsoleOptions& options,
                      TPassOptions passOptions = {}) {
  TProgressLine progress(!options.bVerbose && os::IsTerminal(os::TStdStream::Err));
  std::string sLastText;
  const TWorkerResult run = RunWorker(
      mode, job,
      [&](uint32_t index, const std::string& sText, const TPassStats& stats) {
        if (index != 0) return;
        sLastText = sText;
        if (options.bVerbose) std::cerr << EscapeControls(sText) << '\n';
        progress.Show(sText, stats);
      },
      [] { return gStopRequested.load(); }, passOptions);
  progress.Clear();
  if (!passOptions.bDefinitionsOnly && !options.bVerbose && !sLastText.empty()) {
    std::cerr << EscapeControls(sLastText) << '\n';
  }
  return run;
}

// The end of a pass on stderr beside the status texts: the cause of a failure,
// a stop, a warning about an input that ended early, a note about bytes after
// the record; then the exit status (exEndedEarly for an early end with --strict).
int FinishPass(const TWorkerResult& run, const TConsoleOptions& options, const std::string& sInput) {
  std::cerr << PassProblemLines(kConsoleProgram, run.code, run.stats, sInput) << std::flush;
  const int status = ExitStatusOf(run.code);
  if (status == exOk && options.bStrict && EndedEarly(run.stats.InputEnd)) return exEndedEarly;
  return status;
}

// Number of characters (code points) of a UTF-8 text, for column widths.
size_t DisplayWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Pad(const std::string& s, size_t width) {
  return s + std::string(width > DisplayWidth(s) ? width - DisplayWidth(s) : 0, ' ');
}

// Seconds since 2000-01-01 as a date-time (days since 1899-12-30).
double SecondsToDateTime(double seconds) { return 36526.0 + seconds / 86400.0; }

// The smallest or largest value as the shortest text that reads back as the
// same float, in the decimal notation in force; "-" when there is none.
std::string RangeText(const TChannelStats& stats, bool bMax) {
  if (stats.Range.Empty()) return "-";
  std::string text;
  AppendFloatText(text, bMax ? stats.Range.Max : stats.Range.Min, FormatSettings.DecimalSeparator == "," ? ',' : '.');
  return text;
}

// The channels as a table on stdout. With bEscape (stdout is a terminal) the
// names and units show their control characters escaped (EscapeControls),
// and the columns are measured on what is shown; written into a file or a
// pipe, they stay as the recording holds them, as the JSON does, for the
// tools that read them (ls does the same with file names).
void PrintInfoTable(const TWorkerResult& run, const TChannelList& job, bool bEscape) {
  const auto shown = [bEscape](const std::string& s) { return bEscape ? EscapeControls(s) : s; };
  const std::string hNo = "#", hModule = LoadText(rsModule), hSensor = LoadText(rsSensor), hUnit = LoadText(rsUnit),
                    hValues = LoadText(rsValues), hFilled = OwnText(otFilled), hMin = OwnText(otMin),
                    hMax = OwnText(otMax);
  size_t wNo = DisplayWidth(hNo), wModule = DisplayWidth(hModule), wSensor = DisplayWidth(hSensor),
         wUnit = DisplayWidth(hUnit), wValues = DisplayWidth(hValues), wFilled = DisplayWidth(hFilled),
         wMin = DisplayWidth(hMin);
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    wNo = std::max(wNo, std::to_string(i + 1).size());
    wModule = std::max(wModule, DisplayWidth(shown(c.sModul)));
    wSensor = std::max(wSensor, DisplayWidth(shown(c.sName)));
    wUnit = std::max(wUnit, DisplayWidth(shown(c.sUnit)));
    wValues = std::max(wValues, std::to_string(c.Amount).size());
    wFilled = std::max(wFilled, std::to_string(c.Stats.Filled).size());
    wMin = std::max(wMin, RangeText(c.Stats, false).size());
  }
  std::cout << Pad(hNo, wNo) << "  " << Pad(hModule, wModule) << "  " << Pad(hSensor, wSensor) << "  "
            << Pad(hUnit, wUnit) << "  " << Pad(hValues, wValues) << "  " << Pad(hFilled, wFilled) << "  "
            << Pad(hMin, wMin) << "  " << hMax << '\n';
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    std::cout << Pad(std::to_string(i + 1), wNo) << "  " << Pad(shown(c.sModul), wModule) << "  "
              << Pad(shown(c.sName), wSensor) << "  " << Pad(shown(c.sUnit), wUnit) << "  "
              << Pad(std::to_string(c.Amount), wValues) << "  " << Pad(std::to_string(c.Stats.Filled), wFilled) << "  "
              << Pad(RangeText(c.Stats, false), wMin) << "  " << RangeText(c.Stats, true) << '\n';
  }
  std::cout << '\n';
  std::cout << LoadText(rsStartTime) << ": " << (run.stats.bStartTimeSeen ? StartTimeText(job.StartTime, 0) : "-")
            << '\n';
  if (run.stats.bRowSeen) {
    const std::string hFirst = OwnText(otFirstRow) + ":", hLast = OwnText(otLastRow) + ":",
                      hDuration = OwnText(otDuration) + ":", hInOrder = OwnText(otFirstInFileOrder) + ":";
    // Relative --from and --to count from the first row in file order; it is
    // shown where it is not the earliest row (rows out of order).
    const bool bInOrder = job.FileOrderFirstTime != job.FirstTime;
    const size_t w = std::max({DisplayWidth(hFirst), DisplayWidth(hLast), DisplayWidth(hDuration),
                               bInOrder ? DisplayWidth(hInOrder) : 0}) +
                     1;
    std::cout << Pad(hFirst, w) << DateTimeToText(0, SecondsToDateTime(job.FirstTime)) << '\n';
    std::cout << Pad(hLast, w) << DateTimeToText(0, SecondsToDateTime(job.LastTime)) << '\n';
    std::cout << Pad(hDuration, w) << DurationText(job.LastTime - job.FirstTime) << '\n';
    if (bInOrder) std::cout << Pad(hInOrder, w) << DateTimeToText(0, SecondsToDateTime(job.FileOrderFirstTime)) << '\n';
  }
  std::cout << hValues << ": " << run.stats.Values << '\n';
  CheckStdout();
}

// A job of the program for one input, written as the passes read it.
TChannelList NewJob(const std::string& sInput) {
  TChannelList job;
  job.sInpFile = sInput;
  job.Storage = StorageOptionsFromEnvironment();
  return job;
}

int TickChosen(TChannelList& job, const TConsoleOptions& options, const std::string& sInput, TWorkerResult& scan,
               std::vector<std::string>& unmatched);

// The rows' digest of what a split of the scanned job with the options'
// choice would write (every channel without one): a read of the rows after
// the scan. The digest's pass in digest; its exit status when it failed.
int InfoDigest(const TChannelList& scanned, const TConsoleOptions& options, TWorkerResult& scan, TWorkerResult& digest,
               std::vector<std::string>& unmatched) {
  TChannelList job;
  job.sInpFile = scanned.sInpFile;
  job.Storage = scanned.Storage;
  job.Scanned = scanned.Scanned;
  for (int i = 0; i < scanned.Count(); ++i) {
    TChannel& c = job.Add();
    c.sModul = scanned.GetItem(i).sModul;
    c.sName = scanned.GetItem(i).sName;
    c.bActive = !options.Choosing();
  }
  if (options.Choosing()) {
    if (const int status = TickChosen(job, options, options.sInput, scan, unmatched); status != exOk) return status;
  }
  job.Range = options.range;
  job.OutFormat = TOutputFormat::Digest;
  // A step of info: its closing status text is not printed (as a scan of the
  // definitions' is not).
  digest = RunPass(TSplitMode::smSplit, job, options, {.bDefinitionsOnly = true});
  return digest.code == rcSplitDone ? exOk : FinishPass(digest, options, options.sInput);
}

int DoInfo(const TConsoleOptions& options) {
  TChannelList job = NewJob(options.sInput);
  // The digest of every channel comes with the scan's own read of the rows;
  // a choice of channels or a range reads the rows once more.
  const bool bDigest = options.bJson || options.DigestChoice();
  TWorkerResult run = RunPass(TSplitMode::smRead, job, options,
                              {.bChannelStats = !options.bNoStats, .bRowsDigest = bDigest && !options.DigestChoice()});
  TWorkerResult digest;
  std::vector<std::string> unmatched;
  int digestStatus = exOk;
  if (run.code == rcScanDone && !run.stats.RowsDigest.empty()) {
    digest.code = rcSplitDone;
    digest.stats.RowsDigest = run.stats.RowsDigest;
    digest.stats.RowsWritten = run.stats.DigestRows;
  } else if (run.code == rcScanDone && bDigest) {
    digestStatus = InfoDigest(job, options, run, digest, unmatched);
  }
  if (options.bJson) {
    PrintLine(InfoJson(run, job, digest));
  } else if (run.code == rcScanDone) {
    PrintInfoTable(run, job, os::IsTerminal(os::TStdStream::Out));
    if (options.DigestChoice() && !digest.stats.RowsDigest.empty()) {
      std::cout << OwnText(otDigestLabel) << ": " << digest.stats.RowsDigest << " ("
                << FormatOwnText(otDigestRows, {std::to_string(digest.stats.RowsWritten)}) << ")\n";
      CheckStdout();
    }
  }
  if (digestStatus != exOk) return digestStatus;
  return FinishPass(run, options, options.sInput);
}

// Ticks the channels that --channels and --select name, after a scan of
// the definitions (its result in `scan`); the patterns that matched no
// channel while others did into unmatched. Returns exOk, or the exit status
// after saying why not.
int ChooseChannels(TChannelList& job, const TConsoleOptions& options, const std::string& sInput, TWorkerResult& scan,
                   std::vector<std::string>& unmatched) {
  scan = RunPass(TSplitMode::smRead, job, options, {.bDefinitionsOnly = true});
  if (scan.code != rcScanDone) return FinishPass(scan, options, sInput);
  return TickChosen(job, options, sInput, scan, unmatched);
}

// ChooseChannels after its scan (the channels listed in job).
int TickChosen(TChannelList& job, const TConsoleOptions& options, const std::string& sInput, TWorkerResult& scan,
               std::vector<std::string>& unmatched) {
  // A choice that cannot be made: said on stderr, and as the cause in the
  // JSON (the result stays rcNoResult: nothing was split).
  const auto refuse = [&](const std::string& sFile, const std::string& sCause, int status) {
    scan.code = rcNoResult;
    scan.stats.sErrorFile = sFile;
    scan.stats.sError = sCause;
    std::cerr << ToolLine(kConsoleProgram, sFile, sCause) << '\n';
    return status;
  };
  std::vector<int> chosen;
  if (!options.sChannels.empty()) {
    std::string sError;
    const auto listed = ParseChannelSpec(options.sChannels, job.Count(), sError);
    if (!listed) return refuse("", sError, exUsage);
    chosen = *listed;
  }
  if (!options.patterns.empty()) {
    std::vector<std::string> names;
    for (int i = 0; i < job.Count(); ++i) names.push_back(job.GetItem(i).sModul + "/" + job.GetItem(i).sName);
    // Ctrl-C reaches the matching too: a stop before the split.
    const TPatternMatches matched = MatchPatterns(options.patterns, names, [] { return gStopRequested.load(); });
    if (matched.bStopped) {
      scan.code = rcStopped;
      return FinishPass(scan, options, sInput);
    }
    if (matched.channels.empty()) return refuse(sInput, OwnText(otNoChannelMatches), exFailed);
    // A pattern that chose nothing beside others that did is said, not dropped.
    for (const size_t k : matched.matchedNothing) {
      unmatched.push_back(options.patterns[k]);
      std::cerr << ToolLine(kConsoleProgram, sInput,
                            OwnText(otWarning) + ": " + FormatOwnText(otPatternMatchedNothing, {options.patterns[k]}))
                << '\n';
    }
    chosen.insert(chosen.end(), matched.channels.begin(), matched.channels.end());
  }
  for (int i : chosen) job.GetItem(i).bActive = true;
  return exOk;
}

// --verify: every file written read back after a pass that completed; a
// difference fails the run, the files stay.
std::optional<TVerifyOutcome> Verify(const TConsoleOptions& options, const TWorkerResult& run,
                                     const TStorageOptions& storage, bool bRecordFiles) {
  if (!options.bVerify || run.code != rcSplitDone || !bRecordFiles) return std::nullopt;
  return VerifyWritten(run.stats, storage, [] { return gStopRequested.load(); });
}

// The exit status after the pass's (status) and the read back's outcome.
int VerifiedStatus(const std::optional<TVerifyOutcome>& verified, int status) {
  if (verified && verified->bStopped) return exStopped;
  if (verified && !verified->bOk) {
    std::cerr << ToolLine(kConsoleProgram, verified->sFile, verified->sCause) << '\n';
    return exVerifyFailed;
  }
  return status;
}

// Splits or exports one input. Without a channel choice every channel is
// kept without scanning first (the unattended split); with one, a scan of the
// definitions lists the channels first, so that the numbers can be checked
// and the names matched.
int DoSplit(const TConsoleOptions& options, const std::string& sInput, const std::string& sOutput) {
  TChannelList job = NewJob(sInput);
  job.Range = options.range;
  job.OutFormat = options.verb == TConsoleOptions::TVerb::Export ? TOutputFormat::Csv : TOutputFormat::Record;
  job.Csv = options.csv;
  job.sOutFile = sOutput;
  job.MaxFileAmount = options.limit.value_or(kDefaultRowLimit);
  job.bKeepSeriesFiles = options.bStrict;  // continuation files there already: refused, not replaced
  TSplitMode mode = TSplitMode::smAutoSplit;
  std::vector<std::string> unmatched;  // --select patterns that chose nothing here
  if (options.Choosing()) {
    // Every run with --json prints its object, also when no split starts.
    TWorkerResult scan;
    if (const int status = ChooseChannels(job, options, sInput, scan, unmatched); status != exOk) {
      if (options.bJson) PrintLine(SplitJson(scan, job, unmatched));
      return status;
    }
    mode = TSplitMode::smSplit;
  }
  if (options.threads) job.Storage.deflateThreads = *options.threads;
  if (const auto compressor = CompressorNamed(options.sCompressor)) job.Storage.compressor = *compressor;
  const TWorkerResult run = RunPass(mode, job, options);
  if (run.code == rcSplitDone && options.range.Active() && run.stats.RowsWritten == 0) {
    // Rows in the range that hold no value of the chosen channels are said apart.
    const std::string note = run.stats.RowsInRange > 0
                                 ? FormatOwnText(otNoValueInRange, {std::to_string(run.stats.RowsInRange)})
                                 : OwnText(otNoRowInRange);
    std::cerr << ToolLine(kConsoleProgram, sInput, note) << '\n';
  }
  const std::optional<TVerifyOutcome> verified =
      Verify(options, run, job.Storage, job.OutFormat == TOutputFormat::Record);
  if (options.bJson) PrintLine(SplitJson(run, job, unmatched, verified ? &*verified : nullptr));
  return VerifiedStatus(verified, FinishPass(run, options, sInput));
}

// Merges the inputs into one series. A refusal (rows that overlap, channels
// that differ) is a usage error: nothing was written.
int DoMerge(const TConsoleOptions& options) {
  TChannelList job = NewJob(std::string());
  job.sOutFile = options.sOutput;
  job.Merge.inputs = options.inputs;
  job.Merge.channels = options.sChannelSet == "union"    ? TChannelSet::Union
                       : options.sChannelSet == "common" ? TChannelSet::Common
                                                         : TChannelSet::Same;
  job.Merge.bKeepOverlap = options.sOverlap == "keep";
  job.Range = options.range;
  job.MaxFileAmount = options.limit.value_or(kDefaultRowLimit);
  job.bKeepSeriesFiles = options.bStrict;
  if (options.threads) job.Storage.deflateThreads = *options.threads;
  if (const auto compressor = CompressorNamed(options.sCompressor)) job.Storage.compressor = *compressor;
  const TWorkerResult run = RunPass(TSplitMode::smMerge, job, options);
  for (const std::string& warning : run.stats.Warnings) {
    std::cerr << ToolLine(kConsoleProgram, "", OwnText(otWarning) + ": " + warning) << '\n';
  }
  const std::optional<TVerifyOutcome> verified = Verify(options, run, job.Storage, true);
  if (options.bJson) PrintLine(MergeJson(run, job, verified ? &*verified : nullptr));
  const int status = FinishPass(run, options, run.stats.sErrorFile);
  return VerifiedStatus(verified, run.stats.bRefused ? exUsage : status);
}

}  // namespace

namespace {

// A child of a batch ends with the batch: SIGTERM (which stops the pass as
// Ctrl-C does, finishing the file being written) once the batch's process is
// gone, also when it was killed. The batch may have gone before the request
// took effect: then the child is an orphan and stops at once. The pipes to a
// batch that is gone must not end the child by SIGPIPE before it has finished
// its file: a write to them fails quietly instead.
bool TieToBatch(long batchParent) {
  os::IgnoreBrokenPipe();
  if (!os::StopWithParent()) return true;  // no such tie here; the batch still stops us
  return batchParent == 0 || os::ParentProcessId() == batchParent;
}

}  // namespace

namespace {

// What went to stdout (the table, the JSON, the help) must have arrived: a
// failed write there (a full disk, a closed pipe with SIGPIPE ignored) fails
// the run with its cause, also when the pass itself completed.
int FinishStdout(int status) {
  errno = 0;
  CheckStdout();
  if (gStdoutErrno == 0 && std::fflush(stdout) != 0) gStdoutErrno = errno != 0 ? errno : EIO;
  if (gStdoutErrno == 0) return status;
  std::cerr << ToolLine(kConsoleProgram, "stdout", std::strerror(gStdoutErrno)) << '\n';
  return status == exOk || status == exEndedEarly ? exFailed : status;
}

int RunCommand(int argc, char** argv) {
  int status = exOk;
  // The settings first: the options read times in the date notation in force.
  InitSettingsAndLanguage("qel_splitter.exe", TDataFolder::Leave);
  const std::optional<TConsoleOptions> options = ParseCommandLine(argc, argv, status);
  if (!options) return status;
  if (options->batchItem >= 0 && !TieToBatch(options->batchParent)) return exStopped;

  // Once per command: a batch's children read the same file and keep quiet.
  if (options->batchItem < 0) {
    if (const std::string warning = SettingsFileWarning(); !warning.empty()) {
      std::cerr << ToolLine(kConsoleProgram, SettingsFileName(), OwnText(otWarning) + ": " + warning) << '\n';
    }
  }
  // The family's rule raises a smaller limit; said once per command, not by
  // every file of a batch.
  if (options->limit && *options->limit < kMinRowLimit && options->batchItem < 0) {
    std::cerr << ToolLine(kConsoleProgram, "",
                          FormatOwnText(otLimitRaised, {std::to_string(*options->limit), std::to_string(kMinRowLimit)}))
              << '\n';
  }
  if (options->verb == TConsoleOptions::TVerb::Info) {
    status = DoInfo(*options);
  } else if (options->verb == TConsoleOptions::TVerb::Merge) {
    status = DoMerge(*options);
  } else if (!options->Batch()) {
    status = DoSplit(*options, options->sInput, options->sOutput);
  } else if (options->batchItem < 0) {
    status = RunBatch(*options, argc, argv);
  } else if (static_cast<size_t>(options->batchItem) < options->inputs.size()) {
    const std::string& sInput = options->inputs[static_cast<size_t>(options->batchItem)];
    status = DoSplit(*options, sInput, BatchOutput(*options, sInput));
  } else {
    status = exUsage;
  }
  return status;
}

}  // namespace

int RunConsole(int argc, char** argv) { return FinishStdout(RunCommand(argc, argv)); }

}  // namespace qel

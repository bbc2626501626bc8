#include "app/console/ConsoleApp.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "BuildConfig.h"
#include "app/console/ChannelSpec.h"
#include "engine/AnswerDispatch.h"
#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "settings/LanguageText.h"
#include "settings/Language.h"
#include "settings/RegistryStore.h"
#include "notation/DateTimeText.h"

namespace qel {

std::atomic<bool> gStopRequested{false};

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

constexpr const char* kProgram = "qel-split";

struct TOptions {
  std::string sInput;
  std::string sOutput;
  std::optional<int32_t> limit;
  std::string sChannels;
  bool bJson = false;
  bool bVerbose = false;
};

struct TRun {
  uint32_t code = rcNoResult;
  bool bStoppedAtData = false;  // ended on purpose at the first data row
  std::string sLastText;  // the last status text, "" when none came
  TPassStats stats;
};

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
    std::string line = sText;
    if (stats.InputSize > 0) {
      const double share = std::min(1.0, static_cast<double>(stats.InputConsumed) / static_cast<double>(stats.InputSize));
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

// Runs one worker on the job record and serves its answers on this thread
// until the final one. A stop request (Ctrl-C) is passed on as Terminate.
// bDefinitionsOnly stops a scan at its first data row: the channel
// definitions come before the data, so the list is complete by then.
TRun RunWorker(TSplitMode mode, const TOptions& options, bool bDefinitionsOnly = false) {
  TRun run;
  TAnswerQueue queue;
  TProgressLine progress(!options.bVerbose && ::isatty(STDERR_FILENO) != 0);
  TSplitterThread* worker = nullptr;
  bool bFinished = false;
  worker = TSplitterThread::Create(
      mode,
      [&](uint32_t index, const std::string& sText) {
        if (index == 0) {
          if (bDefinitionsOnly && worker->Stats().bRowSeen && !run.bStoppedAtData) {
            worker->Terminate();
            run.bStoppedAtData = true;
          }
          if (run.bStoppedAtData) return;  // its "Abbruch.." is not the user's
          run.sLastText = sText;
          if (options.bVerbose) std::cerr << sText << '\n';
          progress.Show(sText, worker->Stats());
          return;
        }
        run.code = index;
        run.stats = worker->Stats();
        worker = nullptr;  // it frees itself after this answer
        bFinished = true;
      },
      queue);
  bool bStopSent = false;
  while (!bFinished) {
    queue.Serve(std::chrono::milliseconds(100));
    if (!bFinished && !bStopSent && gStopRequested.load()) {
      worker->Terminate();
      bStopSent = true;
    }
  }
  TSplitterThread::WaitForAll();
  progress.Clear();
  if (!bDefinitionsOnly && !options.bVerbose && !run.sLastText.empty()) std::cerr << run.sLastText << '\n';
  return run;
}

// Number of characters (code points) of a UTF-8 text, for column widths.
size_t DisplayWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Pad(const std::string& s, size_t width) { return s + std::string(width > DisplayWidth(s) ? width - DisplayWidth(s) : 0, ' '); }

// "3d 04:05:06" or "04:05:06" for a duration in seconds.
std::string DurationText(double seconds) {
  const auto total = static_cast<long long>(std::llround(seconds));
  char buf[64];
  const long long d = total / 86400, h = total / 3600 % 24, m = total / 60 % 60, s = total % 60;
  if (d > 0) {
    std::snprintf(buf, sizeof buf, "%lldd %02lld:%02lld:%02lld", d, h, m, s);
  } else {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m, s);
  }
  return buf;
}

// Seconds since 2000-01-01 as a date-time (days since 1899-12-30).
double SecondsToDateTime(double seconds) { return 36526.0 + seconds / 86400.0; }

void PrintInfoTable(const TRun& run, const TChannelList& job) {
  const std::string hNo = "#", hModule = LoadText(rsModule), hSensor = LoadText(rsSensor), hUnit = LoadText(rsUnit),
                    hValues = LoadText(rsValues);
  size_t wNo = DisplayWidth(hNo), wModule = DisplayWidth(hModule), wSensor = DisplayWidth(hSensor),
         wUnit = DisplayWidth(hUnit);
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    wNo = std::max(wNo, std::to_string(i + 1).size());
    wModule = std::max(wModule, DisplayWidth(c.sModul));
    wSensor = std::max(wSensor, DisplayWidth(c.sName));
    wUnit = std::max(wUnit, DisplayWidth(c.sUnit));
  }
  std::cout << Pad(hNo, wNo) << "  " << Pad(hModule, wModule) << "  " << Pad(hSensor, wSensor) << "  "
            << Pad(hUnit, wUnit) << "  " << hValues << '\n';
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    std::cout << Pad(std::to_string(i + 1), wNo) << "  " << Pad(c.sModul, wModule) << "  " << Pad(c.sName, wSensor)
              << "  " << Pad(c.sUnit, wUnit) << "  " << c.Amount << '\n';
  }
  std::cout << '\n';
  std::cout << LoadText(rsStartTime) << ": " << (run.stats.bStartTimeSeen ? DateTimeToText(0, job.StartTime) : "-")
            << '\n';
  if (run.stats.bRowSeen) {
    std::cout << "First row: " << DateTimeToText(0, SecondsToDateTime(job.FirstTime)) << '\n';
    std::cout << "Last row:  " << DateTimeToText(0, SecondsToDateTime(job.LastTime)) << '\n';
    std::cout << "Duration:  " << DurationText(job.LastTime - job.FirstTime) << '\n';
  }
  std::cout << hValues << ": " << run.stats.Values << '\n';
}

nlohmann::json InfoJson(const TRun& run, const TChannelList& job) {
  using nlohmann::json;
  json channels = json::array();
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    channels.push_back({{"index", i + 1}, {"module", c.sModul}, {"sensor", c.sName}, {"unit", c.sUnit}, {"values", c.Amount}});
  }
  const bool bStart = run.code == rcScanDone && run.stats.bStartTimeSeen;
  const bool bRows = run.code == rcScanDone && run.stats.bRowSeen;
  return {
      {"result", run.code},
      {"input", job.sInpFile},
      {"start_time", bStart ? json(DateTimeToText(0, job.StartTime)) : json(nullptr)},
      {"start_time_value", bStart ? json(job.StartTime) : json(nullptr)},
      {"first_time_s", bRows ? json(job.FirstTime) : json(nullptr)},
      {"last_time_s", bRows ? json(job.LastTime) : json(nullptr)},
      {"values", run.stats.Values},
      {"blocks", run.stats.BlocksRead},
      {"channels", channels},
  };
}

// The JSON dump with invalid UTF-8 replaced rather than thrown on.
std::string Dump(const nlohmann::json& j) { return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace); }

int DoInfo(const TOptions& options) {
  TChannelList& job = JobRecord();
  job.Clear();
  job.sInpFile = options.sInput;
  const TRun run = RunWorker(TSplitMode::smRead, options);
  if (options.bJson) {
    std::cout << Dump(InfoJson(run, job)) << '\n';
  } else if (run.code == rcScanDone) {
    PrintInfoTable(run, job);
  }
  return ExitStatusOf(run.code);
}

int DoSplit(const TOptions& options) {
  TChannelList& job = JobRecord();
  job.Clear();
  job.sInpFile = options.sInput;
  TSplitMode mode = TSplitMode::smAutoSplit;
  if (!options.sChannels.empty()) {
    const TRun scan = RunWorker(TSplitMode::smRead, options, true);
    const bool bListed = scan.code == rcScanDone || (scan.code == rcStopped && scan.bStoppedAtData && !gStopRequested);
    if (!bListed) return ExitStatusOf(scan.code);
    std::string sError;
    const auto chosen = ParseChannelSpec(options.sChannels, job.Count(), sError);
    if (!chosen) {
      std::cerr << kProgram << ": " << sError << '\n';
      return exUsage;
    }
    for (int i : *chosen) job.GetItem(i).bActive = true;
    mode = TSplitMode::smSplit;
  }
  job.sOutFile = options.sOutput;
  job.MaxFileAmount = options.limit.value_or(200000);
  const TRun run = RunWorker(mode, options);
  if (options.bJson) {
    const nlohmann::json j = {
        {"result", run.code},
        {"input", job.sInpFile},
        {"output", job.sOutFile},
        {"limit", job.MaxFileAmount},
        {"values_written", run.stats.Values},
        {"blocks", run.stats.BlocksRead},
        {"files", run.stats.OutFiles},
    };
    std::cout << Dump(j) << '\n';
  }
  return ExitStatusOf(run.code);
}

std::string VersionText() {
  return std::string(kProgram) + " " + std::to_string(QEL_VERSION_MAJOR) + "." + std::to_string(QEL_VERSION_MINOR) +
         "." + std::to_string(QEL_VERSION_RELEASE);
}

}  // namespace

int RunConsole(int argc, char** argv) {
  TOptions options;
  CLI::App app{"Lists the channels of a QEL record file and splits it into files with the chosen channels.",
               kProgram};
  app.set_version_flag("--version", VersionText());
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 completed, 1 not a record file or an error, 2 usage error, 3 input and output are the same "
      "file, 4 the input cannot be opened, 5 an output file cannot be created, 130 stopped.\n"
      "Settings (language, date notation) are read from " +
      RegistryFilePath() + " (QEL_REGISTRY_FILE overrides).");
  CLI::App* info = app.add_subcommand("info", "Scan a record file and list its channels.");
  info->add_option("INPUT", options.sInput, "Record file (.qel)")->required();
  info->add_flag("--json", options.bJson, "Print one JSON object on stdout");
  info->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");
  CLI::App* split = app.add_subcommand("split", "Write the chosen channels into new record files.");
  split->add_option("INPUT", options.sInput, "Record file (.qel)")->required();
  split->add_option("OUTPUT", options.sOutput, "First output file; continuations are named OUTPUT_E001.qel, ...")
      ->required();
  split->add_option("--limit", options.limit, "Rows per output file (at least 100000; default 200000)");
  split->add_option("--channels", options.sChannels, "Channels to keep, numbered as info lists them: 1,3,5-8");
  split->add_flag("--json", options.bJson, "Print one JSON object on stdout");
  split->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);  // help on stdout, 0
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n" << "Run '" << kProgram << " --help' for usage.\n";
    return exUsage;
  }

  InitSettingsAndLanguage("qel_splitter.exe");
  CreateJobRecord();
  const int status = info->parsed() ? DoInfo(options) : DoSplit(options);
  TSplitterThread::WaitForAll();
  FreeJobRecord();
  return status;
}

}  // namespace qel

#include "app/console/ConsoleBatch.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "app/console/ConsoleApp.h"
#include "app/console/JsonName.h"
#include "engine/OutputSeries.h"
#include "engine/PassReport.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "settings/OwnText.h"
#include "util/FileUtils.h"
#include "util/TextEscape.h"
#include "util/TextFold.h"

namespace qel {
namespace {

// One input's child process and what it printed.
struct TChild {
  size_t item = 0;
  long pid = -1;
  os::TFileHandle outFd = os::kNoFile;  // its stdout (the JSON object)
  os::TFileHandle errFd = os::kNoFile;  // its stderr (status and error lines)
  std::string sOut, sErr;
  int status = -1;  // exit status once it has ended
};

// Starts this program again on argv with "--batch-item item --batch-parent
// PID" right after the verb (where no "--" can have ended the options yet),
// its stdout and stderr into pipes. Throws std::system_error when it cannot.
TChild Spawn(int argc, char** argv, size_t item) {
  std::vector<std::string> args(argv, argv + argc);
  auto verb =
      std::find_if(args.begin() + 1, args.end(), [](const std::string& a) { return a == "split" || a == "export"; });
  if (verb != args.end()) ++verb;
  args.insert(verb, {"--batch-item", std::to_string(item), "--batch-parent", std::to_string(os::ProcessId())});
  const os::TChildProcess started = os::StartProgramAgain(args);
  TChild child;
  child.item = item;
  child.pid = started.id;
  child.outFd = started.out;
  child.errFd = started.err;
  return child;
}

// SeriesCanMeet, or without letter case where the output folder tells names
// apart so (bIgnoreCase).
bool CanMeet(const std::string& sA, bool bSeriesA, const std::string& sB, bool bSeriesB, bool bIgnoreCase) {
  return bIgnoreCase ? SeriesCanMeetIgnoringCase(sA, bSeriesA, sB, bSeriesB)
                     : SeriesCanMeet(sA, bSeriesA, sB, bSeriesB);
}

// A name that the output series of sA and sB (as BatchOutput gives them)
// would both write: one of the two first names, else the first continuation.
std::string SharedName(const std::string& sA, bool bSeriesA, const std::string& sB, bool bSeriesB, bool bIgnoreCase) {
  if (CanMeet(sA, bSeriesA, sB, false, bIgnoreCase)) return sB;
  if (CanMeet(sA, false, sB, bSeriesB, bIgnoreCase)) return sA;
  return ContinuationName(sA, 1);
}

// Whether the output series that starts with sOutput can write the input
// sInput: the same file, or a name of the series in the input's own folder
// (folders compared as the same folder, whatever path leads there).
bool SeriesHoldsInput(const std::string& sOutput, bool bSeries, const std::string& sInput, bool bIgnoreCase) {
  if (IsSameFile(sInput, sOutput)) return true;
  std::error_code ec;
  const std::filesystem::path inFolder = FsPath(sInput).parent_path();
  const std::filesystem::path outFolder = FsPath(sOutput).parent_path();
  if (!std::filesystem::equivalent(inFolder.empty() ? "." : inFolder, outFolder.empty() ? "." : outFolder, ec)) {
    return false;
  }
  return CanMeet(GetFileName(sOutput), bSeries, GetFileName(sInput), false, bIgnoreCase);
}

// Before anything is written: no two output series that can meet, and no
// input that a series can write, under its own name or under a name in the
// output folder that leads to it (a link). Returns the exit status.
int CheckOutputs(const TConsoleOptions& options) {
  const bool bSeries = options.verb == TConsoleOptions::TVerb::Split;
  // On a volume that ignores letter case, "abc.qel" and "ABC.QEL" are one file.
  const bool bIgnoreCase = os::FolderIgnoresCase(options.sOutDir);
  const std::vector<std::string>& inputs = options.inputs;
  std::vector<std::string> outputs;
  for (const std::string& in : inputs) outputs.push_back(BatchOutput(options, in));
  const auto refuseInput = [&](const std::string& sName, size_t input, size_t owner) {
    std::cerr << ToolLine(kConsoleProgram, sName, FormatOwnText(otInputInOutputs, {inputs[input], inputs[owner]}))
              << '\n';
    return exSameFile;
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t k = 0; k < inputs.size(); ++k) {
      if (SeriesHoldsInput(outputs[i], bSeries, inputs[k], bIgnoreCase)) return refuseInput(outputs[i], k, i);
    }
  }
  // Names already in the output folder that are links (or hard links) to an input.
  std::error_code ec;
  const auto key = [bIgnoreCase](const std::string& s) { return bIgnoreCase ? FoldedText(s) : s; };
  std::map<std::string, size_t> byName, byStem;  // an output's file name and stem (as key gives them) -> its input
  for (size_t i = 0; i < outputs.size(); ++i) {
    byName.emplace(key(GetFileName(outputs[i])), i);
    if (bSeries) byStem.emplace(key(ChangeExt(GetFileName(outputs[i]), "")), i);
  }
  const std::string mark = key("_E");
  for (std::filesystem::directory_iterator it(FsPath(options.sOutDir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = FsName(it->path().filename());
    auto owner = byName.find(key(name));
    if (owner == byName.end() && bSeries) {
      const std::string keyed = key(name);
      const size_t at = keyed.rfind(mark);
      const auto stem = at == std::string::npos ? byStem.end() : byStem.find(keyed.substr(0, at));
      if (stem != byStem.end() && CanMeet(GetFileName(outputs[stem->second]), true, name, false, bIgnoreCase)) {
        owner = stem;
      }
    }
    if (owner == byName.end() || owner == byStem.end()) continue;
    for (size_t k = 0; k < inputs.size(); ++k) {
      if (IsSameFile(it->path().string(), inputs[k])) return refuseInput(it->path().string(), k, owner->second);
    }
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t k = i + 1; k < outputs.size(); ++k) {
      if (!CanMeet(outputs[i], bSeries, outputs[k], bSeries, bIgnoreCase)) continue;
      std::cerr << ToolLine(kConsoleProgram, "",
                            FormatOwnText(otOutputsMeet,
                                          {inputs[i], inputs[k],
                                           SharedName(outputs[i], bSeries, outputs[k], bSeries, bIgnoreCase)}))
                << '\n'
                << FormatOwnText(otRunHelp, {kConsoleProgram}) << "\n";
      return exUsage;
    }
  }
  return exOk;
}

void PrintFinished(const TConsoleOptions& options, const TChild& child) {
  const std::string& in = options.inputs[child.item];
  bool bSaid = false;
  size_t at = 0;
  while (at < child.sErr.size()) {
    size_t end = child.sErr.find('\n', at);
    if (end == std::string::npos) end = child.sErr.size();
    std::string line = child.sErr.substr(at, end - at);
    if (const size_t cr = line.rfind('\r'); cr != std::string::npos) line.erase(0, cr + 1);  // a progress line
    // The child escaped its lines already; escaping again changes nothing.
    // Its own cause and warning lines name their file ("qel-split: file: ..."):
    // as they are; its status texts with the input before them.
    const bool bNamed = line.rfind(std::string(kConsoleProgram) + ": ", 0) == 0;
    if (!line.empty()) std::cerr << (bNamed ? EscapeControls(line) : ToolLine("", in, line)) << '\n';
    bSaid = bSaid || !line.empty();
    at = end + 1;
  }
  if (!bSaid && child.status != exOk) {
    std::cerr << ToolLine("", in, "exit status " + std::to_string(child.status)) << '\n';
  }
}

// A child's JSON object with its "exit_status", indented as an element of the
// batch's array. The child's text is taken as it is, so that file names keep
// the exact bytes (JsonName.h); a child that printed no whole object (it
// crashed) gets one of its input and status.
std::string ChildObject(const TConsoleOptions& options, const TChild& child) {
  const auto trimEnd = [](std::string& t) {
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  };
  std::string text = child.sOut;
  trimEnd(text);
  // The parser holds no lone surrogate; one of the same length stands in to check the form.
  std::string check = text;
  for (size_t at = check.find("\\udc"); at != std::string::npos; at = check.find("\\udc", at))
    check.replace(at, 4, "\\u00");
  const bool bObject = !text.empty() && text.front() == '{' && text.back() == '}' && nlohmann::json::accept(check);
  if (!bObject) {
    TJsonNames names;
    const nlohmann::json one = {{"input", names.Name(options.inputs[child.item])},
                                {"result", nullptr},
                                {"exit_status", child.status}};
    text = names.Dump(one);
  } else {
    text.pop_back();  // the closing brace
    trimEnd(text);
    text += ",\n  \"exit_status\": " + std::to_string(child.status) + "\n}";
  }
  std::string indented = "  ";
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += "  ";  // a JSON text holds no line break inside a string
  }
  return indented;
}

}  // namespace

std::string BatchOutput(const TConsoleOptions& options, const std::string& sInput) {
  const std::string name = GetFileName(sInput);
  const std::string file = options.verb == TConsoleOptions::TVerb::Export ? ChangeExt(name, ".csv") : name;
  return FsName(FsPath(options.sOutDir) / FsPath(file));
}

int RunBatch(const TConsoleOptions& options, int argc, char** argv) {
  if (const int status = CheckOutputs(options); status != exOk) return status;
  std::error_code ec;
  std::filesystem::create_directories(FsPath(options.sOutDir), ec);
  if (ec) {
    std::cerr << ToolLine(kConsoleProgram, options.sOutDir, ec.message()) << '\n';
    return exOutputFailed;
  }
  const size_t jobs =
      options.jobs > 0 ? static_cast<size_t>(options.jobs) : std::max(1u, std::thread::hardware_concurrency());
  const bool bProgress = os::IsTerminal(os::TStdStream::Err);
  std::vector<TChild> running;
  std::vector<TChild> finished(options.inputs.size());
  size_t next = 0, done = 0;
  bool bStopSent = false;

  while (done < options.inputs.size()) {
    while (running.size() < jobs && next < options.inputs.size() && !gStopRequested.load()) {
      try {
        running.push_back(Spawn(argc, argv, next));
      } catch (const std::system_error& e) {
        std::cerr << ToolLine(kConsoleProgram, options.inputs[next], e.what()) << '\n';
        finished[next].item = next;
        finished[next].status = exFailed;
        ++done;
      }
      ++next;
    }
    if (gStopRequested.load() && next < options.inputs.size()) {  // files not started count as stopped
      for (; next < options.inputs.size(); ++next, ++done)
        finished[next] = TChild{next, -1, os::kNoFile, os::kNoFile, "", "", exStopped};
    }
    if (gStopRequested.load() && !bStopSent) {  // a stop as a single run takes it
      for (const TChild& child : running) os::InterruptChild(child.pid);
      bStopSent = true;
    }
    if (running.empty()) continue;

    std::vector<os::TFileHandle> pipes;
    for (const TChild& child : running) {
      if (child.outFd != os::kNoFile) pipes.push_back(child.outFd);
      if (child.errFd != os::kNoFile) pipes.push_back(child.errFd);
    }
    os::WaitForPipes(pipes, 200);
    for (auto it = running.begin(); it != running.end();) {
      bool bOpen = os::DrainPipe(it->outFd, it->sOut);
      bOpen = os::DrainPipe(it->errFd, it->sErr) || bOpen;
      // Both pipes at their end: the child has ended or is about to.
      if (bOpen || !os::WaitForChild(it->pid, it->status)) {
        ++it;
        continue;
      }
      if (bProgress) std::cerr << "\r\033[K";
      PrintFinished(options, *it);
      finished[it->item] = std::move(*it);
      it = running.erase(it);
      ++done;
    }
    if (bProgress) {
      std::cerr << '\r' << FormatOwnText(otFilesDone, {std::to_string(done), std::to_string(options.inputs.size())})
                << "\033[K" << std::flush;
    }
  }
  if (bProgress) std::cerr << "\r\033[K";

  if (options.bJson) {
    std::string all = "[";
    for (const TChild& child : finished) {
      all += all.size() > 1 ? ",\n" : "\n";
      all += ChildObject(options, child);
    }
    PrintLine(all + (all.size() > 1 ? "\n]" : "]"));
  }
  for (const TChild& child : finished) {
    if (child.status != exOk) return child.status;
  }
  return exOk;
}

}  // namespace qel

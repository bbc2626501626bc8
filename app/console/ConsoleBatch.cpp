#include "app/console/ConsoleBatch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/console/ConsoleApp.h"
#include "engine/OutputSeries.h"
#include "engine/PassReport.h"
#include "settings/OwnText.h"
#include "util/FileUtils.h"

extern char** environ;

namespace qel {
namespace {

// One input's child process and what it printed.
struct TChild {
  size_t item = 0;
  pid_t pid = -1;
  int outFd = -1;  // its stdout (the JSON object)
  int errFd = -1;  // its stderr (status and error lines)
  std::string sOut, sErr;
  int status = -1;  // exit status once it has ended
};

// Reads what is there without blocking; false at the end of the pipe.
bool Drain(int& fd, std::string& into) {
  if (fd < 0) return false;
  char buf[4096];
  const ssize_t got = ::read(fd, buf, sizeof buf);
  if (got > 0) {
    into.append(buf, static_cast<size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  ::close(fd);
  fd = -1;
  return false;
}

// Starts this program again on argv plus "--batch-item item", its stdout and
// stderr into pipes. Throws std::system_error when it cannot.
TChild Spawn(int argc, char** argv, size_t item) {
  std::vector<std::string> args(argv, argv + argc);
  args.push_back("--batch-item");
  args.push_back(std::to_string(item));
  std::vector<char*> childArgv;
  for (std::string& a : args) childArgv.push_back(a.data());
  childArgv.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]), ::close(out[1]);
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  TChild child;
  child.item = item;
  const int rc = posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, childArgv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]), ::close(err[0]);
    throw std::system_error(rc, std::generic_category(), "cannot start a child process");
  }
  // Our ends only: the parent polls them, the child writes as usual.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  child.outFd = out[0];
  child.errFd = err[0];
  return child;
}

// Before anything is written: every output distinct and none an input.
int CheckOutputs(const TConsoleOptions& options) {
  std::map<std::string, std::string> owner;  // output -> its input
  for (const std::string& in : options.inputs) {
    const std::string out = BatchOutput(options, in);
    for (const std::string& other : options.inputs) {
      if (IsSameFile(other, out)) {
        std::cerr << ToolLine(kConsoleProgram, out, "would overwrite the input " + other) << '\n';
        return exSameFile;
      }
    }
    const std::string key = std::filesystem::absolute(out).lexically_normal().string();
    if (const auto [at, bNew] = owner.emplace(key, in); !bNew) {
      std::cerr << ToolLine(kConsoleProgram, out, "the output of both " + at->second + " and " + in) << '\n';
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
    if (!line.empty()) std::cerr << ToolLine("", in, line) << '\n';
    bSaid = bSaid || !line.empty();
    at = end + 1;
  }
  if (!bSaid && child.status != exOk) {
    std::cerr << ToolLine("", in, "exit status " + std::to_string(child.status)) << '\n';
  }
}

}  // namespace

std::string BatchOutput(const TConsoleOptions& options, const std::string& sInput) {
  const std::string name = GetFileName(sInput);
  const std::string file = options.verb == TConsoleOptions::TVerb::Export ? ChangeExt(name, ".csv") : name;
  return (std::filesystem::path(options.sOutDir) / file).string();
}

int RunBatch(const TConsoleOptions& options, int argc, char** argv) {
  if (const int status = CheckOutputs(options); status != exOk) return status;
  std::error_code ec;
  std::filesystem::create_directories(options.sOutDir, ec);
  if (ec) {
    std::cerr << ToolLine(kConsoleProgram, options.sOutDir, ec.message()) << '\n';
    return exOutputFailed;
  }
  const size_t jobs = options.jobs > 0 ? static_cast<size_t>(options.jobs)
                                       : std::max(1u, std::thread::hardware_concurrency());
  const bool bProgress = ::isatty(STDERR_FILENO) != 0;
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
      for (; next < options.inputs.size(); ++next, ++done) finished[next] = TChild{next, -1, -1, -1, "", "", exStopped};
    }
    if (gStopRequested.load() && !bStopSent) {  // a stop as a single run takes it
      for (const TChild& child : running) ::kill(child.pid, SIGINT);
      bStopSent = true;
    }
    if (running.empty()) continue;

    std::vector<pollfd> fds;
    for (const TChild& child : running) {
      if (child.outFd >= 0) fds.push_back({child.outFd, POLLIN, 0});
      if (child.errFd >= 0) fds.push_back({child.errFd, POLLIN, 0});
    }
    if (!fds.empty()) ::poll(fds.data(), fds.size(), 200);
    for (auto it = running.begin(); it != running.end();) {
      bool bOpen = Drain(it->outFd, it->sOut);
      bOpen = Drain(it->errFd, it->sErr) || bOpen;
      int wstatus = 0;
      if (bOpen || ::waitpid(it->pid, &wstatus, bOpen ? WNOHANG : 0) <= 0) {
        ++it;
        continue;
      }
      it->status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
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
    nlohmann::json all = nlohmann::json::array();
    for (const TChild& child : finished) {
      nlohmann::json one = nlohmann::json::parse(child.sOut, nullptr, false);
      if (!one.is_object()) one = {{"input", options.inputs[child.item]}, {"result", nullptr}};
      one["exit_status"] = child.status;
      all.push_back(std::move(one));
    }
    std::cout << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  for (const TChild& child : finished) {
    if (child.status != exOk) return child.status;
  }
  return exOk;
}

}  // namespace qel

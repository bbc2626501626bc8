/*
 * Starts the running program's file as a child and follows it through two pipes. StartProgramAgain
 * hands back the pid and the read ends; WaitForPipes tells when DrainPipe is worth calling, and
 * DrainPipe closes a read end once its data has ended. WaitForChild reaps the pid, after which
 * InterruptChild must not be given it.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Process.h"

extern char** environ;

namespace qel::os {

TChildProcess StartProgramAgain(const std::vector<std::string>& args) {
  std::vector<std::string> own = args;
  std::vector<char*> argv;
  for (std::string& a : own) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    // The closes below may change errno.
    const int e = errno;
    ::close(out[0]), ::close(out[1]);
    throw std::system_error(e, std::generic_category(), "pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec, so the child keeps these two copies while the original pipe ends
  // close at its start.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]), ::close(err[0]);
    throw std::system_error(rc, std::generic_category(), "cannot start a child process");
  }
  // Our ends only: the batch polls them, the child writes as usual.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  return {static_cast<long>(pid), out[0], err[0]};
}

bool DrainPipe(TFileHandle& pipe, std::string& into) {
  if (pipe == kNoFile) return false;
  char buf[4096];
  const ssize_t got = ::read(static_cast<int>(pipe), buf, sizeof buf);
  if (got > 0) {
    into.append(buf, static_cast<size_t>(got));
    return true;
  }
  // An empty pipe is still open, so true does not mean that bytes came.
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  ::close(static_cast<int>(pipe));
  pipe = kNoFile;
  return false;
}

void WaitForPipes(const std::vector<TFileHandle>& pipes, int ms) {
  std::vector<pollfd> fds;
  for (const TFileHandle pipe : pipes) fds.push_back({static_cast<int>(pipe), POLLIN, 0});
  // poll skips negative descriptors, so a list of nothing but kNoFile waits the full ms; an empty
  // list returns at once.
  if (!fds.empty()) ::poll(fds.data(), fds.size(), ms);
}

void InterruptChild(long id) { ::kill(static_cast<pid_t>(id), SIGINT); }

bool WaitForChild(long id, int& status) {
  int wstatus = 0;
  if (::waitpid(static_cast<pid_t>(id), &wstatus, 0) <= 0) return false;
  // Exit code 3 gives 3; an end by SIGTERM (15) gives 143.
  status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return true;
}

}  // namespace qel::os

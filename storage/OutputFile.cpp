#include "storage/OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage/Errors.h"
#include "storage/SysError.h"

namespace qel {
namespace {

// Longest file name part kept in a hidden name: room for ".", "." and the suffix
// within NAME_MAX (255 on every file system here).
constexpr size_t kMaxKeptName = 255 - 8;
constexpr int kAttempts = 100;

bool IsDeviceLike(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Never expected; the O_EXCL retry keeps even a poor suffix safe.
    static unsigned counter = 0;
    const unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(v >> (i * 5));
  }
  std::string s;
  for (const unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

}  // namespace

std::string TemporaryNameFor(const std::string& sName, const std::string& sSuffix) {
  const size_t slash = sName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : sName.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? sName : sName.substr(slash + 1);
  if (file.size() > kMaxKeptName) file.resize(kMaxKeptName);
  return folder + "." + file + "." + sSuffix;
}

namespace {

bool UnderProcessDescriptors(const std::string& sPath) {
  return sPath.rfind("/proc/", 0) == 0 || sPath.rfind("/dev/fd/", 0) == 0;
}

// How a name is written: 'd' refused (a folder), 'w' written directly (a
// device, a pipe, a socket, or a given name that leads to a descriptor of
// this process, /dev/stdout), 'f' under a hidden name moved to `place`.
struct TWay {
  char kind = 'f';
  std::string place;
  bool bDescriptor = false;  // 'w' by way of /proc or /dev/fd
};

TWay WayFor(const std::string& sName, TNameOrigin origin) {
  TWay way{'f', sName};
  if (origin == TNameOrigin::Given && UnderProcessDescriptors(sName)) return {'w', sName, true};
  struct stat at {};
  if (::lstat(sName.c_str(), &at) != 0) return way;  // a new file
  if (S_ISLNK(at.st_mode)) {
    if (origin == TNameOrigin::Derived) return way;  // replaced, never followed
    // A link the user named is written through: the new file takes the
    // place of the file it leads to, and the link stays. Followed a step at
    // a time, so that a way through /proc or /dev/fd (a descriptor of this
    // process: /dev/stdout) is seen and written directly, as a shell's
    // redirection would be.
    std::string path = sName;
    for (int step = 0; step < 40; ++step) {
      char target[4096];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n < 0) break;
      target[n] = '\0';
      std::string next = target;
      if (next.empty() || next[0] != '/') {
        const size_t slash = path.rfind('/');
        next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
      }
      if (UnderProcessDescriptors(next)) return {'w', sName, true};
      path = next;
      if (::lstat(path.c_str(), &at) != 0) return {'f', path};  // a link to a file yet to be
      if (!S_ISLNK(at.st_mode)) break;
    }
    way.place = path;
  }
  if (S_ISDIR(at.st_mode)) return {'d', sName};
  if (IsDeviceLike(at.st_mode)) return {'w', sName};
  return way;
}

}  // namespace

bool WrittenDirectly(const std::string& sName, TNameOrigin origin) { return WayFor(sName, origin).kind == 'w'; }

TOutputFile::TOutputFile(const std::string& sName, TNameOrigin origin) : FName(sName) {
  const TWay way = WayFor(sName, origin);
  if (way.kind == 'd') throw SysFailure<EFCreateError>("Cannot create file", sName, EISDIR);
  if (way.kind == 'w') {
    // A descriptor of this process (/dev/stdout) is added to, as the shell
    // opened it (">>" keeps what the file held); a device is opened as ever.
    const int mode = way.bDescriptor ? O_APPEND : O_TRUNC;
    FFd = ::open(sName.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC | O_NOCTTY, 0666);
    if (FFd < 0) throw SysFailure<EFCreateError>("Cannot create file", sName, errno);
    return;
  }
  FPlace = way.place;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    FTemporary = TemporaryNameFor(FPlace, RandomSuffix());
    FFd = ::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (FFd >= 0) return;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  FTemporary.clear();
  throw SysFailure<EFCreateError>("Cannot create file", sName, err);
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Commit() {
  if (FCommitted) return;
  if (FFd < 0) throw EWriteError("Cannot write file \"" + FName + "\": it was discarded", FName, "discarded");
  const int fd = FFd;
  FFd = -1;
  int err = 0;
  const char* what = "Cannot close file";
  if (kSyncBeforeMove && !FTemporary.empty() && ::fsync(fd) != 0) {
    err = errno;
    what = "Cannot write file";
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && !FTemporary.empty() && ::rename(FTemporary.c_str(), FPlace.c_str()) != 0) {
    err = errno;
    what = "Cannot move the finished file to its name";
  }
  if (err != 0) {
    if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
    FTemporary.clear();
    throw SysFailure<EWriteError>(what, FName, err);
  }
  FTemporary.clear();
  FCommitted = true;
}

void TOutputFile::Discard() noexcept {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FCommitted && !FTemporary.empty()) ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

}  // namespace qel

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

// What is at sName now, as far as it decides how to write it: 'd' a folder
// (or a given name's link to one), 'w' written directly, 0 else.
char KindAt(const std::string& sName, TNameOrigin origin) {
  struct stat at {};
  if (::lstat(sName.c_str(), &at) != 0) return 0;
  struct stat target = at;
  const bool bLink = S_ISLNK(at.st_mode);
  if (bLink && origin == TNameOrigin::Derived) return 0;  // replaced, never followed
  if (bLink && ::stat(sName.c_str(), &target) != 0) return 0;
  if (S_ISDIR(target.st_mode)) return 'd';
  return IsDeviceLike(target.st_mode) ? 'w' : 0;
}

}  // namespace

bool WrittenDirectly(const std::string& sName, TNameOrigin origin) { return KindAt(sName, origin) == 'w'; }

TOutputFile::TOutputFile(const std::string& sName, TNameOrigin origin) : FName(sName) {
  const char kind = KindAt(sName, origin);
  if (kind == 'd') throw SysFailure<EFCreateError>("Cannot create file", sName, EISDIR);
  if (kind == 'w') {
    FFd = ::open(sName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (FFd < 0) throw SysFailure<EFCreateError>("Cannot create file", sName, errno);
    return;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    FTemporary = TemporaryNameFor(sName, RandomSuffix());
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
  if (err == 0 && !FTemporary.empty() && ::rename(FTemporary.c_str(), FName.c_str()) != 0) {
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

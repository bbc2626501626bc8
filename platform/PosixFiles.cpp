#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Files.h"

namespace qel::os {
namespace {

int Fd(TFileHandle file) { return static_cast<int>(file); }

// The file's type by S_IFMT, which the kType* constants copy.
static_assert(kTypeFifo == S_IFIFO && kTypeCharDevice == S_IFCHR && kTypeFolder == S_IFDIR &&
              kTypeBlockDevice == S_IFBLK && kTypeRegular == S_IFREG && kTypeLink == S_IFLNK &&
              kTypeSocket == S_IFSOCK);

TFileInfo InfoFrom(const struct stat& st) {
  return {static_cast<uint32_t>(st.st_mode & S_IFMT), static_cast<uint64_t>(st.st_size),
          static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The descriptor in file, or the error (file kNoFile).
int Opened(int fd, TFileHandle& file) {
  file = fd >= 0 ? TFileHandle{fd} : kNoFile;
  return fd >= 0 ? 0 : errno;
}

}  // namespace

const int kErrIsFolder = EISDIR;
bool IsNotFound(int err) { return err == ENOENT; }
bool IsAlreadyThere(int err) { return err == EEXIST; }
std::string ErrorText(int err) { return std::strerror(err); }

int OpenForReading(const std::string& sName, TFileHandle& file, TFileInfo& info) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  if (const int err = Opened(::open(sName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY), file)) return err;
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) {
    const int err = errno;
    ::close(Fd(file));
    file = kNoFile;
    return err;
  }
  info = InfoFrom(st);
  if (S_ISREG(st.st_mode)) ::fcntl(Fd(file), F_SETFL, ::fcntl(Fd(file), F_GETFL) & ~O_NONBLOCK);
  return 0;
}

int OpenForWriting(const std::string& sName, bool bAppend, TFileHandle& file) {
  const int mode = bAppend ? O_APPEND : O_TRUNC;
  return Opened(::open(sName.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC | O_NOCTTY, 0666), file);
}

int CreateNewFile(const std::string& sName, TFileHandle& file) {
  return Opened(::open(sName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), file);
}

int CreateUniqueFile(std::string& sTemplate, TFileHandle& file) { return Opened(::mkstemp(sTemplate.data()), file); }

int CloseFile(TFileHandle file) { return ::close(Fd(file)) == 0 ? 0 : errno; }

int ReadFile(TFileHandle file, void* buffer, size_t n, size_t& got) {
  ssize_t k;
  do {
    k = ::read(Fd(file), buffer, n);
  } while (k < 0 && errno == EINTR);
  got = k > 0 ? static_cast<size_t>(k) : 0;
  return k < 0 ? errno : 0;
}

int WriteFile(TFileHandle file, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t put = ::write(Fd(file), p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int SyncFile(TFileHandle file) { return ::fsync(Fd(file)) == 0 ? 0 : errno; }

void SyncFolder(const std::string& sFolder) {
  const int fd = ::open(sFolder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

int InfoOf(TFileHandle file, TFileInfo& info) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return errno;
  info = InfoFrom(st);
  return 0;
}

int InfoOf(const std::string& sName, bool bFollowLinks, TFileInfo& info) {
  struct stat st {};
  if ((bFollowLinks ? ::stat(sName.c_str(), &st) : ::lstat(sName.c_str(), &st)) != 0) return errno;
  info = InfoFrom(st);
  return 0;
}

void CopyPermissions(TFileHandle file, const std::string& sModel) {
  struct stat st {};
  if (::stat(sModel.c_str(), &st) == 0) ::fchmod(Fd(file), st.st_mode & 07777);
}

bool IsSameFile(const std::string& sNameA, const std::string& sNameB) {
  TFileInfo a, b;
  if (InfoOf(sNameA, true, a) != 0 || InfoOf(sNameB, true, b) != 0) return false;
  return a.volume == b.volume && a.index == b.index;
}

namespace {

// sName with the case of its ASCII letters swapped; "" when it holds none.
std::string CaseSwapped(const std::string& sName) {
  std::string swapped = sName;
  bool bLetter = false;
  for (char& c : swapped) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A'), bLetter = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a'), bLetter = true;
    }
  }
  return bLetter ? swapped : std::string();
}

// Whether two names are one entry of a folder that ignores letter case: the
// same file they lead to, or (a link that leads nowhere) the same link.
bool SameEntry(const std::string& sNameA, const std::string& sNameB) {
  if (IsSameFile(sNameA, sNameB)) return true;
  TFileInfo a, b;
  if (InfoOf(sNameA, false, a) != 0 || InfoOf(sNameB, false, b) != 0) return false;
  return a.volume == b.volume && a.index == b.index;
}

}  // namespace

bool FolderIgnoresCase(const std::string& sFolder) {
  std::string folder = sFolder;
  for (;;) {
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
    if (folder == "." || folder == "/") return false;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash == 0 ? 1 : slash);
  }
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  std::string name;
  if (DIR* entries = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(entries)) {
      if (!CaseSwapped(e->d_name).empty()) {
        name = e->d_name;
        break;
      }
    }
    ::closedir(entries);
  }
  if (!name.empty()) return SameEntry(prefix + name, prefix + CaseSwapped(name));
  std::string probe = prefix + ".qel-case-XXXXXX";
  TFileHandle file = kNoFile;
  if (CreateUniqueFile(probe, file) != 0) return false;
  CloseFile(file);
  const std::string probeName = probe.substr(prefix.size());
  const bool bSame = SameEntry(probe, prefix + CaseSwapped(probeName));
  RemoveFile(probe);
  return bSame;
}

bool IsRunningProgram(const std::string& sName) {
  // /proc/self/exe is asked directly (not by the name it holds) so that this
  // holds even when the program's file was replaced or removed since.
  return IsSameFile(sName, "/proc/self/exe");
}

std::string ProgramFileName() {
  std::string name;
  return ReadLink("/proc/self/exe", name) == 0 ? name : std::string();
}

int MoveFile(const std::string& sFrom, const std::string& sTo) {
  return ::rename(sFrom.c_str(), sTo.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& sName) { return ::unlink(sName.c_str()) == 0 ? 0 : errno; }

bool HoldFile(TFileHandle file) {
  // flock, not fcntl's locks: those of a process end at any close of the
  // file by it, and a child started later does not inherit them either way.
  return ::flock(Fd(file), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool RemoveUnheldFile(const std::string& sName) {
  const int fd = ::open(sName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat held {};
  struct stat named {};
  // Held while the name is removed, and still the file of that name: a
  // writer that creates it and then holds it either finds it held here or
  // finds its name gone (storage/OutputFile.cpp tries another name then).
  // A file with a second name (a hard link) is someone's else: never ours.
  const bool bUnheld = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(sName.c_str(), &named) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  const bool bRemoved = bUnheld && ::unlink(sName.c_str()) == 0;
  ::close(fd);
  return bRemoved;
}

size_t MaxNameLength(const std::string& sFolder) {
  const long n = ::pathconf(sFolder.empty() ? "." : sFolder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : 255;
}

int ReadLink(const std::string& sName, std::string& target) {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink(sName.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<size_t>(n));
      return 0;
    }
    if (buf.size() >= (1u << 20)) return ENAMETOOLONG;
    buf.resize(buf.size() * 2);  // possibly cut off: again with more room
  }
}

std::string ResolvedName(const std::string& sName) {
  char* real = ::realpath(sName.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string s = real;
  std::free(real);
  return s;
}

int MakeFolder(const std::string& sFolder) { return ::mkdir(sFolder.c_str(), 0777) == 0 ? 0 : errno; }

void RandomBytes(uint8_t* bytes, size_t n) {
  if (::getrandom(bytes, n, 0) == static_cast<ssize_t>(n)) return;
  // Never expected; the callers' retry on a clash keeps even these safe.
  static unsigned counter = 0;
  const unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(v >> (i * 5));
}

std::string UserHomeFromSystem() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return "";
}

std::string DocumentsFolderFromSystem() { return std::string(); }

}  // namespace qel::os

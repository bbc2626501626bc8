#include "storage/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "storage/Errors.h"
#include "storage/SysError.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

// Longest file name part kept in a hidden name: room for ".", "." and the suffix
// within NAME_MAX (255 on every file system here).
constexpr size_t kMaxKeptName = 255 - 8;
constexpr int kAttempts = 100;
constexpr size_t kSuffixLength = 6;

bool IsDeviceLike(uint32_t type) {
  return type == os::kTypeCharDevice || type == os::kTypeBlockDevice || type == os::kTypeFifo ||
         type == os::kTypeSocket;
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t bytes[kSuffixLength];
  os::RandomBytes(bytes, sizeof bytes);  // a poor suffix is safe too: the creation retries on a clash
  std::string s;
  for (const unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

}  // namespace

namespace {

// "dir/out.qel" -> {"dir/", "out.qel"}, the name part cut to kMaxKeptName.
// The folder ends at the last delimiter: '/' here; on Windows '/' or what
// IsPathDelim names there ('\\', ':').
std::pair<std::string, std::string> FolderAndKeptName(const std::string& sName) {
  const auto delim = std::find_if(sName.rbegin(), sName.rend(), [](char c) { return c == '/' || IsPathDelim(c); });
  const size_t slash = delim == sName.rend() ? std::string::npos : static_cast<size_t>(sName.rend() - delim) - 1;
  std::string folder = slash == std::string::npos ? std::string() : sName.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? sName : sName.substr(slash + 1);
  if (file.size() > kMaxKeptName) file.resize(kMaxKeptName);
  return {std::move(folder), std::move(file)};
}

bool IsSuffixLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string TemporaryNameFor(const std::string& sName, const std::string& sSuffix) {
  const auto [folder, file] = FolderAndKeptName(sName);
  return folder + "." + file + "." + sSuffix;
}

bool IsTemporaryNameOf(const std::string& sEntry, const std::string& sName) {
  const std::string head = "." + FolderAndKeptName(sName).second + ".";
  return sEntry.size() == head.size() + kSuffixLength && sEntry.compare(0, head.size(), head) == 0 &&
         std::all_of(sEntry.begin() + static_cast<std::ptrdiff_t>(head.size()), sEntry.end(), IsSuffixLetter);
}

int RemoveLeftTemporaries(const std::string& sName) {
  const std::string folder = FolderAndKeptName(sName).first;
  std::vector<std::string> left;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(FsPath(folder.empty() ? std::string(".") : folder), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string entry = FsName(it->path().filename());
    if (IsTemporaryNameOf(entry, sName)) left.push_back(folder + entry);
  }
  int removed = 0;
  for (const std::string& path : left) removed += os::RemoveUnheldFile(path) ? 1 : 0;
  return removed;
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
  os::TFileInfo at;
  if (os::InfoOf(sName, false, at) != 0) return way;  // a new file
  if (at.type == os::kTypeLink) {
    if (origin == TNameOrigin::Derived) return way;  // replaced, never followed
    // A link the user named is written through: the new file takes the
    // place of the file it leads to, and the link stays. Followed a step at
    // a time, so that a way through /proc or /dev/fd (a descriptor of this
    // process: /dev/stdout) is seen and written directly, as a shell's
    // redirection would be.
    std::string path = sName;
    for (int step = 0; step < 40; ++step) {
      std::string next;
      if (os::ReadLink(path, next) != 0) break;
      if (next.empty() || next[0] != '/') {
        const size_t slash = path.rfind('/');
        next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
      }
      if (UnderProcessDescriptors(next)) return {'w', sName, true};
      path = next;
      if (os::InfoOf(path, false, at) != 0) return {'f', path};  // a link to a file yet to be
      if (at.type != os::kTypeLink) break;
    }
    way.place = path;
  }
  if (at.type == os::kTypeFolder) return {'d', sName};
  if (IsDeviceLike(at.type)) return {'w', sName};
  return way;
}

}  // namespace

bool WrittenDirectly(const std::string& sName, TNameOrigin origin) { return WayFor(sName, origin).kind == 'w'; }

TOutputFile::TOutputFile(const std::string& sName, TNameOrigin origin) : FName(sName) {
  const TWay way = WayFor(sName, origin);
  if (way.kind == 'd') throw SysFailure<EFCreateError>("Cannot create file", sName, os::kErrIsFolder);
  if (way.kind == 'w') {
    // A descriptor of this process (/dev/stdout) is added to, as the shell
    // opened it (">>" keeps what the file held); a device is opened as ever.
    if (const int err = os::OpenForWriting(sName, way.bDescriptor, FFile)) {
      throw SysFailure<EFCreateError>("Cannot create file", sName, err);
    }
    return;
  }
  FPlace = way.place;
  // What a killed writer of this name left (its hidden files, which nothing
  // holds any longer) goes first.
  RemoveLeftTemporaries(FPlace);
  int err = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    FTemporary = TemporaryNameFor(FPlace, RandomSuffix());
    err = os::CreateNewFile(FTemporary, FFile);
    if (err == 0) {
      if (HeldUnderItsName()) return;
      // Taken for a left one by another writer's clean-up in between (it
      // held the file first, and removes it): another name.
      os::CloseFile(FFile);
      FFile = os::kNoFile;
      continue;
    }
    if (!os::IsAlreadyThere(err)) break;
  }
  FTemporary.clear();
  throw SysFailure<EFCreateError>("Cannot create file", sName, err);
}

TOutputFile::~TOutputFile() { Discard(); }

bool TOutputFile::HeldUnderItsName() const {
  os::TFileInfo opened, named;
  return os::HoldFile(FFile) && os::InfoOf(FFile, opened) == 0 && os::InfoOf(FTemporary, false, named) == 0 &&
         opened.volume == named.volume && opened.index == named.index;
}

void TOutputFile::Commit() {
  if (FCommitted) return;
  if (FFile == os::kNoFile) {
    throw EWriteError("Cannot write file \"" + FName + "\": it was discarded", FName, "discarded");
  }
  const os::TFileHandle file = FFile;
  FFile = os::kNoFile;
  int err = 0;
  const char* what = "Cannot close file";
  if (kSyncBeforeMove && !FTemporary.empty()) {
    err = os::SyncFile(file);
    if (err != 0) what = "Cannot write file";
  }
  if (const int closeErr = os::CloseFile(file); closeErr != 0 && err == 0) err = closeErr;
  if (err == 0 && !FTemporary.empty()) {
    err = os::MoveFile(FTemporary, FPlace);
    if (err != 0) what = "Cannot move the finished file to its name";
  }
  if (err != 0) {
    if (!FTemporary.empty()) os::RemoveFile(FTemporary);
    FTemporary.clear();
    throw SysFailure<EWriteError>(what, FName, err);
  }
  FTemporary.clear();
  FCommitted = true;
}

void TOutputFile::Discard() noexcept {
  if (FFile != os::kNoFile) os::CloseFile(FFile);
  FFile = os::kNoFile;
  if (!FCommitted && !FTemporary.empty()) os::RemoveFile(FTemporary);
  FTemporary.clear();
}

}  // namespace qel

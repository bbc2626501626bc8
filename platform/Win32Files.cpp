// The Win32 side of Files.h. Names arrive as UTF-8 and go to the wide API as
// UTF-16; error numbers are the system's (GetLastError), their texts its own
// (FormatMessageW), in UTF-8. The identity of a file is its volume's serial
// number and its file index.
#include "platform/Win32.h"
// After windows.h, which they need.
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>
// windows.h names MoveFileW so; ours is os::MoveFile.
#undef MoveFile

#include <algorithm>
#include <string>

#include "platform/Files.h"

namespace qel::os {
namespace {

HANDLE H(TFileHandle file) { return reinterpret_cast<HANDLE>(file); }
TFileHandle F(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<TFileHandle>(handle);
}
int LastError() { return static_cast<int>(::GetLastError()); }

// Opens an existing name for questions only (no reading); a folder too.
// bFollowLinks false opens a symbolic link itself.
int OpenToAsk(const std::string& sName, bool bFollowLinks, HANDLE& handle) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (bFollowLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  handle =
      ::CreateFileW(Wide(sName).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  return handle == INVALID_HANDLE_VALUE ? LastError() : 0;
}

int Opened(HANDLE handle, TFileHandle& file) {
  file = F(handle);
  return file == kNoFile ? LastError() : 0;
}

}  // namespace

std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Utf8(const wchar_t* w, size_t len) {
  if (len == 0) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), s.data(), n, nullptr, nullptr);
  return s;
}

// ERROR_DIRECTORY_NOT_SUPPORTED, "An operation is not supported on a directory"
// (newer than these headers).
const int kErrIsFolder = 336;
bool IsNotFound(int err) { return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND; }
bool IsAlreadyThere(int err) { return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS; }

std::string ErrorText(int err) {
  wchar_t* text = nullptr;
  const DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = n > 0 ? Utf8(text, n) : "error " + std::to_string(err);
  // Older systems and wine have no text for it: the system's own words.
  if (n == 0 && err == kErrIsFolder) s = "An operation is not supported on a directory";
  if (text != nullptr) ::LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

int OpenForReading(const std::string& sName, TFileHandle& file, TFileInfo& info) {
  // Backup semantics: a folder opens too, and is told as one.
  const HANDLE handle =
      ::CreateFileW(Wide(sName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (const int err = Opened(handle, file)) return err;
  if (const int err = InfoOf(file, info)) {
    ::CloseHandle(handle);
    file = kNoFile;
    return err;
  }
  return 0;
}

int OpenForWriting(const std::string& sName, bool bAppend, TFileHandle& file) {
  const HANDLE handle = ::CreateFileW(Wide(sName).c_str(), bAppend ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, bAppend ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Opened(handle, file);
}

int CreateNewFile(const std::string& sName, TFileHandle& file) {
  // CREATE_NEW never follows a link at the name: it exists, so this fails.
  const HANDLE handle = ::CreateFileW(Wide(sName).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Opened(handle, file);
}

int CreateUniqueFile(std::string& sTemplate, TFileHandle& file) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  if (sTemplate.size() < 6) return ERROR_INVALID_PARAMETER;
  int err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t bytes[6];
    RandomBytes(bytes, sizeof bytes);
    for (size_t i = 0; i < 6; ++i) sTemplate[sTemplate.size() - 6 + i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    err = CreateNewFile(sTemplate, file);
    if (!IsAlreadyThere(err)) return err;
  }
  return err;
}

int CloseFile(TFileHandle file) { return ::CloseHandle(H(file)) ? 0 : LastError(); }

int ReadFile(TFileHandle file, void* buffer, size_t n, size_t& got) {
  DWORD k = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  got = 0;
  if (!::ReadFile(H(file), buffer, want, &k, nullptr)) {
    const int err = LastError();
    return err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF ? 0 : err;  // the end
  }
  got = k;
  return 0;
}

int WriteFile(TFileHandle file, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    if (!::WriteFile(H(file), p, want, &put, nullptr)) return LastError();
    if (put == 0) return ERROR_WRITE_FAULT;
    p += put;
    n -= put;
  }
  return 0;
}

int SyncFile(TFileHandle file) { return ::FlushFileBuffers(H(file)) ? 0 : LastError(); }

// A folder's entries reach the disk with the file moved into it (NTFS logs
// them); there is nothing to force.
void SyncFolder(const std::string&) {}

int InfoOf(TFileHandle file, TFileInfo& info) {
  info = TFileInfo{};
  switch (::GetFileType(H(file))) {
    case FILE_TYPE_CHAR: info.type = kTypeCharDevice; return 0;
    case FILE_TYPE_PIPE: info.type = kTypeFifo; return 0;
    case FILE_TYPE_DISK: break;
    default: {
      const int err = LastError();
      if (err != NO_ERROR) return err;
      info.type = kTypeCharDevice;  // FILE_TYPE_REMOTE, FILE_TYPE_UNKNOWN: not a file
      return 0;
    }
  }
  BY_HANDLE_FILE_INFORMATION by{};
  if (!::GetFileInformationByHandle(H(file), &by)) return LastError();
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool bLink = (by.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                     ::GetFileInformationByHandleEx(H(file), FileAttributeTagInfo, &tag, sizeof tag) &&
                     tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
  info.type = bLink ? kTypeLink : (by.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kTypeFolder : kTypeRegular;
  info.size = (static_cast<uint64_t>(by.nFileSizeHigh) << 32) | by.nFileSizeLow;
  info.volume = by.dwVolumeSerialNumber;
  info.index = (static_cast<uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  return 0;
}

int InfoOf(const std::string& sName, bool bFollowLinks, TFileInfo& info) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const int err = OpenToAsk(sName, bFollowLinks, handle)) return err;
  const int err = InfoOf(F(handle), info);
  ::CloseHandle(handle);
  return err;
}

// A new file takes the folder's inherited permissions, as every file there.
void CopyPermissions(TFileHandle, const std::string&) {}

bool IsSameFile(const std::string& sNameA, const std::string& sNameB) {
  TFileInfo a, b;
  if (InfoOf(sNameA, true, a) != 0 || InfoOf(sNameB, true, b) != 0) return false;
  return a.volume == b.volume && a.index == b.index;
}

// The system compares names without letter case (a folder made case-sensitive
// for Linux tools aside).
bool FolderIgnoresCase(const std::string&) { return true; }

bool IsRunningProgram(const std::string& sName) {
  const std::string program = ProgramFileName();
  return !program.empty() && IsSameFile(sName, program);
}

std::string ProgramFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return std::string();
    if (n < name.size()) return Utf8(name.data(), n);
    if (name.size() >= 32768) return std::string();
    name.resize(name.size() * 2);  // possibly cut off: again with more room
  }
}

int MoveFile(const std::string& sFrom, const std::string& sTo) {
  return ::MoveFileExW(Wide(sFrom).c_str(), Wide(sTo).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastError();
}

int RemoveFile(const std::string& sName) { return ::DeleteFileW(Wide(sName).c_str()) ? 0 : LastError(); }

// A file open here cannot be opened without sharing by anyone else: the
// open handle is the mark.
bool HoldFile(TFileHandle) { return true; }

bool RemoveUnheldFile(const std::string& sName) {
  // Without sharing: fails while any process has the file open. Marked for
  // removal at the close only when it is a plain file of that one name (no
  // link, no folder, no second name).
  const HANDLE handle = ::CreateFileW(Wide(sName).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  const bool bRemoved = ::GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks == 1 &&
                        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                        ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
  ::CloseHandle(handle);
  return bRemoved;
}

// The component length the volumes here allow (NTFS, exFAT, ReFS).
size_t MaxNameLength(const std::string&) { return 255; }

// What a link holds is not asked for here yet: a link at a given output
// name is then replaced rather than written through.
int ReadLink(const std::string&, std::string&) { return ERROR_NOT_A_REPARSE_POINT; }

std::string ResolvedName(const std::string& sName) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (OpenToAsk(sName, true, handle) != 0) return std::string();
  std::wstring w(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(handle, w.data(), static_cast<DWORD>(w.size()), FILE_NAME_NORMALIZED);
  if (n >= w.size()) {
    w.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(handle, w.data(), static_cast<DWORD>(w.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(handle);
  if (n == 0 || n >= w.size()) return std::string();
  w.resize(n);
  if (w.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    w = L"\\\\" + w.substr(8);
  } else if (w.rfind(L"\\\\?\\", 0) == 0) {
    w = w.substr(4);
  }
  return Utf8(w.data(), w.size());
}

int MakeFolder(const std::string& sFolder) {
  return ::CreateDirectoryW(Wide(sFolder).c_str(), nullptr) ? 0 : LastError();
}

void RandomBytes(uint8_t* bytes, size_t n) {
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return;
  // Never expected; the callers' retry on a clash keeps even these safe.
  static unsigned counter = 0;
  const unsigned v = static_cast<unsigned>(::GetCurrentProcessId()) * 2654435761u + ++counter * 40503u;
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(v >> (i * 5));
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) {
    folder = Utf8(path, std::wcslen(path));
  }
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::string UserHomeFromSystem() { return KnownFolder(FOLDERID_Profile); }

std::string DocumentsFolderFromSystem() { return KnownFolder(FOLDERID_Documents); }

}  // namespace qel::os

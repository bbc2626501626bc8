#include "util/FileUtils.h"

#include <stdexcept>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace qel {
namespace {

// Position of the last delimiter, or npos.
std::size_t LastDelimPos(std::string_view sPath) {
  for (std::size_t i = sPath.size(); i > 0; --i) {
    if (IsPathDelim(sPath[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// Position of the point that starts the extension, or npos when the last
// point is followed by a delimiter (or there is no point).
std::size_t ExtPos(std::string_view sPath) {
  const std::size_t dot = sPath.rfind('.');
  if (dot == std::string_view::npos) return dot;
  const std::size_t delim = LastDelimPos(sPath);
  if (delim != std::string_view::npos && delim > dot) return std::string_view::npos;
  return dot;
}

// A path with an embedded NUL cannot name anything in the file system.
bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

#ifdef _WIN32
std::filesystem::path ToFsPath(const std::string& sUtf8) {
  return std::filesystem::path(std::u8string(sUtf8.begin(), sUtf8.end()));
}

std::filesystem::file_type TypeOf(const std::string& sPath) {
  std::error_code ec;
  // status() follows links: a dangling link gives not_found.
  return std::filesystem::status(ToFsPath(sPath), ec).type();
}

bool MakeDir(const std::string& sDir) {
  std::error_code ec;
  std::filesystem::create_directory(ToFsPath(sDir), ec);
  return !ec && DirExist(sDir);
}
#else
bool MakeDir(const std::string& sDir) {
  if (HasNul(sDir)) return false;
  if (::mkdir(sDir.c_str(), 0777) == 0) return true;
  // Someone else may have created it in the meantime.
  return errno == EEXIST && DirExist(sDir);
}
#endif

}  // namespace

bool IsPathDelim(char c) {
#ifdef _WIN32
  return c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

bool FileExist(const std::string& sPath) {
  if (sPath.empty() || HasNul(sPath)) return false;
#ifdef _WIN32
  const auto type = TypeOf(sPath);
  return type != std::filesystem::file_type::none && type != std::filesystem::file_type::not_found &&
         type != std::filesystem::file_type::unknown && type != std::filesystem::file_type::directory;
#else
  struct stat st {};
  // stat() follows links, so a link counts by what it leads to.
  return ::stat(sPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
#endif
}

bool DirExist(const std::string& sPath) {
  if (sPath.empty() || HasNul(sPath)) return false;
#ifdef _WIN32
  return TypeOf(sPath) == std::filesystem::file_type::directory;
#else
  struct stat st {};
  return ::stat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

std::string AddPathDelim(std::string_view sPath) {
  std::string s(sPath);
  if (s.empty() || s.back() != kPathDelim) s += kPathDelim;
  return s;
}

std::string RemovePathDelim(std::string_view sPath) {
  if (!sPath.empty() && sPath.back() == kPathDelim) sPath.remove_suffix(1);
  return std::string(sPath);
}

std::string GetFileDir(std::string_view sPath) {
  const std::size_t delim = LastDelimPos(sPath);
  const std::string_view sDir = delim == std::string_view::npos ? std::string_view() : sPath.substr(0, delim + 1);
  return AddPathDelim(sDir);
}

std::string GetFileName(std::string_view sPath) {
  const std::size_t delim = LastDelimPos(sPath);
  return std::string(delim == std::string_view::npos ? sPath : sPath.substr(delim + 1));
}

std::string GetFileExt(std::string_view sPath) {
  const std::size_t dot = ExtPos(sPath);
  return dot == std::string_view::npos ? std::string() : std::string(sPath.substr(dot));
}

std::string GetFileExtNoDot(std::string_view sPath) {
  const std::string sExt = GetFileExt(sPath);
  return sExt.empty() ? sExt : sExt.substr(1);
}

std::string ChangeExt(std::string_view sPath, std::string_view sExt) {
  const std::size_t dot = ExtPos(sPath);
  std::string s(dot == std::string_view::npos ? sPath : sPath.substr(0, dot));
  s += sExt;
  return s;
}

bool ForceDir(const std::string& sPath) {
  if (sPath.empty()) throw std::invalid_argument("ForceDir: empty path");
  const std::string sDir = RemovePathDelim(sPath);
  if (sDir.size() < 3 || DirExist(sDir)) return true;
  const std::string sParent = GetFileDir(sDir);
  if (sParent == sDir) return true;
  return ForceDir(sParent) && MakeDir(sDir);
}

std::string GetExeName() {
#ifdef _WIN32
  std::wstring wName(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, wName.data(), static_cast<DWORD>(wName.size()));
    if (n == 0) return std::string();
    if (n < wName.size()) {
      wName.resize(n);
      break;
    }
    if (wName.size() >= 32768) return std::string();
    wName.resize(wName.size() * 2);
  }
  const int len =
      ::WideCharToMultiByte(CP_UTF8, 0, wName.data(), static_cast<int>(wName.size()), nullptr, 0, nullptr, nullptr);
  if (len <= 0) return std::string();
  std::string s(static_cast<std::size_t>(len), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wName.data(), static_cast<int>(wName.size()), s.data(), len, nullptr, nullptr);
  return s;
#else
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    if (buf.size() >= (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);  // possibly truncated: try a larger buffer
  }
#endif
}

}  // namespace qel

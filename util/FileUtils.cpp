#include "util/FileUtils.h"

#include <stdexcept>

#include "platform/Files.h"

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

bool MakeDir(const std::string& sDir) {
  if (HasNul(sDir)) return false;
  const int err = os::MakeFolder(sDir);
  // Someone else may have created it in the meantime.
  return err == 0 || (os::IsAlreadyThere(err) && DirExist(sDir));
}

}  // namespace

std::filesystem::path FsPath(const std::string& sName) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(sName.begin(), sName.end()));
#else
  return std::filesystem::path(sName);
#endif
}

std::string FsName(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
#else
  return path.string();
#endif
}

bool IsPathDelim(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

bool FileExist(const std::string& sPath) {
  if (sPath.empty() || HasNul(sPath)) return false;
  os::TFileInfo info;
  // Links followed: a link counts by what it leads to.
  return os::InfoOf(sPath, true, info) == 0 && info.type != os::kTypeFolder;
}

bool DirExist(const std::string& sPath) {
  if (sPath.empty() || HasNul(sPath)) return false;
  os::TFileInfo info;
  return os::InfoOf(sPath, true, info) == 0 && info.type == os::kTypeFolder;
}

namespace {

// A delimiter that separates folders: not a drive's ':'.
bool IsSlash(char c) { return c == kPathDelim || c == '/'; }

}  // namespace

std::string AddPathDelim(std::string_view sPath) {
  std::string s(sPath);
  if (s.empty() || !IsSlash(s.back())) s += kPathDelim;
  return s;
}

std::string RemovePathDelim(std::string_view sPath) {
  if (!sPath.empty() && IsSlash(sPath.back())) sPath.remove_suffix(1);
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

std::string FileNamesText(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + GetFileName(path);
  return names;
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

std::string GetExeName() { return os::ProgramFileName(); }

}  // namespace qel

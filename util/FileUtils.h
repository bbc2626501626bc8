// Path and file helpers shared by the family's programs.
//
// Paths are texts (UTF-8) in this platform's form. A delimiter is '/' on POSIX;
// a Windows build takes '\', '/' (which the system takes as '\') and ':'
// (drive), and adds '\'. The path helpers work on
// the text alone and never fail; FileExist, DirExist and ForceDir ask the
// file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

#ifdef _WIN32
inline constexpr char kPathDelim = '\\';
#else
inline constexpr char kPathDelim = '/';
#endif

// A name (UTF-8) as std::filesystem takes it, and back. On Windows through
// UTF-8, since a plain std::string is taken there in the ANSI code page;
// elsewhere the bytes as they are (a name need not be UTF-8 there).
std::filesystem::path FsPath(const std::string& sName);
std::string FsName(const std::filesystem::path& path);

// True for a delimiter character of this platform.
bool IsPathDelim(char c);

// A file (not a folder) exists; a link counts when it leads to a file.
bool FileExist(const std::string& sPath);
// A folder exists and can be opened; a link counts when it leads to one. "" is false.
bool DirExist(const std::string& sPath);

// Appends the delimiter when the last character is not one; "" gives the delimiter.
std::string AddPathDelim(std::string_view sPath);
// Drops a trailing delimiter (a slash, not ':').
std::string RemovePathDelim(std::string_view sPath);
// Text up to and including the last delimiter, then AddPathDelim.
std::string GetFileDir(std::string_view sPath);
// Text after the last delimiter; the whole text when there is none.
std::string GetFileName(std::string_view sPath);
// The file names of paths (GetFileName), joined by ", ".
std::string FileNamesText(const std::vector<std::string>& paths);
// Extension with its point, or "" when no point follows the last delimiter.
std::string GetFileExt(std::string_view sPath);
std::string GetFileExtNoDot(std::string_view sPath);
// Replaces the extension (from the last point after the last delimiter) by
// sExt, or appends sExt when there is none.
std::string ChangeExt(std::string_view sPath, std::string_view sExt);
// Creates the folder and its missing parents (recursing on GetFileDir) and
// tells whether that succeeded. One trailing delimiter is ignored; a path
// shorter than three characters after that ("/", "/q", "C:\\"), an existing
// folder and a path whose folder part equals itself (it still ends with a
// delimiter, e.g. "/a//") are success without creating anything. So for a
// relative path whose first part has fewer than three characters that part is
// not created ("ab/cde" fails unless "ab" exists). Throws
// std::invalid_argument for an empty path.
bool ForceDir(const std::string& sPath);

// Absolute path of the running executable ("" when it cannot be told); on
// POSIX the target of /proc/self/exe.
std::string GetExeName();

}  // namespace qel

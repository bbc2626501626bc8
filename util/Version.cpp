/*
 * Answers version queries from the numbers compiled into the program, after checking that the
 * given file is the running executable. GetFileVersionParts makes that check and fills the parts;
 * the number and text forms build on it and show zeros when it fails.
 */
#include "util/Version.h"

#include "BuildConfig.h"

#include "platform/Files.h"

namespace qel {
namespace {

// These limits keep the casts to uint16_t in GetFileVersionParts from cutting a number off.
static_assert(QEL_VERSION_MAJOR >= 0 && QEL_VERSION_MAJOR <= 0xFFFF, "major must fit into 16 bits");
static_assert(QEL_VERSION_MINOR >= 0 && QEL_VERSION_MINOR <= 0xFFFF, "minor must fit into 16 bits");
static_assert(QEL_VERSION_RELEASE >= 0 && QEL_VERSION_RELEASE <= 0xFFFF, "release must fit into 16 bits");

// True when sFile names the running executable (the same file, by identity,
// not by the spelling of the path; links are followed).
bool IsRunningExe(const std::string& sFile) {
  // A file name cannot contain a NUL, so such a text is refused before the system is asked.
  if (sFile.empty() || sFile.find('\0') != std::string::npos) return false;
  return os::IsRunningProgram(sFile);
}

std::string AtLeastTwoDigits(uint16_t n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(0, 1, '0');
  return s;
}

}  // namespace

bool GetFileVersionParts(const std::string& sExeFile, uint16_t& major, uint16_t& minor, uint16_t& release) {
  major = 0;
  minor = 0;
  release = 0;
  if (!IsRunningExe(sExeFile)) return false;
  major = static_cast<uint16_t>(QEL_VERSION_MAJOR);
  minor = static_cast<uint16_t>(QEL_VERSION_MINOR);
  release = static_cast<uint16_t>(QEL_VERSION_RELEASE);
  return true;
}

uint32_t GetFileVersion(const std::string& sExeFile) {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t release = 0;
  // The result can be ignored: on failure the parts are 0, and so is the number returned.
  GetFileVersionParts(sExeFile, major, minor, release);
  // Version 2.5 gives 2 * 65536 + 5 = 131077; the release is left out.
  return (static_cast<uint32_t>(major) << 16) | minor;
}

std::string GetFileVersionText(const std::string& sExeFile) {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t release = 0;
  GetFileVersionParts(sExeFile, major, minor, release);
  return FormatVersionText(major, minor, release);
}

std::string FormatVersionText(uint16_t major, uint16_t minor, uint16_t release) {
  return std::to_string(major) + '.' + AtLeastTwoDigits(minor) + '.' + AtLeastTwoDigits(release);
}

}  // namespace qel

// File version of an executable.
//
// This platform keeps no version record inside executables. Every program of
// this build carries the project version (major.minor.release, build 0)
// compiled in, so the version helpers answer it for the running executable and
// report "no version record" (all parts 0) for any other file.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

struct TFileVersionParts {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t release = 0;
};

// major * 65536 + minor.
uint32_t GetFileVersion(const std::string& sExeFile);
// Sets all parts to 0 first, then to the file's version; returns false when
// the file has no version record.
bool GetFileVersionParts(const std::string& sExeFile, uint16_t& major, uint16_t& minor, uint16_t& release);
// "1.02.03" style: minor and release at least two digits.
std::string GetFileVersionText(const std::string& sExeFile);
// The same text for given parts.
std::string FormatVersionText(uint16_t major, uint16_t minor, uint16_t release);

}  // namespace qel

// What tests need to know of the system they run on: its error numbers for
// common failures, whether Linux's special files are there, and setting and
// removing environment variables (not thread-safe: tests change the
// environment before they start threads).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

namespace qel::test {

#ifdef _WIN32
inline constexpr int kErrNoFile = 2;    // ERROR_FILE_NOT_FOUND
inline constexpr int kErrNoFolder = 3;  // ERROR_PATH_NOT_FOUND
inline constexpr bool kLinuxDevices = false;
#else
inline constexpr int kErrNoFile = ENOENT;
inline constexpr int kErrNoFolder = ENOENT;
// /dev/full, /dev/null and /proc: where they exist, tests use them.
inline constexpr bool kLinuxDevices = true;
#endif

inline void SetEnv(const std::string& sName, const std::string& sValue) {
#ifdef _WIN32
  ::_putenv_s(sName.c_str(), sValue.c_str());
#else
  ::setenv(sName.c_str(), sValue.c_str(), 1);
#endif
}

inline void UnsetEnv(const std::string& sName) {
#ifdef _WIN32
  ::_putenv_s(sName.c_str(), "");  // an empty value removes it there
#else
  ::unsetenv(sName.c_str());
#endif
}

}  // namespace qel::test

// The system's own settings stores: the current user's registry
// (HKEY_CURRENT_USER) where the system has one, and INI files.
//
// Windows has the registry: Win32Registry.cpp reads and writes it through the
// wide registry API (names and strings UTF-8 here, UTF-16 there) and reads INI
// files with GetPrivateProfileStringW, as the family's programs do. POSIX has
// no registry (HasUserRegistry() is false, every call fails); its INI files
// are read with inih.
//
// Key paths are below HKEY_CURRENT_USER, without the hive and without a
// leading backslash: "Software\Varentiks\QEL".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel::os {

// Whether the current user's registry is the system's (Windows).
bool HasUserRegistry();

struct TUserRegValue {
  std::string sName;          // "" is the key's default value
  uint32_t iType = 0;         // the system's value type (REG_SZ 1, REG_DWORD 4, ...)
  std::vector<uint8_t> Data;  // the value's bytes as stored; strings in UTF-16LE
};

struct TUserRegKey {
  std::string sPath;  // below HKEY_CURRENT_USER, as the system spells it
  std::vector<TUserRegValue> Values;
};

// The key sPath and every key below it, parents before their subkeys. An
// empty list when sPath does not exist; nullopt when it exists but could not
// be read (err then holds the system's error number).
std::optional<std::vector<TUserRegKey>> ReadUserRegTree(const std::string& sPath, int& err);

// Creates sPath and the keys above it; 0 or the system's error number.
int CreateUserRegKey(const std::string& sPath);
// Sets a value of sPath (created when missing): a UTF-8 string as REG_SZ, a
// double word as REG_DWORD. 0 or the system's error number.
int SetUserRegString(const std::string& sPath, const std::string& sName, const std::string& sText);
int SetUserRegDWord(const std::string& sPath, const std::string& sName, uint32_t iValue);
// Removes sPath with every key and value below it; 0 or the system's error
// number.
int RemoveUserRegTree(const std::string& sPath);

// The value of sKey in section sSection of the INI file sFile, both names
// without regard to ASCII case; the first one when there are several. nullopt
// when the file, the section or the key is missing.
std::optional<std::string> ReadIniValue(const std::string& sFile, const std::string& sSection, const std::string& sKey);

}  // namespace qel::os

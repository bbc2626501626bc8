// Where the settings tree lives, and TQELRegistry, which opens its keys.
//
// The registry file and the root key are chosen here; TQELRegistry is the
// registry class every program of the family reads its settings through.
//
// The settings tree of the current user lies below one root key, RegRoot,
// chosen once at start-up by SelectRegRoot:
//   \Software\Varentiks\QEL                       the standard root
//   \Software\Varentiks\QEL_VAL                   validated installations
//   \Software\Varentiks\QEL_Prototypes\<name>     redirected by "qel_reg.ini"
//                                                 beside the executable
// The current user's registry is the system's on Windows (HKEY_CURRENT_USER),
// unless $QEL_REGISTRY_FILE names a file; elsewhere it is always a file,
// RegistryFilePath() (see RegistryFile.h).
//
// Thread affinity: SelectRegRoot and TQELRegistry run on the main thread
// during start-up; RegRoot is read-only afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/RegistryFile.h"

namespace qel {

inline constexpr const char* kStandardRegRoot = "\\Software\\Varentiks\\QEL";
inline constexpr const char* kValidatedRegRoot = "\\Software\\Varentiks\\QEL_VAL";
inline constexpr const char* kPrototypeRegRoot = "\\Software\\Varentiks\\QEL_Prototypes\\";
inline constexpr const char* kCurrentUserHive = "HKEY_CURRENT_USER";
inline constexpr const char* kPrototypeFileName = "qel_reg.ini";
// The part of the system's registry that is read: every root lies below it.
inline constexpr const char* kSystemRegistryTop = "\\Software\\Varentiks";

// The user's home folder ($HOME, else the password database) and
// configuration folder ($XDG_CONFIG_HOME when absolute, else ~/.config);
// "" when no home folder is known.
std::string UserHomeDir();
std::string UserConfigDir();

// Whether the current user's registry is the system's: on Windows, when
// $QEL_REGISTRY_FILE is not set.
bool UsesSystemRegistry();

// Where the current user's registry is: $QEL_REGISTRY_FILE when set; else on
// Windows the system's, "HKEY_CURRENT_USER\Software\Varentiks"; else the file
// registry.reg in the folder Varentiks of the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), "" when no home folder is known.
std::string RegistryFilePath();

// The root key of the settings tree; the standard root until SelectRegRoot
// has chosen.
extern const std::string& RegRoot;

// Whether this is a validated installation; never in this system.
bool IsValidated();

// Chooses RegRoot: the validated root, or the prototype root named by
// "qel_reg.ini" in the folder of sExeName (the running executable when not
// given) when that key exists or can be created, else the standard root.
void SelectRegRoot();
void SelectRegRoot(const std::string& sExeName);

// The prototype name in an INI file: key "Key" of section "Settings" (both
// without regard to case); "unknown" when either is missing or empty.
std::string ReadPrototypeKey(const std::string& sIniFile);

// The current user's registry seen from RegRoot: every key name given is taken
// below RegRoot, values are named relative to the open key, and nothing is
// ever thrown to the caller. Reads return the caller's default when the value
// is missing, of another type, or no key is open. Writes go straight to the
// file or the system's registry; a failed write changes nothing and is not
// reported. The system's registry is read below kSystemRegistryTop only.
class TQELRegistry {
 public:
  // Reads the registry file as it is now.
  TQELRegistry();

  // Opens RegRoot + sKey for reading. When it does not exist, the key that was
  // open stays open; so close a key before opening the next.
  void OpenKeyRead(const std::string& sKey);
  // Opens RegRoot + sKey for writing, creating it when missing.
  void OpenKeyWrite(const std::string& sKey);
  void CloseKey();

  // Whether RegRoot + sKey exists.
  bool KeyExists(const std::string& sKey) const;
  // Creates RegRoot + sKey (and the keys above it); true when it exists
  // afterwards.
  bool CreateKey(const std::string& sKey);
  // The same for a full path from the hive, "HKEY_CURRENT_USER\Software\...".
  bool KeyExistsAt(const std::string& sFullKey) const;
  bool CreateKeyAt(const std::string& sFullKey);

  // A double-word value as a signed 32-bit number.
  int ReadI(const std::string& sValue, int iDefContents) const;
  // A string or expandable-string value as stored (no expansion).
  std::string ReadS(const std::string& sValue, const std::string& sDefContents) const;
  // A double-word value: true when not 0.
  bool ReadB(const std::string& sValue, bool bDefContents) const;

  void WriteI(const std::string& sValue, int iContents);
  void WriteS(const std::string& sValue, const std::string& sContents);
  void WriteB(const std::string& sValue, bool bContents);

  // The file read at construction (RegistryFilePath()), and why it was not
  // read when it exists but was not (kind None otherwise). Such a file is
  // never written.
  const std::string& FileName() const { return FFileName; }
  const TRegLoadProblem& LoadProblem() const { return FProblem; }

  // Replace the list by the names of the open key's subkeys / values.
  void GetKeyNames(std::vector<std::string>& Strings) const;
  void GetValueNames(std::vector<std::string>& Strings) const;

 private:
  static std::string FullKey(const std::string& sKey);
  const TRegValue* Find(const std::string& sValue) const;
  // The file, or the system's registry below kSystemRegistryTop.
  TRegistryFile Load(bool* bOk, TRegLoadProblem* problem) const;
  // Re-reads the file, applies the change, saves; keeps the result when
  // saved. With the system's registry, systemChange() applies it (0 or the
  // system's error number).
  template <typename TChange, typename TSystemChange>
  bool Change(TChange change, TSystemChange systemChange);

  std::string FFileName;
  TRegistryFile FFile;
  TRegLoadProblem FProblem;
  std::optional<std::string> FOpenKey;  // full path of the open key
  bool FWritable = false;
  bool FSystem = false;  // the system's registry instead of FFileName
};

}  // namespace qel

// The family's shared settings record, loaded at start-up, and the edition constants.
//
// Every program of the family loads the settings tree (RegistryStore.h) once at
// start-up into RegSettings by calling ReadRegSettings with its own executable
// name. This program reads the common values of the root key and the key
// "\Prototype"; keys that belong to other programs of the family are not read.
// Nothing here writes to the registry.
//
// Lifecycle and threads: ReadRegSettings runs on the main thread during
// start-up, before any worker thread exists; afterwards the records are
// read-only and any thread reads them without a lock. Until ReadRegSettings
// runs, every field is zero or empty.
#pragma once

#include <string>

#include "settings/RegistryFile.h"

namespace qel {

// This build is the maker's edition, not a customer's branded one.
inline constexpr bool bOemEdition = false;

// The four values an edition brands.
struct TEdition {
  const char* sFileExt;  // record file extension
  const char* sQEL;      // family short prefix
  const char* sCompany;  // company name
  const char* sDataDir;  // data folder below the user's documents folder
};
inline constexpr TEdition kEdition{".qel", "QEL", "QEL Electronics GmbH", "QEL/data"};

struct TRegSettings {
  int iRegPortSearch = 0;              // "ComportSearch"
  int iRegPortDevice = 0;              // "ComportDevice"
  std::string sRegPort;                // "Comport"
  std::string sRegFileDir;             // "FileDir": working folder, existing or the data folder
  std::string sRegFileExt;             // edition record file extension
  std::string sRegTemplateFile;        // "TemplateFile"
  std::string sRegTemplateExt;         // ".qtp"
  std::string sQEL;                    // edition short prefix
  bool bRegShowTools = false;          // "ShowTools"
  int iRegLanguage = 0;                // "Language": 0 German, 1 English, 2 French, else the user's
  bool bRegMultipleInstances = false;  // "MultipleInstances"
  int iRegTest = 0;                    // "Test"
  int iRegIntern = 0;                  // "intern": internal mode when it holds the internal-mode code
  bool bRegCheckRange = false;         // "CheckRange"
  std::string sRegValReportFirma;      // "ValReportFirma"
  std::string sRegValAuditDir;
  std::string sRegValUsersDir;
  int iRegLocDate = 0;              // "LocDate": date format index
  int iRegLocDecimalSeparator = 0;  // "LocDecimalSeparator": 1 comma, else point
  int iRegView = 0;                 // "View"
};

// The companion programs named in "\Prototype".
struct TRegPrototype {
  int VersionPC = 0;
  std::string SetupExe;
  std::string ReaderExe;
  std::string OnlineExe;
  std::string FormatExe;
};

// The records in force; read-only for everyone but the functions below.
extern const TRegSettings& RegSettings;
extern const TRegPrototype& RegPrototype;

// The program name this program loads its settings with.
inline constexpr const char* kProgramName = "qel_splitter.exe";

// Every field to its built-in default.
void InitRegSettings();

// Whether loading the settings may create the data folder: the window does
// (the family's rule, below an existing documents folder only); the console
// tool and the Python package leave the file system as it is.
enum class TDataFolder { Create, Leave };

// Loads RegSettings and RegPrototype: the defaults, then every value found in
// the registry whose type fits, then the clean-up of the working folder
// (CheckFileDir with dataFolder) and the template file. Switches the storage
// layer's internal mode on exactly when "intern" holds the internal-mode
// code. Never throws.
void ReadRegSettings(const std::string& sProgram, TDataFolder dataFolder);

// The settings file the last ReadRegSettings looked at, and why it did not
// read it although it exists (kind None when it was read or is missing).
const std::string& SettingsFileName();
const TRegLoadProblem& SettingsFileProblem();

// Why the last ReadRegSettings did not read the settings file, in the
// language in force at the call: "settings not read (larger than ...); the
// defaults are in force". "" when it was read or is missing. The front ends
// print it beside the file's name once at start-up.
std::string SettingsFileWarning();

// The user's documents folder: on Windows the system's (its known folder
// Documents, wherever the user has moved it); elsewhere XDG_DOCUMENTS_DIR of
// user-dirs.dirs in the configuration folder, else ~/Documents. "" when no
// home folder is known.
std::string GetDocumentsDir();

// The data folder (documents folder + "QEL/data") with a trailing delimiter
// when it exists. With TDataFolder::Create a missing one is created below the
// documents folder, but only when that folder exists: neither it nor anything
// above it is ever created. "" when there is no such folder (or creating it
// failed).
std::string GetDataDir(TDataFolder dataFolder);

// sDir as it is when that folder exists, else GetDataDir(dataFolder).
std::string CheckFileDir(const std::string& sDir, TDataFolder dataFolder);

// sFile as it is when that file exists, else the running executable's path
// with the extension sRegTemplateExt.
std::string CheckTemplateFile(const std::string& sFile);

}  // namespace qel

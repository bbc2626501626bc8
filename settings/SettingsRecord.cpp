/*
 * Builds the settings record in three steps: built-in defaults, then the values stored in the
 * current user's registry, then a check of the two path settings against the file system.
 * ReadRegSettings drives the sequence; the folder functions further down supply its last step,
 * which replaces a missing working folder by the data folder. The load also keeps the registry
 * file's name and load problem, from which SettingsFileWarning later builds its text. The rest of
 * the program sees the records through const references.
 */
#include "settings/SettingsRecord.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/Files.h"
#include "settings/OwnText.h"
#include "settings/RegistryStore.h"
#include "storage/RecordFormat.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

TRegSettings gRegSettings;
TRegPrototype gRegPrototype;
std::string gSettingsFile;
TRegLoadProblem gSettingsProblem;

// The result is a view into the caller's text and must not outlive it. A '\r' is dropped at the
// end only, which covers lines ending in CR LF.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a shell assignment of a quoted path
// that is absolute or starts with $HOME. "" when absent or of another form.
std::string DocumentsDirFromUserDirs(const std::string& sHome) {
  const std::string config = UserConfigDir();
  if (config.empty()) return "";
  // When the file cannot be opened, the loop below does not run and the result is "".
  std::ifstream in(AddPathDelim(config) + "user-dirs.dirs");
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    std::string_view t = TrimBlanks(line);
    if (!t.starts_with("XDG_DOCUMENTS_DIR=")) continue;
    // 18 is the length of "XDG_DOCUMENTS_DIR=", so t now begins at the value.
    t.remove_prefix(18);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    std::string path;
    for (size_t i = 0; i < t.size(); ++i) {
      // A backslash is dropped and the character after it is taken literally; one at the very end
      // is kept.
      if (t[i] == '\\' && i + 1 < t.size()) ++i;
      path += t[i];
    }
    if (path.starts_with("$HOME")) {
      // 5 is the length of "$HOME": with the home folder /home/u, "$HOME/Docs" becomes
      // "/home/u/Docs".
      path = sHome + path.substr(5);
    } else if (path.empty() || path[0] != '/') {
      // An unusable assignment is passed over, so a usable one from an earlier line stays in
      // found.
      continue;
    }
    found = path;  // the last assignment wins, as in the shell
  }
  return found;
}

}  // namespace

const TRegSettings& RegSettings = gRegSettings;
const TRegPrototype& RegPrototype = gRegPrototype;

void InitRegSettings() {
  TRegSettings& s = gRegSettings;
  s.iRegPortSearch = 2;
  s.iRegPortDevice = 0;
  s.sRegPort = "COM1";
  s.sRegFileDir.clear();
  s.sRegFileExt = kEdition.sFileExt;
  s.sRegTemplateFile.clear();
  s.sRegTemplateExt = ".qtp";
  s.sQEL = kEdition.sQEL;
  s.bRegShowTools = false;
  // -1 lies outside 0 to 2, so without a stored value the language comes from the user's locale.
  s.iRegLanguage = -1;
  s.bRegMultipleInstances = false;
  s.iRegTest = 0;
  s.iRegIntern = 0;
  s.bRegCheckRange = true;
  s.sRegValReportFirma = kEdition.sCompany;
  s.sRegValAuditDir.clear();
  s.sRegValUsersDir.clear();
  s.iRegLocDate = 0;
  s.iRegLocDecimalSeparator = 0;
  s.iRegView = 0;
}

void ReadRegSettings(const std::string& sProgram, TDataFolder dataFolder) {
  // This program reads no key of its own; other programs of the family read
  // theirs by name.
  static_cast<void>(sProgram);
  TRegSettings& s = gRegSettings;
  try {
    InitRegSettings();
    gRegPrototype = TRegPrototype{};
    gSettingsFile.clear();
    gSettingsProblem = TRegLoadProblem{};
    {
      TQELRegistry reg;
      gSettingsFile = reg.FileName();
      gSettingsProblem = reg.LoadProblem();
      reg.OpenKeyRead("");
      // Each read passes the field's present value as its default, so a missing value or one of
      // another type leaves what InitRegSettings set.
      s.iRegPortSearch = reg.ReadI("ComportSearch", s.iRegPortSearch);
      s.iRegPortDevice = reg.ReadI("ComportDevice", s.iRegPortDevice);
      s.sRegPort = reg.ReadS("Comport", s.sRegPort);
      s.sRegFileDir = reg.ReadS("FileDir", s.sRegFileDir);
      s.sRegTemplateFile = reg.ReadS("TemplateFile", s.sRegTemplateFile);
      s.bRegShowTools = reg.ReadB("ShowTools", s.bRegShowTools);
      s.iRegLanguage = reg.ReadI("Language", s.iRegLanguage);
      s.bRegMultipleInstances = reg.ReadB("MultipleInstances", s.bRegMultipleInstances);
      s.iRegTest = reg.ReadI("Test", s.iRegTest);
      s.iRegIntern = reg.ReadI("intern", s.iRegIntern);
      s.bRegCheckRange = reg.ReadB("CheckRange", s.bRegCheckRange);
      s.sRegValReportFirma = reg.ReadS("ValReportFirma", s.sRegValReportFirma);
      s.iRegLocDate = reg.ReadI("LocDate", s.iRegLocDate);
      s.iRegLocDecimalSeparator = reg.ReadI("LocDecimalSeparator", s.iRegLocDecimalSeparator);
      s.iRegView = reg.ReadI("View", s.iRegView);
      // Must come before the next open: if "\Prototype" does not exist, a root key still open
      // would answer the reads meant for it.
      reg.CloseKey();

      reg.OpenKeyRead("\\Prototype");
      // -1 records that no version was found; 0 is what the record holds before this read.
      gRegPrototype.VersionPC = reg.ReadI("VersionPC", -1);
      gRegPrototype.SetupExe = reg.ReadS("SetupExe", "");
      gRegPrototype.ReaderExe = reg.ReadS("ReaderExe", "");
      gRegPrototype.OnlineExe = reg.ReadS("OnlineExe", "");
      gRegPrototype.FormatExe = reg.ReadS("FormatExe", "");
      reg.CloseKey();
    }
  } catch (...) {
    // Every field keeps the value it had reached.
  }
  // A try block of its own, so the paths are checked even when the registry read was cut short.
  try {
    s.sRegFileDir = CheckFileDir(s.sRegFileDir, dataFolder);
    s.sRegTemplateFile = CheckTemplateFile(s.sRegTemplateFile);
  } catch (...) {
  }
  // Set on each load, off as well as on, so loading again without the code ends internal mode.
  SetInternalMode(s.iRegIntern == InternalModeCode());
}

const std::string& SettingsFileName() { return gSettingsFile; }
const TRegLoadProblem& SettingsFileProblem() { return gSettingsProblem; }

std::string SettingsFileWarning() {
  using TKind = TRegLoadProblem::TKind;
  const TRegLoadProblem& p = gSettingsProblem;
  std::string why;
  switch (p.kind) {
    case TKind::None: return "";
    case TKind::Unreadable: why = os::ErrorText(p.iErrno); break;  // the system's text
    case TKind::TooLarge:
      why = FormatOwnText(otSettingsTooLarge, {std::to_string(kMaxRegistryFileSize), std::to_string(p.iSize)});
      break;
    case TKind::NotAFile: why = NotRegularFileText(p.iMode); break;
  }
  return FormatOwnText(otSettingsNotRead, {why});
}

std::string GetDocumentsDir() {
  if (std::string docs = os::DocumentsFolderFromSystem(); !docs.empty()) return docs;
  const std::string home = UserHomeDir();
  if (home.empty()) return "";
  const std::string docs = DocumentsDirFromUserDirs(home);
  // This fallback is returned whether or not the folder exists; GetDataDir tests that itself.
  return docs.empty() ? AddPathDelim(home) + "Documents" : docs;
}

// With the documents folder /home/u/Documents, the folder looked for is
// /home/u/Documents/QEL/data.
std::string GetDataDir(TDataFolder dataFolder) {
  try {
    const std::string docs = GetDocumentsDir();
    if (docs.empty()) return "";
    const std::string dir = AddPathDelim(docs) + kEdition.sDataDir;
    if (DirExist(dir)) return AddPathDelim(dir);
    // ForceDir stops at the first folder that exists: with the documents
    // folder there, it makes only the data folder's own levels.
    if (dataFolder != TDataFolder::Create || !DirExist(docs)) return "";
    return ForceDir(dir) && DirExist(dir) ? AddPathDelim(dir) : std::string();
  } catch (...) {
    // An exception counts as "no data folder", so the caller gets "" and start-up goes on.
    return "";
  }
}

std::string CheckFileDir(const std::string& sDir, TDataFolder dataFolder) {
  // A stored folder comes back exactly as written, while the data folder carries a trailing
  // delimiter. The result can be "", so users of sRegFileDir must allow for that.
  return DirExist(sDir) ? sDir : GetDataDir(dataFolder);
}

std::string CheckTemplateFile(const std::string& sFile) {
  // Reads the extension from the record, so InitRegSettings must have run first. The fallback path
  // is not tested for existence: /opt/qel_splitter.exe gives /opt/qel_splitter.qtp even if no such
  // file is there.
  return FileExist(sFile) ? sFile : ChangeExt(GetExeName(), RegSettings.sRegTemplateExt);
}

}  // namespace qel

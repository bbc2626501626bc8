#include "settings/RegistryStore.h"

#include <ini.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/Files.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

std::string gRegRoot = kStandardRegRoot;

std::string Env(const char* sName) {
  const char* value = std::getenv(sName);
  return value ? value : "";
}

}  // namespace

std::string UserHomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  return os::UserHomeFromSystem();
}

std::string UserConfigDir() {
  const std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return config;  // a relative value is to be ignored
  const std::string home = UserHomeDir();
  return home.empty() ? std::string() : AddPathDelim(home) + ".config";
}

namespace {

struct TIniSearch {
  std::string sValue;
  bool bFound = false;
};

// Whether a and b are equal but for the case of ASCII letters (the INI
// file's section and key names; other bytes compare as they are).
bool SameAsciiName(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

int OnIniEntry(void* user, const char* section, const char* name, const char* value) {
  auto* search = static_cast<TIniSearch*>(user);
  if (!search->bFound && section && name && value && SameAsciiName(section, "Settings") && SameAsciiName(name, "Key")) {
    search->sValue = value;
    search->bFound = true;
  }
  return 1;  // go on: a later syntax error must not hide an earlier key
}

}  // namespace

const std::string& RegRoot = gRegRoot;

std::string RegistryFilePath() {
  if (std::string file = Env("QEL_REGISTRY_FILE"); !file.empty()) return file;
  const std::string config = UserConfigDir();
  return config.empty() ? std::string() : AddPathDelim(config) + "Varentiks/registry.reg";
}

bool IsValidated() { return false; }

void SelectRegRoot() { SelectRegRoot(GetExeName()); }

void SelectRegRoot(const std::string& sExeName) {
  if (IsValidated()) {
    gRegRoot = kValidatedRegRoot;
    return;
  }
  gRegRoot = kStandardRegRoot;
  try {
    if (sExeName.empty()) return;
    const std::string ini = GetFileDir(sExeName) + kPrototypeFileName;
    if (!FileExist(ini)) return;
    const std::string candidate = kPrototypeRegRoot + ReadPrototypeKey(ini);
    const std::string full = kCurrentUserHive + candidate;

    // A candidate that can be neither found nor created keeps the standard
    // root: the program still starts, with the ordinary settings.
    const std::string file = RegistryFilePath();
    bool bReadable = false;
    TRegistryFile reg = TRegistryFile::Load(file, &bReadable);
    if (!reg.KeyExists(full)) {
      if (!bReadable) return;  // never overwrite a file that could not be read
      reg.CreateKey(full);
      if (!reg.Save(file)) return;
    }
    gRegRoot = candidate;
  } catch (...) {
    gRegRoot = kStandardRegRoot;
  }
}

std::string ReadPrototypeKey(const std::string& sIniFile) {
  TIniSearch search;
  ::ini_parse(sIniFile.c_str(), &OnIniEntry, &search);
  return search.sValue.empty() ? std::string("unknown") : search.sValue;
}

// ---- TQELRegistry -------------------------------------------------------------

TQELRegistry::TQELRegistry() {
  try {
    FFileName = RegistryFilePath();
    FFile = TRegistryFile::Load(FFileName, nullptr, &FProblem);
  } catch (...) {
    FFile = TRegistryFile();
  }
}

std::string TQELRegistry::FullKey(const std::string& sKey) {
  return std::string(kCurrentUserHive) + "\\" + RegRoot + "\\" + sKey;
}

template <typename TChange>
bool TQELRegistry::Change(TChange change) {
  bool bReadable = false;
  TRegistryFile fresh = TRegistryFile::Load(FFileName, &bReadable);
  if (!bReadable) return false;  // never overwrite a file that could not be read
  change(fresh);
  if (!fresh.Save(FFileName)) return false;
  FFile = std::move(fresh);
  return true;
}

void TQELRegistry::OpenKeyRead(const std::string& sKey) {
  try {
    const std::string full = FullKey(sKey);
    if (!FFile.KeyExists(full)) return;
    FOpenKey = full;
    FWritable = false;
  } catch (...) {
  }
}

void TQELRegistry::OpenKeyWrite(const std::string& sKey) {
  try {
    if (!CreateKey(sKey)) return;
    FOpenKey = FullKey(sKey);
    FWritable = true;
  } catch (...) {
  }
}

void TQELRegistry::CloseKey() {
  FOpenKey.reset();
  FWritable = false;
}

bool TQELRegistry::KeyExists(const std::string& sKey) const {
  try {
    return FFile.KeyExists(FullKey(sKey));
  } catch (...) {
    return false;
  }
}

bool TQELRegistry::CreateKey(const std::string& sKey) {
  try {
    const std::string full = FullKey(sKey);
    if (FFile.KeyExists(full)) return true;
    return Change([&](TRegistryFile& f) { f.CreateKey(full); });
  } catch (...) {
    return false;
  }
}

const TRegValue* TQELRegistry::Find(const std::string& sValue) const {
  return FOpenKey ? FFile.FindValue(*FOpenKey, sValue) : nullptr;
}

int TQELRegistry::ReadI(const std::string& sValue, int iDefContents) const {
  try {
    const TRegValue* v = Find(sValue);
    return (v && v->iType == rvDWord) ? static_cast<int>(v->iDWord) : iDefContents;
  } catch (...) {
    return iDefContents;
  }
}

std::string TQELRegistry::ReadS(const std::string& sValue, const std::string& sDefContents) const {
  try {
    const TRegValue* v = Find(sValue);
    return (v && (v->iType == rvString || v->iType == rvExpandString)) ? v->sText : sDefContents;
  } catch (...) {
    return sDefContents;
  }
}

bool TQELRegistry::ReadB(const std::string& sValue, bool bDefContents) const {
  try {
    const TRegValue* v = Find(sValue);
    return (v && v->iType == rvDWord) ? v->iDWord != 0 : bDefContents;
  } catch (...) {
    return bDefContents;
  }
}

void TQELRegistry::WriteI(const std::string& sValue, int iContents) {
  try {
    if (!FOpenKey || !FWritable) return;
    const std::string key = *FOpenKey;
    Change([&](TRegistryFile& f) { f.SetDWord(key, sValue, static_cast<uint32_t>(iContents)); });
  } catch (...) {
  }
}

void TQELRegistry::WriteS(const std::string& sValue, const std::string& sContents) {
  try {
    if (!FOpenKey || !FWritable) return;
    const std::string key = *FOpenKey;
    Change([&](TRegistryFile& f) { f.SetString(key, sValue, sContents); });
  } catch (...) {
  }
}

void TQELRegistry::WriteB(const std::string& sValue, bool bContents) { WriteI(sValue, bContents ? 1 : 0); }

void TQELRegistry::GetKeyNames(std::vector<std::string>& Strings) const {
  try {
    Strings.clear();
    if (FOpenKey) Strings = FFile.SubkeyNames(*FOpenKey);
  } catch (...) {
  }
}

void TQELRegistry::GetValueNames(std::vector<std::string>& Strings) const {
  try {
    Strings.clear();
    if (FOpenKey) Strings = FFile.ValueNames(*FOpenKey);
  } catch (...) {
  }
}

}  // namespace qel

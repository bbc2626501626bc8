/*
 * Answers settings reads from an in-memory picture of the registry and sends writes to the store
 * behind it: the system's own registry or a registry file. A TQELRegistry fills its picture on
 * construction; reads look only there, while writes go through Change, which updates the store
 * first and then replaces the picture. Keys lie below a process-wide root that SelectRegRoot can
 * move, so it has to run before the keys it should affect are opened. A failed read yields the
 * caller's default, and a failed write is dropped without a report.
 */
#include "settings/RegistryStore.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/Files.h"
#include "platform/Registry.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

std::string gRegRoot = kStandardRegRoot;

// An unset variable and one set to nothing both come back as "", so callers need only one test.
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

// Empty when no home folder can be found either; callers must test for that before appending a
// path.
std::string UserConfigDir() {
  const std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return config;  // a relative value is to be ignored
  const std::string home = UserHomeDir();
  return home.empty() ? std::string() : AddPathDelim(home) + ".config";
}

// Bound to gRegRoot rather than copied from it, so readers see each later SelectRegRoot but cannot
// assign the root themselves.
const std::string& RegRoot = gRegRoot;

// Setting QEL_REGISTRY_FILE switches to a file even on a platform that has a registry.
bool UsesSystemRegistry() { return os::HasUserRegistry() && Env("QEL_REGISTRY_FILE").empty(); }

// With the system's registry in use the result is a key path, not a file name.
std::string RegistryFilePath() {
  if (std::string file = Env("QEL_REGISTRY_FILE"); !file.empty()) return file;
  if (os::HasUserRegistry()) return std::string(kCurrentUserHive) + kSystemRegistryTop;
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
  // Set before anything can fail, so each early return below leaves the standard root in place.
  gRegRoot = kStandardRegRoot;
  try {
    if (sExeName.empty()) return;
    const std::string ini = GetFileDir(sExeName) + kPrototypeFileName;
    if (!FileExist(ini)) return;
    const std::string candidate = kPrototypeRegRoot + ReadPrototypeKey(ini);
    const std::string full = kCurrentUserHive + candidate;

    // A candidate that can be neither found nor created keeps the standard
    // root: the program still starts, with the ordinary settings.
    TQELRegistry reg;
    // The At forms take full paths and so do not depend on gRegRoot, which still holds the
    // standard root here.
    if (!reg.KeyExistsAt(full) && !reg.CreateKeyAt(full)) return;
    gRegRoot = candidate;
  } catch (...) {
    gRegRoot = kStandardRegRoot;
  }
}

// A missing entry and an empty one both give "unknown", so the prototype root always gets a subkey
// name.
std::string ReadPrototypeKey(const std::string& sIniFile) {
  const std::string key = os::ReadIniValue(sIniFile, "Settings", "Key").value_or("");
  return key.empty() ? std::string("unknown") : key;
}

// ---- TQELRegistry -------------------------------------------------------------

namespace {

// A full key path ("HKEY_CURRENT_USER\\Software\\...", empty components
// allowed) as the system's registry names it below the hive.
std::string SystemKeyPath(std::string_view sFullKey) {
  // Normalizing first drops empty components, so the first backslash is sure to end the hive name,
  // which is cut off unchecked: HKEY_CURRENT_USER\\Software\Old becomes Software\Old. A hive alone
  // gives "".
  const std::string key = NormalizeKey(sFullKey);
  const size_t hive = key.find('\\');
  return hive == std::string::npos ? std::string() : key.substr(hive + 1);
}

}  // namespace

TQELRegistry::TQELRegistry() {
  try {
    // FSystem and FFileName must be set before Load, which picks its source by them.
    FSystem = UsesSystemRegistry();
    FFileName = RegistryFilePath();
    FFile = Load(nullptr, &FProblem);
  } catch (...) {
    FFile = TRegistryFile();
  }
}

TRegistryFile TQELRegistry::Load(bool* bOk, TRegLoadProblem* problem) const {
  if (!FSystem) return TRegistryFile::Load(FFileName, bOk, problem);
  int err = 0;
  const auto keys = os::ReadUserRegTree(SystemKeyPath(std::string(kCurrentUserHive) + kSystemRegistryTop), err);
  if (bOk) *bOk = keys.has_value();
  if (problem) {
    *problem = TRegLoadProblem{};
    if (!keys) {
      problem->kind = TRegLoadProblem::TKind::Unreadable;
      problem->iErrno = err;
    }
  }
  return keys ? TRegistryFile::FromUserRegistry(*keys) : TRegistryFile();
}

// A root with a leading backslash of its own gives a doubled one here, which is harmless because
// key paths ignore empty components.
std::string TQELRegistry::FullKey(const std::string& sKey) {
  return std::string(kCurrentUserHive) + "\\" + RegRoot + "\\" + sKey;
}

template <typename TChange, typename TSystemChange>
bool TQELRegistry::Change(TChange change, TSystemChange systemChange) {
  if (FSystem) {
    // The system applies the change; the picture is read again, as others
    // may have changed other values meanwhile.
    if (systemChange() != 0) return false;
    FFile = Load(nullptr, nullptr);
    return true;
  }
  bool bReadable = false;
  // Starts from the file as it is now, not from FFile, so values saved by others since the last
  // load survive. A missing file counts as readable, which lets the first write create it.
  TRegistryFile fresh = TRegistryFile::Load(FFileName, &bReadable);
  if (!bReadable) return false;  // never overwrite a file that could not be read
  change(fresh);
  if (!fresh.Save(FFileName)) return false;
  // Only after a successful Save, so the picture never shows a change that the file lacks.
  FFile = std::move(fresh);
  return true;
}

// A missing key changes nothing: a key opened earlier stays open in its former mode.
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

bool TQELRegistry::KeyExists(const std::string& sKey) const { return KeyExistsAt(FullKey(sKey)); }

bool TQELRegistry::CreateKey(const std::string& sKey) { return CreateKeyAt(FullKey(sKey)); }

bool TQELRegistry::KeyExistsAt(const std::string& sFullKey) const {
  try {
    return FFile.KeyExists(sFullKey);
  } catch (...) {
    return false;
  }
}

bool TQELRegistry::CreateKeyAt(const std::string& sFullKey) {
  try {
    // An existing key needs no Change, so opening it for writing does not rewrite the file.
    if (FFile.KeyExists(sFullKey)) return true;
    return Change([&](TRegistryFile& f) { f.CreateKey(sFullKey); },
                  [&] { return os::CreateUserRegKey(SystemKeyPath(sFullKey)); });
  } catch (...) {
    return false;
  }
}

// The pointer leads into FFile, which the next successful Change replaces; copy the contents out
// before writing.
const TRegValue* TQELRegistry::Find(const std::string& sValue) const {
  return FOpenKey ? FFile.FindValue(*FOpenKey, sValue) : nullptr;
}

// A value of another type counts as absent. The cast brings negative numbers back: ffffffff reads
// as -1.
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

// Does nothing unless OpenKeyWrite succeeded.
void TQELRegistry::WriteI(const std::string& sValue, int iContents) {
  try {
    if (!FOpenKey || !FWritable) return;
    const std::string key = *FOpenKey;
    Change([&](TRegistryFile& f) { f.SetDWord(key, sValue, static_cast<uint32_t>(iContents)); },
           [&] { return os::SetUserRegDWord(SystemKeyPath(key), sValue, static_cast<uint32_t>(iContents)); });
  } catch (...) {
  }
}

void TQELRegistry::WriteS(const std::string& sValue, const std::string& sContents) {
  try {
    if (!FOpenKey || !FWritable) return;
    const std::string key = *FOpenKey;
    Change([&](TRegistryFile& f) { f.SetString(key, sValue, sContents); },
           [&] { return os::SetUserRegString(SystemKeyPath(key), sValue, sContents); });
  } catch (...) {
  }
}

void TQELRegistry::WriteB(const std::string& sValue, bool bContents) { WriteI(sValue, bContents ? 1 : 0); }

void TQELRegistry::GetKeyNames(std::vector<std::string>& Strings) const {
  try {
    // Cleared first, so the caller gets an empty list, not its old contents, when no key is open.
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

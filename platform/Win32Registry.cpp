// The Win32 side of Registry.h: HKEY_CURRENT_USER through RegOpenKeyExW,
// RegEnumKeyExW and RegEnumValueW; INI files through GetPrivateProfileStringW.
#include "platform/Win32.h"

#include "platform/Registry.h"

namespace qel::os {
namespace {

// An open key, closed when it goes.
class TKey {
 public:
  TKey() = default;
  // Two objects holding one HKEY would close it twice, so a key has just one owner.
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  ~TKey() {
    if (FKey != nullptr) ::RegCloseKey(FKey);
  }
  // Meant for one open per object: a second open through this pointer would overwrite the first
  // handle without closing it.
  HKEY* Out() { return &FKey; }
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

// Reads one key's values and walks its subkeys; 0 or the system's error.
LONG ReadTree(const std::wstring& path, std::vector<TUserRegKey>& Keys) {
  TKey key;
  LONG rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Out());
  if (rc != ERROR_SUCCESS) return rc;
  DWORD nSubkeys = 0, nValues = 0, maxSubkeyLen = 0, maxNameLen = 0, maxDataLen = 0;
  // The system gives name lengths in characters without the NUL and the data length in bytes.
  rc = ::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &nSubkeys, &maxSubkeyLen, nullptr, &nValues,
                          &maxNameLen, &maxDataLen, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;

  TUserRegKey entry;
  entry.sPath = Utf8(path.data(), path.size());
  // One more for the NUL that the call writes: a longest name of 8 characters, such as "Language",
  // needs 9.
  std::wstring name(maxNameLen + 1, L'\0');
  std::vector<uint8_t> data(maxDataLen);  // one buffer for all: each value takes only its own size
  for (DWORD i = 0; i < nValues; ++i) {
    // Both lengths go in as room and come back as the size read, so they are set anew for each
    // value; otherwise a short value would shrink the room for the next.
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD dataLen = maxDataLen;
    rc = ::RegEnumValueW(key.Get(), i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;  // also ERROR_MORE_DATA: the key changed while read
    // The bytes are kept as stored, whatever the type; a string keeps the NUL it was written with.
    entry.Values.push_back(TUserRegValue{Utf8(name.data(), nameLen), type, {data.begin(), data.begin() + dataLen}});
  }
  Keys.push_back(std::move(entry));

  std::wstring sub(maxSubkeyLen + 1, L'\0');
  // The names are gathered before the first descent, so the walk by index is over when deeper keys
  // are read. This key stays open until the recursion returns.
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0; i < nSubkeys; ++i) {
    DWORD subLen = static_cast<DWORD>(sub.size());
    rc = ::RegEnumKeyExW(key.Get(), i, sub.data(), &subLen, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    subkeys.emplace_back(sub.data(), subLen);
  }
  for (const std::wstring& s : subkeys) {
    rc = ReadTree(path + L"\\" + s, Keys);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;  // a key removed meanwhile is no fault
  }
  return ERROR_SUCCESS;
}

// Creates the key and the missing ones above it, or opens it if it exists, then sets the value,
// replacing one of that name. The size is in bytes. Returns 0 or the system's error.
int SetValue(const std::string& sPath, const std::string& sName, DWORD type, const void* data, DWORD size) {
  TKey key;
  LONG rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(sPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, key.Out(), nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
  rc = ::RegSetValueExW(key.Get(), Wide(sName).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  return static_cast<int>(rc);
}

}  // namespace

bool HasUserRegistry() { return true; }

std::optional<std::vector<TUserRegKey>> ReadUserRegTree(const std::string& sPath, int& err) {
  std::vector<TUserRegKey> keys;
  const LONG rc = ReadTree(Wide(sPath), keys);
  err = static_cast<int>(rc);
  // A missing top key fails before ReadTree adds an entry, so an empty list marks this case: it
  // counts as success with nothing found, err 0.
  if (rc == ERROR_FILE_NOT_FOUND && keys.empty()) {
    err = 0;
    return keys;
  }
  // What was read before the error is dropped: callers get the whole tree or nullopt with err set.
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return keys;
}

int CreateUserRegKey(const std::string& sPath) {
  TKey key;
  return static_cast<int>(::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(sPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_READ, nullptr, key.Out(), nullptr));
}

int SetUserRegString(const std::string& sPath, const std::string& sName, const std::string& sText) {
  const std::wstring text = Wide(sText);
  // REG_SZ data includes its NUL and is counted in bytes: "abc" takes (3 + 1) * 2 = 8.
  return SetValue(sPath, sName, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

int SetUserRegDWord(const std::string& sPath, const std::string& sName, uint32_t iValue) {
  const DWORD value = iValue;
  return SetValue(sPath, sName, REG_DWORD, &value, sizeof value);
}

int RemoveUserRegTree(const std::string& sPath) {
  return static_cast<int>(::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sPath).c_str()));
}

std::optional<std::string> ReadIniValue(const std::string& sFile, const std::string& sSection,
                                        const std::string& sKey) {
  // The default is a text no INI value holds, so that a missing key and an
  // empty one stay apart.
  static const wchar_t kMissing[] = L"\x1\x2\x3";
  std::wstring buf(4096, L'\0');
  const DWORD n = ::GetPrivateProfileStringW(Wide(sSection).c_str(), Wide(sKey).c_str(), kMissing, buf.data(),
                                             static_cast<DWORD>(buf.size()), Wide(sFile).c_str());
  // n leaves out the NUL, so the cut drops the padding; without it the comparison with kMissing, 3
  // characters long, could not match.
  buf.resize(n);
  // A missing file, section or key all bring back the default and so end here.
  if (buf == kMissing) return std::nullopt;
  return Utf8(buf.data(), buf.size());
}

}  // namespace qel::os

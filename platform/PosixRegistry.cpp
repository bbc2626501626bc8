/*
 * Answers the registry calls as a system without one and looks up single INI values, with inih
 * calling OnIniEntry per entry and TIniSearch carrying the result.
 */
#include <ini.h>

#include <algorithm>
#include <string_view>

#include "platform/Registry.h"

namespace qel::os {
namespace {

// No registry here: the calls fail as a missing key of Windows would.
constexpr int kNoRegistry = 2;  // ERROR_FILE_NOT_FOUND's number there

bool SameAsciiName(std::string_view a, std::string_view b) {
  // Bytes outside A to Z compare as they are, so Ä and ä in UTF-8 differ.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

struct TIniSearch {
  const std::string& sSection;
  const std::string& sKey;
  std::optional<std::string> Value;
};

int OnIniEntry(void* user, const char* section, const char* name, const char* value) {
  auto* search = static_cast<TIniSearch*>(user);
  // Value is unset only until the first match: with key=1 and then KEY=2 the answer is "1".
  if (!search->Value && section && name && value && SameAsciiName(section, search->sSection) &&
      SameAsciiName(name, search->sKey)) {
    search->Value = value;
  }
  return 1;  // go on: a later syntax error must not hide an earlier key
}

}  // namespace

bool HasUserRegistry() { return false; }

std::optional<std::vector<TUserRegKey>> ReadUserRegTree(const std::string&, int& err) {
  // No error and no keys: the same answer as for a path that does not exist.
  err = 0;
  return std::vector<TUserRegKey>{};
}

int CreateUserRegKey(const std::string&) { return kNoRegistry; }
int SetUserRegString(const std::string&, const std::string&, const std::string&) { return kNoRegistry; }
int SetUserRegDWord(const std::string&, const std::string&, uint32_t) { return kNoRegistry; }
int RemoveUserRegTree(const std::string&) { return kNoRegistry; }

std::optional<std::string> ReadIniValue(const std::string& sFile, const std::string& sSection,
                                        const std::string& sKey) {
  TIniSearch search{sSection, sKey, std::nullopt};
  ::ini_parse(sFile.c_str(), &OnIniEntry, &search);
  // The result of ini_parse is not looked at: a file that cannot be opened leaves Value unset,
  // which is nullopt.
  return search.Value;
}

}  // namespace qel::os

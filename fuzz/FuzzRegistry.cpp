// The settings file: any bytes as a registry export file (REGEDIT4 or 5.00,
// UTF-8 or UTF-16LE, every value form). What was read, written back and read
// again holds the same keys and values; a value set through the writer reads
// back as set, and every other value stays as it was.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "settings/RegistryFile.h"

namespace {

// Value names, like key names, are the same in any case of ASCII letters.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Every key with its values, one text: the facts a reader of the file sees.
// Values named FuzzText or FuzzNumber (in any case: setting them replaces
// an existing "fuzztext") under skipKey are left out.
std::string Dump(const qel::TRegistryFile& reg, std::string_view skipKey = {}) {
  std::string out;
  for (const std::string& key : reg.KeyPaths()) {
    out += "[" + key + "]\n";
    for (const std::string& name : reg.ValueNames(key)) {
      if (key == skipKey && (SameName(name, "FuzzText") || SameName(name, "FuzzNumber"))) continue;
      const qel::TRegValue* v = reg.FindValue(key, name);
      QEL_FUZZ_CHECK(v != nullptr);
      out += name + "=" + std::to_string(v->iType) + ":" + v->sText + ":" + std::to_string(v->iDWord) + ":" +
             std::string(v->Data.begin(), v->Data.end()) + "\n";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qel::TRegistryFile first = qel::TRegistryFile::FromBytes(bytes);
  const std::string facts = Dump(first);
  const qel::TRegistryFile again = qel::TRegistryFile::FromBytes(first.ToBytes());
  QEL_FUZZ_CHECK(Dump(again) == facts);

  // One change through the writer: a text with the characters that need
  // escapes, and a number, under the first key (or a new one).
  const std::vector<std::string> keys = first.KeyPaths();
  const std::string key = keys.empty() ? std::string("HKEY_CURRENT_USER\\Software\\Varentiks\\QEL") : keys.front();
  std::string text = "C:\\Daten\\\"x\" ";
  for (size_t i = 0; i < size && i < 8; ++i) text += static_cast<char>(0x20 + data[i] % 0x5F);  // printable ASCII
  qel::TRegistryFile changed = first;
  changed.SetString(key, "FuzzText", text);
  changed.SetDWord(key, "FuzzNumber", size > 0 ? data[0] * 16777619u : 7u);
  const qel::TRegistryFile reread = qel::TRegistryFile::FromBytes(changed.ToBytes());
  const qel::TRegValue* t = reread.FindValue(key, "FuzzText");
  const qel::TRegValue* n = reread.FindValue(key, "FuzzNumber");
  QEL_FUZZ_CHECK(t != nullptr && t->iType == qel::rvString && t->sText == text);
  QEL_FUZZ_CHECK(n != nullptr && n->iType == qel::rvDWord && n->iDWord == (size > 0 ? data[0] * 16777619u : 7u));
  // Apart from the two, the same facts (the names may have existed before;
  // a key written for them is new).
  if (!keys.empty()) QEL_FUZZ_CHECK(Dump(reread, key) == Dump(first, key));
  return 0;
}

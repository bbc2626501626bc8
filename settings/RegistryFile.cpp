#include "settings/RegistryFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/Files.h"
#include "util/Ansi.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr size_t kHexBytesPerLine = 25;

// ---- Text helpers -----------------------------------------------------------

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Fold(s.substr(0, prefix.size())) == Fold(prefix);
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// A carriage return at the end counts as space: the reader takes one off
// each line, the writer puts one back only in a file of CR LF lines, so a
// line's meaning must not depend on it.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  uint32_t cp = 0;
  while (i < s.size()) {
    if (!NextCodePoint(s, i, cp)) return false;
  }
  return true;
}

// UTF-16LE bytes (no byte-order mark) to UTF-8. An odd last byte is dropped;
// unpaired surrogates become U+FFFD.
std::string Utf16LEToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[k + 1])) << 8);
  };
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    uint32_t cp = unit(k);
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 3 < bytes.size()) {
      const uint32_t lo = unit(k + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        k += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToUtf16LE(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  auto put = [&](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  size_t i = 0;
  uint32_t cp = 0;
  while (i < s.size()) {
    NextCodePoint(s, i, cp);
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::string CutAtNul(std::string s) {
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

// ---- Value lines ------------------------------------------------------------

// Reads a quoted text starting at s[i] == '"' with the escapes \\ and \";
// any other backslash stays as written. Advances i past the closing quote.
bool ParseQuoted(std::string_view s, size_t& i, std::string& out) {
  ++i;
  while (i < s.size()) {
    const char c = s[i++];
    if (c == '"') return true;
    if (c == '\\' && i < s.size() && (s[i] == '\\' || s[i] == '"')) {
      out += s[i++];
    } else {
      out += c;
    }
  }
  return false;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexNumber(std::string_view s, uint32_t& value) {
  s = Trim(s);
  if (s.empty() || s.size() > 8) return false;
  value = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return true;
}

bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& bytes) {
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(',', start);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view tok = Trim(s.substr(start, end - start));
    if (!tok.empty()) {
      uint32_t b = 0;
      if (tok.size() > 2 || !ParseHexNumber(tok, b)) return false;
      bytes.push_back(static_cast<uint8_t>(b));
    }
    start = end + 1;
  }
  return true;
}

enum class TLineKind { Invalid, Assign, Delete };

// Parses one logical value line: name, then '=', then the data.
TLineKind ParseValueLine(std::string_view s, bool bRegedit4, TRegValue& v) {
  size_t i = 0;
  if (s.empty()) return TLineKind::Invalid;
  if (s[0] == '@') {
    i = 1;
  } else if (s[0] != '"' || !ParseQuoted(s, i, v.sName)) {
    return TLineKind::Invalid;
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i >= s.size() || s[i] != '=') return TLineKind::Invalid;
  std::string_view data = Trim(s.substr(i + 1));

  if (data == "-") return TLineKind::Delete;
  if (!data.empty() && data[0] == '"') {
    size_t k = 0;
    std::string text;
    if (!ParseQuoted(data, k, text)) return TLineKind::Invalid;
    v.iType = rvString;
    v.sText = CutAtNul(std::move(text));
    return TLineKind::Assign;
  }
  if (StartsWithNoCase(data, "dword:")) {
    if (!ParseHexNumber(data.substr(6), v.iDWord)) return TLineKind::Invalid;
    v.iType = rvDWord;
    return TLineKind::Assign;
  }
  if (!StartsWithNoCase(data, "hex")) return TLineKind::Invalid;
  data.remove_prefix(3);
  uint32_t type = rvBinary;
  if (!data.empty() && data[0] == '(') {
    const size_t close = data.find(')');
    if (close == std::string_view::npos || !ParseHexNumber(data.substr(1, close - 1), type)) return TLineKind::Invalid;
    data.remove_prefix(close + 1);
  }
  if (data.empty() || data[0] != ':') return TLineKind::Invalid;
  if (!ParseHexBytes(data.substr(1), v.Data)) return TLineKind::Invalid;

  v.iType = type;
  if (type == rvString || type == rvExpandString) {
    // Texts as bytes: UTF-16LE in the 5.00 form, the 8-bit code page in REGEDIT4.
    const std::string_view raw(reinterpret_cast<const char*>(v.Data.data()), v.Data.size());
    v.sText = bRegedit4 ? CutAtNul(AnsiToUtf8(raw)) : CutAtNul(Utf16LEToUtf8(raw));
    v.Data.clear();
  } else if (type == rvDWord) {
    if (v.Data.size() == 4) {
      v.iDWord = static_cast<uint32_t>(v.Data[0]) | (static_cast<uint32_t>(v.Data[1]) << 8) |
                 (static_cast<uint32_t>(v.Data[2]) << 16) | (static_cast<uint32_t>(v.Data[3]) << 24);
      v.Data.clear();
    } else {
      v.iType = rvBinary;  // not readable as a number
    }
  }
  return TLineKind::Assign;
}

std::string NamePart(std::string_view sName) { return sName.empty() ? std::string("@") : Quote(sName); }

// "name"=hex(N):.. lines, wrapped with a trailing backslash as the Windows
// editor does.
std::vector<std::string> HexLines(std::string_view sName, uint32_t iType, std::string_view bytes) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", iType);
  std::vector<std::string> lines{NamePart(sName) + "=" + prefix};
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (k > 0 && k % kHexBytesPerLine == 0) {
      lines.back() += ",\\";
      lines.emplace_back("  ");
    } else if (k > 0) {
      lines.back() += ',';
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[k]));
    lines.back() += hex;
  }
  return lines;
}

// Reads a regular file of at most kMaxRegistryFileSize bytes. A file of
// another type is refused after a stat, without an open: opening a named pipe
// blocks until a writer comes, opening a device may act on it. The open is
// non-blocking besides, for a file replaced between the stat and the open.
bool ReadWholeFile(const std::string& sFile, std::string& out, bool& bMissing, TRegLoadProblem& problem) {
  using TKind = TRegLoadProblem::TKind;
  bMissing = false;
  const auto fail = [&](TKind kind, int err, const os::TFileInfo* info) {
    problem.kind = kind;
    problem.iErrno = err;
    if (info != nullptr) {
      problem.iMode = info->type;
      problem.iSize = info->size;
    }
    return false;
  };
  os::TFileInfo info;
  if (const int err = os::InfoOf(sFile, true, info)) {
    bMissing = os::IsNotFound(err);
    return bMissing ? false : fail(TKind::Unreadable, err, nullptr);
  }
  if (info.type != os::kTypeRegular) return fail(TKind::NotAFile, 0, &info);
  if (info.size > kMaxRegistryFileSize) return fail(TKind::TooLarge, 0, &info);

  // Opened without waiting: what is a named pipe by now is refused.
  os::TFileHandle file = os::kNoFile;
  if (const int err = os::OpenForReading(sFile, file, info)) {
    bMissing = os::IsNotFound(err);
    return bMissing ? false : fail(TKind::Unreadable, err, nullptr);
  }
  bool bOk = info.type == os::kTypeRegular || fail(TKind::NotAFile, 0, &info);
  // Never more than the bound plus one byte, also when the file grows.
  char buf[65536];
  while (bOk) {
    size_t n = 0;
    if (const int err = os::ReadFile(file, buf, sizeof buf, n)) bOk = fail(TKind::Unreadable, err, nullptr);
    if (n == 0) break;
    out.append(buf, n);
    if (out.size() > kMaxRegistryFileSize) {
      problem.iSize = out.size();
      bOk = fail(TKind::TooLarge, 0, nullptr);
    }
  }
  os::CloseFile(file);
  if (!bOk) out.clear();
  return bOk;
}

}  // namespace

std::string NormalizeKey(std::string_view sKey) {
  std::string out;
  size_t start = 0;
  while (start <= sKey.size()) {
    size_t end = sKey.find('\\', start);
    if (end == std::string_view::npos) end = sKey.size();
    const std::string_view part = Trim(sKey.substr(start, end - start));
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

// ---- Loading ----------------------------------------------------------------

TRegistryFile TRegistryFile::Load(const std::string& sFile, bool* bOk, TRegLoadProblem* problem) {
  std::string bytes;
  bool bMissing = false;
  TRegLoadProblem why;
  const bool bRead = !sFile.empty() && ReadWholeFile(sFile, bytes, bMissing, why);
  if (bOk) *bOk = bRead || bMissing;
  if (problem) *problem = why;
  return bRead ? FromBytes(bytes) : TRegistryFile();
}

TRegistryFile TRegistryFile::FromBytes(std::string_view sBytes) {
  TRegistryFile f;
  std::string text;
  if (sBytes.starts_with("\xFF\xFE")) {
    f.FEncoding = TEncoding::Utf16LE;
    text = Utf16LEToUtf8(sBytes.substr(2));
  } else if (sBytes.starts_with("\xEF\xBB\xBF")) {
    f.FEncoding = TEncoding::Utf8Bom;
    text = sBytes.substr(3);
  } else if (IsValidUtf8(sBytes)) {
    f.FEncoding = TEncoding::Utf8;
    text = sBytes;
  } else {
    f.FEncoding = TEncoding::Ansi;
    text = AnsiToUtf8(sBytes);
  }

  const size_t firstLf = text.find('\n');
  f.FCrLf = firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r';
  f.FFinalEol = text.empty() || text.back() == '\n';
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f.FLines.push_back(std::move(line));
    start = end + 1;
  }
  f.Parse();
  return f;
}

void TRegistryFile::Parse() {
  FKeys.clear();
  FRegedit4 = false;
  for (const std::string& line : FLines) {
    const std::string_view t = Trim(line);
    if (t.empty()) continue;
    FRegedit4 = (t == kHeader4);
    break;
  }

  TKey* current = nullptr;
  for (size_t i = 0; i < FLines.size(); ++i) {
    const std::string_view t = Trim(FLines[i]);
    if (t.empty() || t[0] == ';') continue;

    if (t.front() == '[' && t.back() == ']' && t.size() >= 2) {
      std::string_view inner = t.substr(1, t.size() - 2);
      current = nullptr;
      if (!inner.empty() && inner[0] == '-') {
        // The key and the keys below it: in the sorted map, those whose path
        // starts with "key\" stand together (no look at the other keys).
        const std::string folded = Fold(NormalizeKey(inner.substr(1)));
        FKeys.erase(folded);
        const std::string below = folded + '\\';
        auto end = FKeys.lower_bound(below);
        const auto begin = end;
        while (end != FKeys.end() && end->first.starts_with(below)) ++end;
        FKeys.erase(begin, end);
        continue;
      }
      const std::string path = NormalizeKey(inner);
      if (path.empty()) continue;
      TKey& key = FKeys[Fold(path)];
      if (key.sPath.empty()) key.sPath = path;
      key.iInsertAt = i + 1;
      current = &key;
      continue;
    }

    if (t[0] != '"' && t[0] != '@') continue;  // header line or something unknown

    // Join continuation lines (trailing backslash) into one logical line. A
    // blank line, a key, a value or a comment is never a continuation, so a
    // stray backslash cannot swallow what follows.
    const size_t first = i;
    std::string logical(TrimRight(FLines[i]));
    while (!logical.empty() && logical.back() == '\\' && i + 1 < FLines.size()) {
      const std::string_view next = Trim(FLines[i + 1]);
      if (next.empty() || std::string_view("[\"@;").find(next.front()) != std::string_view::npos) break;
      logical.pop_back();
      ++i;
      logical += next;
    }
    if (current == nullptr) continue;

    TRegValue v;
    const TLineKind kind = ParseValueLine(TrimLeft(logical), FRegedit4, v);
    if (kind == TLineKind::Invalid) continue;
    // One look-up in the index per value line. A removed value stays in
    // Values until the end, left out of the index; Compact drops it.
    std::string folded = Fold(v.sName);
    if (kind == TLineKind::Delete) {
      current->ValueIndex.erase(folded);
      current->ValueLines.erase(folded);
    } else {
      const auto [at, bNew] = current->ValueIndex.try_emplace(folded, current->Values.size());
      if (bNew) {
        current->Values.push_back(std::move(v));
      } else {
        current->Values[at->second] = std::move(v);
      }
      current->ValueLines[std::move(folded)] = {first, i - first + 1};
    }
    current->iInsertAt = i + 1;
  }
  for (auto& [path, key] : FKeys) key.Compact();
}

// Drops the values that the index no longer names (removed by "name"=-) and
// numbers the rest anew, keeping their order.
void TRegistryFile::TKey::Compact() {
  std::vector<TRegValue> kept;
  kept.reserve(ValueIndex.size());
  for (size_t k = 0; k < Values.size(); ++k) {
    const auto at = ValueIndex.find(Fold(Values[k].sName));
    if (at == ValueIndex.end() || at->second != k) continue;
    at->second = kept.size();
    kept.push_back(std::move(Values[k]));
  }
  Values = std::move(kept);
}

// ---- Queries ----------------------------------------------------------------

const TRegistryFile::TKey* TRegistryFile::FindKey(std::string_view sKey) const {
  const auto it = FKeys.find(Fold(NormalizeKey(sKey)));
  return it == FKeys.end() ? nullptr : &it->second;
}

bool TRegistryFile::KeyExists(std::string_view sKey) const {
  const std::string folded = Fold(NormalizeKey(sKey));
  if (folded.empty()) return false;
  const auto it = FKeys.lower_bound(folded);
  if (it == FKeys.end()) return false;
  return it->first == folded || it->first.starts_with(folded + '\\');
}

const TRegValue* TRegistryFile::FindValue(std::string_view sKey, std::string_view sName) const {
  const TKey* key = FindKey(sKey);
  if (key == nullptr) return nullptr;
  const auto at = key->ValueIndex.find(Fold(sName));
  return at == key->ValueIndex.end() ? nullptr : &key->Values[at->second];
}

std::vector<std::string> TRegistryFile::KeyPaths() const {
  std::vector<std::string> paths;
  for (const auto& [folded, key] : FKeys) paths.push_back(key.sPath);
  return paths;
}

std::vector<std::string> TRegistryFile::SubkeyNames(std::string_view sKey) const {
  const std::string path = NormalizeKey(sKey);
  const std::string prefix = Fold(path) + '\\';
  std::vector<std::string> names;
  std::set<std::string> folded;
  for (auto it = FKeys.lower_bound(prefix); it != FKeys.end() && it->first.starts_with(prefix); ++it) {
    const std::string rest = it->second.sPath.substr(prefix.size());
    std::string child = rest.substr(0, rest.find('\\'));
    if (!folded.insert(Fold(child)).second) continue;
    names.push_back(std::move(child));
  }
  return names;
}

std::vector<std::string> TRegistryFile::ValueNames(std::string_view sKey) const {
  std::vector<std::string> names;
  if (const TKey* key = FindKey(sKey)) {
    for (const TRegValue& v : key->Values) names.push_back(v.sName);
  }
  return names;
}

// ---- Changes ----------------------------------------------------------------

void TRegistryFile::AddLine(std::string sLine) {
  if (FLines.empty()) {
    FLines.emplace_back(kHeader5);
    FLines.emplace_back();
  }
  FLines.push_back(std::move(sLine));
  FFinalEol = true;
}

void TRegistryFile::CreateKey(std::string_view sKey) {
  const std::string path = NormalizeKey(sKey);
  if (path.empty() || KeyExists(path)) return;
  if (!FLines.empty() && !Trim(FLines.back()).empty()) AddLine("");
  AddLine("[" + path + "]");
  AddLine("");
  Parse();
}

void TRegistryFile::SetValueLines(std::string_view sKey, std::string_view sName, std::vector<std::string> NewLines) {
  const std::string path = NormalizeKey(sKey);
  if (path.empty()) return;
  if (FindKey(path) == nullptr) {
    // An implied key (only keys below it have sections) gets a section too.
    if (!FLines.empty() && !Trim(FLines.back()).empty()) AddLine("");
    AddLine("[" + path + "]");
    AddLine("");
    Parse();
  }
  const TKey* key = FindKey(path);
  if (key == nullptr) return;
  const auto at = key->ValueLines.find(Fold(sName));
  if (at != key->ValueLines.end()) {
    const auto [first, count] = at->second;
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(first),
                 FLines.begin() + static_cast<std::ptrdiff_t>(first + count));
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(first), NewLines.begin(), NewLines.end());
  } else {
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(key->iInsertAt), NewLines.begin(), NewLines.end());
  }
  Parse();
}

// An existing value keeps the letter case of its name.
std::string TRegistryFile::StoredName(std::string_view sKey, std::string_view sName) const {
  const TRegValue* old = FindValue(sKey, sName);
  return std::string(old ? std::string_view(old->sName) : sName);
}

void TRegistryFile::SetString(std::string_view sKey, std::string_view sValueName, std::string_view sText) {
  const std::string sName = StoredName(sKey, sValueName);
  if (sText.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) {
    SetValueLines(sKey, sName, {NamePart(sName) + "=" + Quote(sText)});
    return;
  }
  // Line breaks cannot stand inside quotes: store the text as hex(1) bytes.
  std::string bytes = FRegedit4 ? Utf8ToAnsi(sText) + '\0' : Utf8ToUtf16LE(sText) + std::string(2, '\0');
  SetValueLines(sKey, sName, HexLines(sName, rvString, bytes));
}

void TRegistryFile::SetDWord(std::string_view sKey, std::string_view sValueName, uint32_t iValue) {
  const std::string sName = StoredName(sKey, sValueName);
  char data[16];
  std::snprintf(data, sizeof data, "dword:%08x", iValue);
  SetValueLines(sKey, sName, {NamePart(sName) + "=" + data});
}

TRegistryFile TRegistryFile::FromUserRegistry(const std::vector<os::TUserRegKey>& Keys) {
  // Every value in the hex(N) form, which holds each type byte for byte.
  std::string text = "Windows Registry Editor Version 5.00\n";
  for (const os::TUserRegKey& key : Keys) {
    text += "\n[HKEY_CURRENT_USER\\" + key.sPath + "]\n";
    for (const os::TUserRegValue& v : key.Values) {
      const std::string_view bytes(reinterpret_cast<const char*>(v.Data.data()), v.Data.size());
      for (const std::string& line : HexLines(v.sName, v.iType, bytes)) text += line + "\n";
    }
  }
  return FromBytes(text);
}

// ---- Saving -----------------------------------------------------------------

std::string TRegistryFile::ToBytes() const {
  const char* eol = FCrLf ? "\r\n" : "\n";
  std::string text;
  for (size_t i = 0; i < FLines.size(); ++i) {
    text += FLines[i];
    if (i + 1 < FLines.size() || FFinalEol) text += eol;
  }
  switch (FEncoding) {
    case TEncoding::Utf8: return text;
    case TEncoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case TEncoding::Utf16LE: return "\xFF\xFE" + Utf8ToUtf16LE(text);
    case TEncoding::Ansi: {
      // Windows-1252 bytes that would be taken for UTF-8 (or UTF-16) when
      // read again would change the texts, e.g. once an edit has replaced
      // the only bytes that are not UTF-8: such a file is written in UTF-8,
      // which keeps every text.
      std::string ansi = Utf8ToAnsi(text);
      const bool bAscii = std::all_of(ansi.begin(), ansi.end(), [](char c) { return (c & 0x80) == 0; });
      if ((IsValidUtf8(ansi) && !bAscii) || ansi.starts_with("\xFF\xFE")) return text;
      return ansi;
    }
  }
  return text;
}

bool TRegistryFile::Save(const std::string& sFile) const {
  if (sFile.empty()) return false;
  try {
    // Through a symbolic link, the file it leads to is replaced.
    std::string target = sFile;
    os::TFileInfo info;
    if (os::InfoOf(sFile, false, info) == 0 && info.type == os::kTypeLink) {
      if (std::string real = os::ResolvedName(sFile); !real.empty()) target = std::move(real);
    }
    const std::string dir = GetFileDir(target);
    if (!dir.empty() && !DirExist(dir) && !ForceDir(dir)) return false;

    std::string tmp = target + ".XXXXXX";
    os::TFileHandle file = os::kNoFile;
    if (os::CreateUniqueFile(tmp, file) != 0) return false;
    os::CopyPermissions(file, target);
    const std::string bytes = ToBytes();
    const bool bWritten = os::WriteFile(file, bytes.data(), bytes.size()) == 0 && os::SyncFile(file) == 0;
    if (os::CloseFile(file) != 0 || !bWritten || os::MoveFile(tmp, target) != 0) {
      os::RemoveFile(tmp);
      return false;
    }
    if (!dir.empty()) os::SyncFolder(dir);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qel

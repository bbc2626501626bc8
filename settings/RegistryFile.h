// Reader and writer of the registry file: the Windows registry export format.
//
// The registry of this platform is one such text file, so that settings
// exported from a Windows installation of the family can be used as they are.
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//
//   ; comment
//   [HKEY_CURRENT_USER\Software\Varentiks\QEL]
//   "Language"=dword:00000001
//   "FileDir"="C:\\Daten\\"                      (escapes \\ and \")
//   "Path"=hex(2):25,00,54,00,00,00              (expandable string, UTF-16LE;
//                                                 single bytes in REGEDIT4 files)
//   "Blob"=hex:01,02,\                           (other hex forms: other types;
//     03                                          backslash continues the line)
//   @="default value of the key"
//   "Gone"=-                                     (removes the value)
//   [-HKEY_CURRENT_USER\Software\Old]            (removes the key and below)
//
// The file may be UTF-8 (with or without byte-order mark), UTF-16LE with
// byte-order mark (as the Windows editor writes it), or, failing UTF-8,
// Windows-1252 (older REGEDIT4 exports). Key and value names compare without
// regard to ASCII letter case. A key exists when it has a section of its own or
// when a key below it has one.
//
// Changes keep every other line of the file byte for byte (encoding and line
// ends included) and replace the file atomically: a temporary file beside it
// is written, flushed and renamed over it.
//
// A file is read only when it is a regular file of at most
// kMaxRegistryFileSize bytes: a folder, a named pipe or a device is refused
// without being opened (so nothing blocks on it), and so is a larger file
// (real files of the family hold a few KB). Reading is linear in the size.
//
// Not thread-safe; an instance belongs to one task.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace qel {

// Registry value types, numbered as in the export format's hex(N) form.
enum TRegValueType : uint32_t {
  rvNone = 0,
  rvString = 1,        // "text" or hex(1)
  rvExpandString = 2,  // hex(2)
  rvBinary = 3,        // hex:
  rvDWord = 4,         // dword: or hex(4) with four bytes
  rvMultiString = 7,
  rvQWord = 11,
};

// The largest registry file read, in bytes.
inline constexpr uint64_t kMaxRegistryFileSize = uint64_t{1} << 20;

// Why Load did not read an existing file.
struct TRegLoadProblem {
  enum class TKind {
    None,        // read, or missing
    Unreadable,  // stat, open or read failed: iErrno
    NotAFile,    // not a regular file: iMode holds its type (S_IFMT bits)
    TooLarge,    // more than kMaxRegistryFileSize bytes: iSize (at least)
  };
  TKind kind = TKind::None;
  int iErrno = 0;
  uint32_t iMode = 0;
  uint64_t iSize = 0;
};

struct TRegValue {
  std::string sName;  // as written in the file; "" is the key's default value (@)
  uint32_t iType = rvNone;
  std::string sText;          // rvString, rvExpandString: UTF-8, up to the first NUL
  uint32_t iDWord = 0;        // rvDWord
  std::vector<uint8_t> Data;  // every other type: the bytes as stored
};

// A key path as the file names its keys: each component trimmed of blanks,
// empty ones dropped, joined by single backslashes.
std::string NormalizeKey(std::string_view sKey);

class TRegistryFile {
 public:
  enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Ansi };

  // An empty registry; saved, it becomes a UTF-8 file of the 5.00 form.
  TRegistryFile() = default;

  // Reads sFile. A missing file is an empty registry; bOk is false only when
  // an existing file could not be read (it is then also empty), and problem
  // then says why. Never blocks on a file that is not a regular one.
  static TRegistryFile Load(const std::string& sFile, bool* bOk = nullptr, TRegLoadProblem* problem = nullptr);
  // Interprets the bytes of a file.
  static TRegistryFile FromBytes(std::string_view sBytes);
  // The keys of the system's registry (os::ReadUserRegTree) as an export of
  // them would hold them, below HKEY_CURRENT_USER.
  static TRegistryFile FromUserRegistry(const std::vector<os::TUserRegKey>& Keys);

  // Key paths are full paths from the hive, e.g.
  // "HKEY_CURRENT_USER\Software\Varentiks\QEL"; empty components are ignored.
  bool KeyExists(std::string_view sKey) const;
  // Nullptr when the key or value does not exist.
  const TRegValue* FindValue(std::string_view sKey, std::string_view sName) const;
  // Names of the direct subkeys and of the values, in file order, once each.
  std::vector<std::string> SubkeyNames(std::string_view sKey) const;
  std::vector<std::string> ValueNames(std::string_view sKey) const;
  // Every key that has a section of its own, as first written, sorted by its
  // folded path.
  std::vector<std::string> KeyPaths() const;

  // Changes in memory; Save writes them. CreateKey of an existing key changes
  // nothing. SetString and SetDWord replace the value where it stands or add it
  // at the end of the key's section, creating the key when needed.
  void CreateKey(std::string_view sKey);
  void SetString(std::string_view sKey, std::string_view sName, std::string_view sText);
  void SetDWord(std::string_view sKey, std::string_view sName, uint32_t iValue);

  // The file's bytes in the encoding it was read in.
  std::string ToBytes() const;
  // Writes the file atomically, creating its folder when missing. False when
  // anything fails; the old file is then untouched.
  bool Save(const std::string& sFile) const;

 private:
  struct TKey {
    std::string sPath;                                            // as first written, without brackets
    std::vector<TRegValue> Values;                                // last assignment of each name wins
    std::map<std::string, size_t> ValueIndex;                     // folded name -> index in Values
    size_t iInsertAt = 0;                                         // line after the last value line of its last section
    std::map<std::string, std::pair<size_t, size_t>> ValueLines;  // folded name -> first line, line count

    void Compact();
  };

  void Parse();
  void AddLine(std::string sLine);
  void SetValueLines(std::string_view sKey, std::string_view sName, std::vector<std::string> NewLines);
  const TKey* FindKey(std::string_view sKey) const;
  std::string StoredName(std::string_view sKey, std::string_view sName) const;

  std::vector<std::string> FLines;  // physical lines, UTF-8, without line ends
  TEncoding FEncoding = TEncoding::Utf8;
  bool FCrLf = false;
  bool FFinalEol = true;
  bool FRegedit4 = false;
  std::map<std::string, TKey> FKeys;  // by folded path
};

}  // namespace qel

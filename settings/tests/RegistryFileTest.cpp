/*
 * Feeds .reg text to TRegistryFile, checks what look-ups find in it, then edits the result and
 * checks the bytes that would be written. Most tests stay in memory and go from FromBytes through
 * FindValue and the setters to ToBytes. Those on the sandbox fixture go through Load and Save on
 * real files, for links, folders, the size bound and things that are not regular files. One sample
 * text and one set of expectations serve both the UTF-8 and the UTF-16 test, so the two encodings
 * must give the same registry. Where the written form itself is not the point, the bytes are read
 * back into a second object and compared there.
 */
#include "settings/RegistryFile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "settings/tests/AllocationCount.h"
#include "settings/tests/Sandbox.h"

namespace qel {
namespace {

// The key most fixtures fill. Look-ups take the path with its HKEY_CURRENT_USER part, while
// FromUserRegistry is given paths without it.
constexpr const char* kQel = "HKEY_CURRENT_USER\\Software\\Varentiks\\QEL";

// UTF-8 (ASCII and two-byte sequences) to UTF-16LE, enough for the fixtures.
std::string Utf16(std::string_view s) {
  // Bytes only, with neither a byte order mark nor a closing NUL; callers add those where the
  // fixture needs them.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto cp = static_cast<unsigned char>(s[i]);
    uint32_t u = cp;
    // A lead byte gives five bits and its follower six: ü is C3 BC, so 03 shifted by six is C0,
    // and with 3C it makes FC. The increment steps over the follower, so the input must not end in
    // a lead byte.
    if ((cp & 0xE0) == 0xC0) u = ((cp & 0x1Fu) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3Fu);
    // Low byte first. Two-byte sequences end at 7FF, so one 16-bit unit is enough for each
    // character.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// In 5.00 text the hex(1) and hex(2) bytes are UTF-16LE whatever the file's own encoding: fc,00 is
// ü, and the closing 00,00 must not show up in the text. "Gone" and the key "Old" are first set
// and then deleted by a later line, so the order of lines matters to the result. The lines end in
// LF; the UTF-16 test turns them into CR LF.
const char* const kEveryForm =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; exported for the tests\n"
    "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n"
    "\"FileDir\"=\"C:\\\\Daten\\\\ \\\"neu\\\"\"\n"
    "\"Language\"=dword:0000000a\n"
    "\"Negative\"=dword:FFFFFFFF\n"
    "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,78,00,00,00\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03,04\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\n"
    "\"Word\"=hex(4):0a,00,00,00\n"
    "\"Text1\"=hex(1):fc,00,00,00\n"
    "@=\"Standard\"\n"
    "\"Gone\"=\"x\"\n"
    "\"Gone\"=-\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL\\Prototype\\Deep]\n"
    "\"VersionPC\"=dword:00000003\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Old]\n"
    "\"x\"=\"y\"\n"
    "[-HKEY_CURRENT_USER\\Software\\Old]\n";

// Shared by the UTF-8 and UTF-16 tests. A failing ASSERT leaves only this function, not the test
// that called it; it stands before a pointer is used that would be null for an absent value.
void ExpectEveryForm(const TRegistryFile& f) {
  const TRegValue* v = f.FindValue(kQel, "FileDir");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iType, rvString);
  // The file escapes backslash and quote with a backslash each, so the doubled backslash reads as
  // one and the inner quotes do not end the text.
  EXPECT_EQ(v->sText, "C:\\Daten\\ \"neu\"");

  v = f.FindValue(kQel, "Language");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iType, rvDWord);
  EXPECT_EQ(v->iDWord, 10u);
  // The number is unsigned here; its sign is a matter for whoever reads it.
  EXPECT_EQ(f.FindValue(kQel, "Negative")->iDWord, 0xFFFFFFFFu);

  v = f.FindValue(kQel, "Path");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iType, rvExpandString);
  EXPECT_EQ(v->sText, "%TEMP%\\x");

  v = f.FindValue(kQel, "Blob");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iType, rvBinary);
  // The backslash after 02 carries the value on to the next line, whose indentation is skipped, so
  // four bytes come out and not two.
  EXPECT_EQ(v->Data, (std::vector<uint8_t>{1, 2, 3, 4}));

  EXPECT_EQ(f.FindValue(kQel, "Multi")->iType, rvMultiString);
  // A dword spelled as hex(4) is the same type as one spelled dword:, with its bytes low first:
  // 0a,00,00,00 is 10.
  EXPECT_EQ(f.FindValue(kQel, "Word")->iType, rvDWord);
  EXPECT_EQ(f.FindValue(kQel, "Word")->iDWord, 10u);
  EXPECT_EQ(f.FindValue(kQel, "Text1")->sText, "\xC3\xBC");  // ü
  // The default value, written as @ in the file, goes by the empty name, both here and in the list
  // of names below.
  EXPECT_EQ(f.FindValue(kQel, "")->sText, "Standard");
  EXPECT_EQ(f.FindValue(kQel, "Gone"), nullptr);

  // Names come in the order of the file, not sorted.
  EXPECT_EQ(f.ValueNames(kQel), (std::vector<std::string>{"FileDir", "Language", "Negative", "Path", "Blob", "Multi",
                                                          "Word", "Text1", ""}));
  // The file writes only Prototype\Deep. The part directly below the asked key is listed, not the
  // whole rest of the path.
  EXPECT_EQ(f.SubkeyNames(kQel), (std::vector<std::string>{"Prototype"}));
  EXPECT_TRUE(f.KeyExists("HKEY_CURRENT_USER\\Software\\Varentiks\\QEL\\Prototype"));  // only a key below it
  EXPECT_FALSE(f.KeyExists("HKEY_CURRENT_USER\\Software\\Old"));
  // The path is a prefix of an existing one as text, but its last component is cut short, so it is
  // no key.
  EXPECT_FALSE(f.KeyExists("HKEY_CURRENT_USER\\Software\\Varentiks\\QE"));
}

TEST(RegistryFileTest, ReadsEveryValueFormOfAUtf8File) {
  const TRegistryFile f = TRegistryFile::FromBytes(kEveryForm);
  ExpectEveryForm(f);
  // Names compare without regard to case, key path components too.
  const TRegValue* v = f.FindValue("hkey_current_user\\SOFTWARE\\varentiks\\qel", "LANGUAGE");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iDWord, 10u);
}

TEST(RegistryFileTest, ReadsAUtf16FileWithByteOrderMarkAndCrLf) {
  std::string text = kEveryForm;
  // After the insertion the LF stands at at + 1, so a step of two passes it. A step of one would
  // find the same LF again and never end.
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
  // FF FE is the UTF-16LE byte order mark. The added key holds letters above ASCII outside any hex
  // data, to check that they come out as UTF-8.
  const TRegistryFile f =
      TRegistryFile::FromBytes("\xFF\xFE" + Utf16(text + "[HKEY_CURRENT_USER\\A]\n\"G\"=\"Grüße\"\n"));
  ExpectEveryForm(f);
  EXPECT_EQ(f.FindValue("HKEY_CURRENT_USER\\A", "G")->sText, "Grüße");
}

TEST(RegistryFileTest, TheSystemsRegistryReadsAsItsExportWould) {
  // Turns a string into raw value data. Two NUL bytes after it form one UTF-16 terminator.
  auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // The numbers are the registry's own value types: 1 text, 2 expandable text, 3 binary, 4 dword.
  // They stand as numbers because this is the form the system delivers, before any .reg text
  // exists.
  const std::vector<os::TUserRegKey> keys = {
      {"Software\\Varentiks\\QEL",
       {{"Language", 4, {2, 0, 0, 0}},
        {"FileDir", 1, bytes(Utf16("D:\\Daten \"München\"") + std::string(2, '\0'))},
        {"Path", 2, bytes(Utf16("%T%") + std::string(2, '\0') + Utf16("junk"))},  // cut at the NUL
        {"", 1, bytes(Utf16("default") + std::string(2, '\0'))},
        {"Blob", 3, {1, 2, 3}},
        {"Short", 4, {1, 2}},  // no number: binary
        {"Empty", 1, {}}}},
      {"Software\\Varentiks\\QEL\\Prototype", {{"VersionPC", 4, {0x10, 0x27, 0, 0}}}},
  };
  const TRegistryFile f = TRegistryFile::FromUserRegistry(keys);
  EXPECT_EQ(f.FindValue(kQel, "language")->iDWord, 2u);
  EXPECT_EQ(f.FindValue(kQel, "FileDir")->sText, "D:\\Daten \"München\"");
  EXPECT_EQ(f.FindValue(kQel, "Path")->iType, rvExpandString);
  EXPECT_EQ(f.FindValue(kQel, "Path")->sText, "%T%");
  EXPECT_EQ(f.FindValue(kQel, "")->sText, "default");
  EXPECT_EQ(f.FindValue(kQel, "Blob")->Data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(f.FindValue(kQel, "Short")->iType, rvBinary);
  // Data of no bytes at all, without even a terminator, is still a present value with an empty
  // text.
  EXPECT_EQ(f.FindValue(kQel, "Empty")->sText, "");
  // 10 27 00 00, low byte first, is 0x2710, which is 10000.
  EXPECT_EQ(f.FindValue(std::string(kQel) + "\\Prototype", "VersionPC")->iDWord, 10000u);
  EXPECT_EQ(f.SubkeyNames(kQel), std::vector<std::string>{"Prototype"});
}

TEST(RegistryFileTest, ReadsARegedit4FileInTheWindowsCodePage) {
  // FC is ü in Windows-1252, both in quoted text and in hex(2) data. Under this header each hex
  // byte is one character and a single 00 ends the text; read as in a 5.00 file, 25,54 would be
  // one UTF-16 unit.
  const TRegistryFile f = TRegistryFile::FromBytes(
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\r\n"
      "\"Firma\"=\"M\xFCller\"\r\n"
      "\"Path\"=hex(2):25,54,25,fc,00\r\n");
  EXPECT_EQ(f.FindValue(kQel, "Firma")->sText, "Müller");
  EXPECT_EQ(f.FindValue(kQel, "Path")->sText, "%T%ü");  // single bytes in REGEDIT4
}

TEST(RegistryFileTest, ChangesKeepEveryOtherLineAndTheLineEnds) {
  // The input has what a careless rewrite would lose: a comment, a value over two lines, unusual
  // spaces around the equals sign, and a last line without a line end.
  TRegistryFile f = TRegistryFile::FromBytes(
      "REGEDIT4\r\n"
      "\r\n"
      "; keep me\r\n"
      "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\r\n"
      "\"Language\"=dword:00000001\r\n"
      "\"Blob\"=hex:01,\\\r\n"
      "   02\r\n"
      "\"Odd\"  =  \"spacing kept\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"a\"=\"b\"");
  f.SetDWord(kQel, "LANGUAGE", 2);  // the stored name keeps its case
  f.SetDWord(kQel, "Blob", 5);      // both lines of the old value go
  f.SetString(kQel, "New", "C:\\x");
  f.CreateKey("HKEY_CURRENT_USER\\Software\\Varentiks\\QEL_Prototypes\\lab1");
  f.CreateKey("HKEY_CURRENT_USER\\Software\\Other");  // exists: nothing changes
  // "New" goes after the last value of its key and before the blank line that closes the block.
  // The last line gets the CR LF it lacked before the new key follows, or the header would be
  // glued to it. Lines that no edit touched come back byte for byte.
  EXPECT_EQ(f.ToBytes(),
            "REGEDIT4\r\n"
            "\r\n"
            "; keep me\r\n"
            "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\r\n"
            "\"Language\"=dword:00000002\r\n"
            "\"Blob\"=dword:00000005\r\n"
            "\"Odd\"  =  \"spacing kept\"\r\n"
            "\"New\"=\"C:\\\\x\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
            "\"a\"=\"b\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL_Prototypes\\lab1]\r\n"
            "\r\n");
}

TEST(RegistryFileTest, Utf16FileStaysUtf16AndTextsWithLineBreaksBecomeHex) {
  // The file has only its header, so the key for the new value must be made too. Mark, encoding
  // and CR LF are taken over from what was read.
  TRegistryFile f = TRegistryFile::FromBytes("\xFF\xFE" + Utf16("Windows Registry Editor Version 5.00\r\n"));
  f.SetString("HKEY_CURRENT_USER\\K", "Note", "a\nb");
  const std::string bytes = f.ToBytes();
  // A quoted text has to fit on one line, so one with a line break is written as its UTF-16 bytes:
  // 61,00 for a, 0a,00 for the LF, 62,00 for b and 00,00 as the end.
  EXPECT_EQ(bytes, "\xFF\xFE" + Utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n"
                                      "\"Note\"=hex(1):61,00,0a,00,62,00,00,00\r\n\r\n"));
  EXPECT_EQ(TRegistryFile::FromBytes(bytes).FindValue("HKEY_CURRENT_USER\\K", "note")->sText, "a\nb");
}

TEST(RegistryFileTest, AStrayBackslashContinuesNoKeyOrValue) {
  // The line after "x" starts with a quote, which no hex data does, so it is a value of its own
  // although the backslash announces more data. The backslash of "z" has nothing after it at all.
  TRegistryFile f =
      TRegistryFile::FromBytes("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n\"y\"=dword:1\n\"z\"=hex:02,\\\n");
  const TRegValue* y = f.FindValue("HKEY_CURRENT_USER\\A", "y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->iDWord, 1u);
  f.SetDWord("HKEY_CURRENT_USER\\B", "v", 3);  // a new key right after the stray backslash
  // The check needs the text read back: f knows the new key in any case, but in the written text
  // its header could be swallowed by the backslash before it.
  const TRegistryFile g = TRegistryFile::FromBytes(f.ToBytes());
  ASSERT_NE(g.FindValue("HKEY_CURRENT_USER\\B", "v"), nullptr);
  EXPECT_EQ(g.FindValue("HKEY_CURRENT_USER\\B", "v")->iDWord, 3u);
}

// A file of LF lines with a stray CR before a line's end: the key is read
// the same before and after writing the file back (the writer does not put
// the CR that the reader took off back into an LF file).
TEST(RegistryFileTest, AStrayCarriageReturnChangesNoLine) {
  const TRegistryFile f =
      TRegistryFile::FromBytes("REGEDIT4\n\r\n[HKEY_CURRENT_USER\\A]\r\r\n\"x\"=dword:00000001\r\r\n");
  ASSERT_NE(f.FindValue("HKEY_CURRENT_USER\\A", "x"), nullptr);
  const TRegistryFile g = TRegistryFile::FromBytes(f.ToBytes());
  // Compared with what the first reading gave, so a CR that stuck to the header on the second pass
  // would show as another path.
  EXPECT_EQ(g.KeyPaths(), f.KeyPaths());
  ASSERT_NE(g.FindValue("HKEY_CURRENT_USER\\A", "x"), nullptr);
  EXPECT_EQ(g.FindValue("HKEY_CURRENT_USER\\A", "x")->iDWord, 1u);
}

// A Windows-1252 file whose only byte that is not UTF-8 goes with an edit:
// written back as Windows-1252 it would read as UTF-8 ("Ã¿" as "ÿ"); the
// texts stay as they were.
TEST(RegistryFileTest, AnEditedWindows1252FileKeepsItsTexts) {
  const std::string key = "HKEY_CURRENT_USER\\K\xC3\xBF";  // "KÃ¿" in Windows-1252
  // F7 can never occur in UTF-8, so the whole file is taken as Windows-1252. That makes C3 BF two
  // letters, U+00C3 and U+00BF, instead of the one ÿ they spell in UTF-8.
  TRegistryFile f = TRegistryFile::FromBytes("REGEDIT4\r\n\r\n[" + key + "]\r\n\"Old\"=\"\xF7\"\r\n");
  const std::vector<std::string> keys = f.KeyPaths();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], "HKEY_CURRENT_USER\\K\u00C3\u00BF");
  f.SetString(keys[0], "Old", "plain");
  // Reading back compares the texts alone and leaves open which encoding the writer picks for
  // them.
  const TRegistryFile g = TRegistryFile::FromBytes(f.ToBytes());
  EXPECT_EQ(g.KeyPaths(), keys);
  ASSERT_NE(g.FindValue(keys[0], "Old"), nullptr);
  EXPECT_EQ(g.FindValue(keys[0], "Old")->sText, "plain");
}

TEST(RegistryFileTest, AnEmptyRegistryIsSavedAsA500File) {
  // No file was read, so there is no header or line end to take over. The defaults show in the
  // expected text: the 5.00 header, LF, no byte order mark.
  TRegistryFile f;
  f.SetDWord("HKEY_CURRENT_USER\\K", "V", 7);
  EXPECT_EQ(f.ToBytes(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:00000007\n\n");
}

// The tests that touch the disk need Box. They form a suite of their own because GoogleTest does
// not allow TEST and TEST_F in one suite.
class RegistryFileSaveTest : public test::SandboxTest {};

TEST_F(RegistryFileSaveTest, SaveCreatesTheFolderAndLeavesNoTemporaryFile) {
  // Neither a nor b exists yet, so Save has to make both.
  const std::string file = Box.Path("a/b/registry.reg");
  TRegistryFile f;
  f.CreateKey("HKEY_CURRENT_USER\\K");
  ASSERT_TRUE(f.Save(file));
  EXPECT_EQ(test::ReadFile(file), f.ToBytes());
  // Exactly one entry means just registry.reg; a temporary file left beside it would make two.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Box.Path("a/b"))) ++entries;
  EXPECT_EQ(entries, 1u);
}

#ifndef _WIN32  // a symbolic link needs a privilege there
TEST_F(RegistryFileSaveTest, LoadOfAMissingFileIsAnEmptyRegistryAndSaveReplacesThroughALink) {
  // Starts as the opposite of what is expected, so that the true must come from Load. A missing
  // file counts as an empty registry, not as a failure.
  bool bOk = false;
  TRegistryFile f = TRegistryFile::Load(Box.Path("missing.reg"), &bOk);
  EXPECT_TRUE(bOk);
  EXPECT_FALSE(f.KeyExists("HKEY_CURRENT_USER"));

  test::WriteFile(Box.Path("real.reg"), "REGEDIT4\n");
  std::filesystem::create_symlink(Box.Path("real.reg"), Box.Path("link.reg"));
  f = TRegistryFile::Load(Box.Path("link.reg"));
  f.CreateKey("HKEY_CURRENT_USER\\K");
  ASSERT_TRUE(f.Save(Box.Path("link.reg")));
  // Renaming a new file over the link's path would replace the link itself with a regular file and
  // leave real.reg as it was. Both are checked: the link is still one, and its target has the new
  // text.
  EXPECT_TRUE(std::filesystem::is_symlink(Box.Path("link.reg")));
  EXPECT_EQ(test::ReadFile(Box.Path("real.reg")), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\n");
}
#endif

TEST_F(RegistryFileSaveTest, AnUnreadableFileIsReportedAsSuch) {
  // The path exists but is a folder, which must not pass for a missing file, since that would
  // report success.
  std::filesystem::create_directories(Box.Path("dir.reg"));
  bool bOk = true;
  TRegistryFile::Load(Box.Path("dir.reg"), &bOk);
  EXPECT_FALSE(bOk);
}

// Removed, repeated and re-added values: what a reader sees, in which order.
TEST(RegistryFileTest, RemovedAndRepeatedValuesKeepTheirPlaces) {
  struct TCase {
    const char* lines;
    std::vector<std::string> names;  // ValueNames in order
    const char* name;                // one value to look up
    uint32_t value;                  // its number, 0: absent
  };
  // In the first case the later line gives the value and its spelling, "A", but the place stays
  // that of the first. This differs from SetDWord, which keeps the stored spelling. A removal
  // gives up the place, so in the last case "b" comes first, 5 puts "a" behind it, and 6 replaces
  // the 5 there. Removing an absent name changes nothing.
  const TCase cases[] = {
      {"\"a\"=dword:1\n\"b\"=dword:2\n\"A\"=dword:3\n", {"A", "b"}, "a", 3},  // the last wins, in the first place
      {"\"a\"=dword:1\n\"b\"=dword:2\n\"a\"=-\n", {"b"}, "a", 0},
      {"\"a\"=dword:1\n\"b\"=dword:2\n\"A\"=-\n\"a\"=dword:4\n", {"b", "a"}, "a", 4},  // back at the end
      {"\"a\"=dword:1\n\"gone\"=-\n\"b\"=dword:2\n", {"a", "b"}, "b", 2},
      {"\"a\"=dword:1\n\"a\"=-\n\"a\"=-\n\"b\"=dword:2\n\"a\"=dword:5\n\"a\"=dword:6\n", {"b", "a"}, "A", 6},
  };
  for (const TCase& c : cases) {
    const TRegistryFile f = TRegistryFile::FromBytes(std::string("REGEDIT4\n[") + kQel + "]\n" + c.lines);
    EXPECT_EQ(f.ValueNames(kQel), c.names) << c.lines;
    const TRegValue* v = f.FindValue(kQel, c.name);
    // Zero marks an absent value, so no case can use 0 as a real number.
    if (c.value == 0) {
      EXPECT_EQ(v, nullptr) << c.lines;
    } else {
      ASSERT_NE(v, nullptr) << c.lines;
      EXPECT_EQ(v->iDWord, c.value) << c.lines;
    }
  }
}

TEST(RegistryFileTest, ARemovedKeyTakesItsSubkeysAndNoNeighbour) {
  // In plain byte order "A B", "A!" and "AB" all sort between "A" and "A\B". A removal must
  // therefore compare whole path components: it may neither take what merely begins with A nor
  // stop at the first neighbour. The removing line is in another case than the keys it removes.
  const TRegistryFile f = TRegistryFile::FromBytes(
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\S\\A]\n[HKEY_CURRENT_USER\\S\\A\\B]\n[HKEY_CURRENT_USER\\S\\A\\B\\C]\n"
      "[HKEY_CURRENT_USER\\S\\A B]\n[HKEY_CURRENT_USER\\S\\AB]\n[HKEY_CURRENT_USER\\S\\A!]\n"
      "[-hkey_current_user\\s\\a]\n"
      "[HKEY_CURRENT_USER\\S\\Z\\1]\n[HKEY_CURRENT_USER\\S\\z\\2]\n[HKEY_CURRENT_USER\\S\\Z\\1\\x]\n");
  // The paths come sorted by component and without regard to case, not in file order: "AB" was
  // written before "A!", and Z\1\x stands before z\2.
  EXPECT_EQ(f.KeyPaths(), (std::vector<std::string>{"HKEY_CURRENT_USER\\S\\A B", "HKEY_CURRENT_USER\\S\\A!",
                                                    "HKEY_CURRENT_USER\\S\\AB", "HKEY_CURRENT_USER\\S\\Z\\1",
                                                    "HKEY_CURRENT_USER\\S\\Z\\1\\x", "HKEY_CURRENT_USER\\S\\z\\2"}));
  // Z and z are one key, listed once in the spelling seen first; the next line finds the children
  // written under either spelling.
  EXPECT_EQ(f.SubkeyNames("HKEY_CURRENT_USER\\S"), (std::vector<std::string>{"A B", "A!", "AB", "Z"}));
  EXPECT_EQ(f.SubkeyNames("HKEY_CURRENT_USER\\S\\Z"), (std::vector<std::string>{"1", "2"}));
}

// Reading grows linearly with the file: the allocations of reading 4N values
// (or keys) are about four times those of N, where a look-up over all values
// per value line (or a test of every key per removed key) made them grow
// with the square. Counted, not timed: the same on every machine. The names
// are longer than a short string holds in place, so that each copy of one
// is counted.
TEST(RegistryFileTest, ReadingWorkGrowsLinearlyWithTheValuesAndKeys) {
  struct TShape {
    const char* what;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    std::string (*lines)(int n);
    size_t keys;  // keys left after reading
  };
  // The first shape removes every second value of a large key, so each removal has many others
  // around it. The second removes each key while the later ones are still there.
  const TShape shapes[] = {
      {"values of one key",
       [](int n) {
         std::string text = std::string("REGEDIT4\n[") + kQel + "]\n";
         for (int i = 0; i < n; ++i) text += "\"ValueWithALongName" + std::to_string(i) + "\"=dword:1\n";
         for (int i = 0; i < n; i += 2) text += "\"ValueWithALongName" + std::to_string(i) + "\"=-\n";
         return text;
       },
       1},
      {"keys, each removed",
       [](int n) {
         std::string text = "REGEDIT4\n";
         for (int i = 0; i < n; ++i) text += "[HKEY_CURRENT_USER\\Software\\Key" + std::to_string(i) + "]\n";
         for (int i = 0; i < n; ++i) text += "[-HKEY_CURRENT_USER\\Software\\Key" + std::to_string(i) + "]\n";
         return text;
       },
       0},
  };
  for (const TShape& shape : shapes) {
    // Only FromBytes lies between the two counts. The text is built before the first, and KeyPaths
    // is called after the second, so neither adds to the cost.
    const auto cost = [&](int n) {
      const std::string bytes = shape.lines(n);
      const size_t before = test::Allocations();
      const TRegistryFile f = TRegistryFile::FromBytes(bytes);
      const size_t after = test::Allocations();
      EXPECT_EQ(f.KeyPaths().size(), shape.keys) << shape.what;
      return static_cast<double>(after - before);
    };
    // Four times the lines cost about 4 times as much when the work is linear and about 16 times
    // when it grows with the square. The limit of 5 leaves some slack and is still far from the
    // second.
    const double small = cost(500), large = cost(2000);
    EXPECT_LT(large / small, 5.0) << shape.what << ": " << small << " and " << large << " allocations";
  }
}

TEST_F(RegistryFileSaveTest, AFileAboveTheBoundIsNotReadAndNeverWritten) {
  const std::string head = std::string("REGEDIT4\n\n[") + kQel + "]\n\"Language\"=dword:00000001\n";
  struct TCase {
    uint64_t size;
    bool bRead;
  };
  // The bound itself is still read; one byte more is not.
  for (const TCase c : {TCase{kMaxRegistryFileSize, true}, TCase{kMaxRegistryFileSize + 1, false}}) {
    std::string bytes = head;
    // One byte is kept back for the line end, so that the file has exactly c.size bytes.
    bytes.resize(c.size - 1, ';');  // one long comment line after the value
    bytes += '\n';
    const std::string file = Box.Path("sized.reg");
    test::WriteFile(file, bytes);
    // Starts as the opposite of the expected result, so a Load that never set it would fail the
    // test.
    bool bOk = !c.bRead;
    TRegLoadProblem problem;
    const TRegistryFile f = TRegistryFile::Load(file, &bOk, &problem);
    EXPECT_EQ(bOk, c.bRead) << c.size;
    EXPECT_EQ(f.FindValue(kQel, "Language") != nullptr, c.bRead) << c.size;
    EXPECT_EQ(problem.kind, c.bRead ? TRegLoadProblem::TKind::None : TRegLoadProblem::TKind::TooLarge);
    // The size is reported only with a refusal and stays 0 after a successful read.
    EXPECT_EQ(problem.iSize, c.bRead ? 0 : c.size);
  }
}

#ifndef _WIN32  // named pipes, sockets and devices of POSIX
TEST_F(RegistryFileSaveTest, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  // Nobody holds the writing end, so an ordinary open for reading would wait here without end.
  ASSERT_EQ(::mkfifo(Box.Path("fifo.reg").c_str(), 0600), 0);
  std::filesystem::create_directories(Box.Path("folder.reg"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = Box.Path("sock.reg");
  // sun_path is a fixed array and strcpy also writes the closing NUL, hence strictly less. A very
  // long temporary folder fails the test here instead of writing past the array.
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, sockPath.c_str());
  // bind creates the socket's entry in the file system; nothing needs to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct TCase {
    std::string file;
    uint32_t mode;
  };
  // The expected mode is the file type alone, without permission bits: the pipe was made with
  // 0600, yet plain S_IFIFO is expected.
  const TCase cases[] = {{Box.Path("fifo.reg"), S_IFIFO},
                         {Box.Path("folder.reg"), S_IFDIR},
                         {"/dev/null", S_IFCHR},
                         {sockPath, S_IFSOCK}};
  for (const TCase& c : cases) {
    // Read on a thread of its own: a reader that opened the named pipe would
    // wait for a writer; one comes after a while, so that such a fault fails
    // the test instead of hanging it.
    auto load = std::async(std::launch::async, [&] {
      bool bOk = true;
      TRegLoadProblem problem;
      TRegistryFile::Load(c.file, &bOk, &problem);
      return std::make_pair(bOk, problem);
    });
    if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << c.file << ": the read blocked";
      // Opening the writing end releases a reader stuck in open, and closing it gives that reader
      // an end of file. Without this, get below would wait for ever. O_NONBLOCK makes the open
      // fail at once if no reader is there.
      const int fd = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    const auto [bOk, problem] = load.get();
    EXPECT_FALSE(bOk) << c.file;
    EXPECT_EQ(problem.kind, TRegLoadProblem::TKind::NotAFile) << c.file;
    EXPECT_EQ(problem.iMode, c.mode) << c.file;
  }
  ::close(sock);
}
#endif

}  // namespace
}  // namespace qel

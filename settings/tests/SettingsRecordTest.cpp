/*
 * Checks how ReadRegSettings fills the globals RegSettings and RegPrototype from a registry text
 * file kept in a sandbox. A test prepares the disk first (the registry file, the home folder,
 * sometimes a user-dirs file or an ini file), then loads, then compares fields with literals or
 * with paths it built itself. The order matters because loading looks at the disk to decide on the
 * working folder and the template file. The globals keep their values between loads, so they tell
 * something about a case only after that case has loaded.
 */
#include "settings/SettingsRecord.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/tests/TestSystem.h"
#include "settings/OwnText.h"
#include "settings/RegistryStore.h"
#include "settings/tests/Sandbox.h"
#include "storage/RecordFormat.h"
#include "util/FileUtils.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Puts the file's first line and the program's root key before sLines, so a caller gives only
// value lines, each ended by a newline. Further keys in brackets may follow in sLines or be
// appended to the result.
std::string RootValues(const std::string& sLines) {
  return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n" + sLines;
}

class ReadRegSettingsTest : public test::SandboxTest {
 protected:
  // Selects the root anew before each test, so that the prototype root one test selects does not
  // stay in force for the next. The folder in this path holds no qel_reg.ini, which leaves the
  // plain QEL root.
  void SetUp() override { SelectRegRoot(Box.Path("no-ini-here/qel_splitter")); }
  // Loads as the window does: the data folder is made when it is missing.
  void Load(const std::string& sRegistry) {
    test::WriteFile(Box.RegistryFile(), sRegistry);
    ReadRegSettings(kProgramName, TDataFolder::Create);
  }
  // The data folder below the documents folder: the sandbox's on Linux; the
  // system's known folder on Windows, which no environment variable moves.
  std::string DataDir() const {
#ifdef _WIN32
    return os::DocumentsFolderFromSystem() + "/QEL/data/";
#else
    return Box.Home() + "/Documents/QEL/data/";
#endif
  }
};

TEST_F(ReadRegSettingsTest, AnEmptyRegistryGivesTheDefaultsAndCreatesTheDataFolder) {
  // TDataFolder::Create adds only the levels below a documents folder that exists, so that folder
  // has to be there before the load.
  fs::create_directories(Box.Home() + "/Documents");
  ReadRegSettings(kProgramName, TDataFolder::Create);  // no registry file at all
  EXPECT_EQ(RegSettings.iRegLanguage, -1);
  EXPECT_EQ(RegSettings.iRegLocDate, 0);
  EXPECT_EQ(RegSettings.iRegLocDecimalSeparator, 0);
  EXPECT_EQ(RegSettings.iRegIntern, 0);
  EXPECT_EQ(RegSettings.iRegPortSearch, 2);
  EXPECT_EQ(RegSettings.sRegPort, "COM1");
  EXPECT_TRUE(RegSettings.bRegCheckRange);
  EXPECT_EQ(RegSettings.sRegFileExt, ".qel");
  EXPECT_EQ(RegSettings.sRegTemplateExt, ".qtp");
  EXPECT_EQ(RegSettings.sQEL, "QEL");
  EXPECT_EQ(RegSettings.sRegValReportFirma, "QEL Electronics GmbH");
  EXPECT_EQ(test::SamePath(RegSettings.sRegFileDir), test::SamePath(DataDir()));
  EXPECT_TRUE(fs::is_directory(DataDir()));
  // The default template is the program's own name with its extension replaced by .qtp; it does
  // not depend on the data folder.
  EXPECT_EQ(RegSettings.sRegTemplateFile, ChangeExt(GetExeName(), ".qtp"));
  EXPECT_EQ(RegPrototype.VersionPC, -1);
  EXPECT_FALSE(IsInternalMode());
  EXPECT_FALSE(fs::exists(Box.RegistryFile()));  // loading writes nothing
}

TEST_F(ReadRegSettingsTest, ValuesOfTheRightTypeAreReadOthersKeepTheirDefault) {
  // The stored values differ from the defaults, so a field that was not read shows up. CheckRange
  // is the clearest case: its default is true, and only the stored 0 can make it false. ShowTools
  // is stored as 2 to show that a flag need not be exactly 1 to count as true.
  Load(
      RootValues("\"Language\"=\"1\"\n"  // text: the default stays
                 "\"LocDate\"=dword:00000003\n"
                 "\"LocDecimalSeparator\"=dword:00000001\n"
                 "\"ShowTools\"=dword:00000002\n"
                 "\"CheckRange\"=dword:00000000\n"
                 "\"Comport\"=\"COM7\"\n"
                 "\"ValReportFirma\"=hex(2):41,00,00,00\n"
                 "\"View\"=dword:ffffffff\n"
                 "\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL\\Prototype]\n"
                 "\"SetupExe\"=\"setup.exe\"\n"));
  EXPECT_EQ(RegSettings.iRegLanguage, -1);
  EXPECT_EQ(RegSettings.iRegLocDate, 3);
  EXPECT_EQ(RegSettings.iRegLocDecimalSeparator, 1);
  EXPECT_TRUE(RegSettings.bRegShowTools);
  EXPECT_FALSE(RegSettings.bRegCheckRange);
  EXPECT_EQ(RegSettings.sRegPort, "COM7");
  // hex(2) is the expandable string type, held as UTF-16 little-endian bytes: 41,00 is the letter
  // A and 00,00 the terminator, which must not end up in the string.
  EXPECT_EQ(RegSettings.sRegValReportFirma, "A");
  // A dword is taken as a signed 32-bit number, so ffffffff reads as -1.
  EXPECT_EQ(RegSettings.iRegView, -1);
  EXPECT_EQ(RegPrototype.VersionPC, -1);  // the key exists, the value does not
  EXPECT_EQ(RegPrototype.SetupExe, "setup.exe");
}

TEST_F(ReadRegSettingsTest, WorkingFolderIsKeptOnlyWhenItExists) {
  fs::create_directories(Box.Home() + "/Documents");
  const std::string existing = Box.Path("work");
  fs::create_directories(existing);
  struct TCase {
    std::string sStored;
    std::string sExpected;
  };
  const TCase cases[] = {
      {existing, existing},  // no trailing delimiter added
      {existing + "/", existing + "/"},
      {Box.Path("deleted"), DataDir()},
      {"", DataDir()},
  };
  for (const TCase& c : cases) {
    std::string value;
    // Registry text escapes a backslash or a quote inside a string with a backslash, so C:\work
    // has to be written as C:\\work. Paths without either character pass unchanged.
    for (char ch : c.sStored) value += (ch == '\\' || ch == '"') ? std::string("\\") + ch : std::string(1, ch);
    const std::string registry = RootValues("\"FileDir\"=\"" + value + "\"\n");
    Load(registry);
    EXPECT_EQ(test::SamePath(RegSettings.sRegFileDir), test::SamePath(c.sExpected)) << c.sStored;
    EXPECT_EQ(test::ReadFile(Box.RegistryFile()), registry);  // the stored value is not changed
  }
}

TEST_F(ReadRegSettingsTest, TemplateFileIsKeptOnlyWhenItExists) {
  // The file must exist before the load, since its existence decides whether the stored name is
  // kept. The second load names a file that was never made and falls back to the default.
  const std::string tpl = Box.Path("a.qtp");
  test::WriteFile(tpl, "x");
  Load(RootValues("\"TemplateFile\"=\"" + tpl + "\"\n"));
  EXPECT_EQ(RegSettings.sRegTemplateFile, tpl);
  Load(RootValues("\"TemplateFile\"=\"" + Box.Path("gone.qtp") + "\"\n"));
  EXPECT_EQ(RegSettings.sRegTemplateFile, ChangeExt(GetExeName(), ".qtp"));
}

#ifndef _WIN32  // the XDG user-dirs file and ~/Documents
TEST_F(ReadRegSettingsTest, DocumentsFolderComesFromUserDirs) {
  // The folder is called Dokumente, not Documents, so the expected path can only come from this
  // file, with $HOME replaced by the sandbox's home.
  test::WriteFile(Box.Home() + "/.config/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  fs::create_directories(Box.Home() + "/Dokumente");
  ReadRegSettings(kProgramName, TDataFolder::Create);
  EXPECT_EQ(test::SamePath(RegSettings.sRegFileDir), test::SamePath(Box.Home() + "/Dokumente/QEL/data/"));
  EXPECT_TRUE(fs::is_directory(RegSettings.sRegFileDir));
}

// Only the window creates the data folder, and only its own levels below a
// documents folder that exists; the other front ends find it or go without.
TEST_F(ReadRegSettingsTest, TheDataFolderIsMadeOnlyBelowAnExistingDocumentsFolder) {
  struct TCase {
    const char* what;
    TDataFolder rule;
    bool bUserDirs;                   // user-dirs.dirs names a documents folder that is missing
    std::vector<std::string> before;  // folders below the home folder
    std::string sExpected;            // the working folder, relative to the home folder
    // Every folder below the home folder after the load, parents included; listed in sorted order,
    // as the found list is sorted before the comparison.
    std::vector<std::string> after;
  };
  const TCase cases[] = {
      {"window, documents folder there",
       TDataFolder::Create,
       false,
       {"Documents"},
       "Documents/QEL/data/",
       {"Documents", "Documents/QEL", "Documents/QEL/data"}},
      {"window, no documents folder", TDataFolder::Create, false, {}, "", {}},
      {"window, documents folder of user-dirs missing",
       TDataFolder::Create,
       true,
       {"Documents"},
       "",
       {"Documents", "config"}},
      {"console, documents folder there", TDataFolder::Leave, false, {"Documents"}, "", {"Documents"}},
      {"console, no documents folder", TDataFolder::Leave, false, {}, "", {}},
      {"console, data folder there",
       TDataFolder::Leave,
       false,
       {"Documents/QEL/data"},
       "Documents/QEL/data/",
       {"Documents", "Documents/QEL", "Documents/QEL/data"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the home folder, so that folders made by the case before cannot satisfy or spoil
    // this one.
    for (const fs::directory_entry& e : fs::directory_iterator(Box.Home())) fs::remove_all(e.path());
    // Makes the parents too: the single entry Documents/QEL/data gives the three folders that its
    // case expects afterwards.
    for (const std::string& f : c.before) fs::create_directories(Box.Home() + "/" + f);
    // Set in both cases, as the environment outlives an iteration; otherwise a case without
    // user-dirs would still see the file's folder of an earlier one.
    test::SetEnv("XDG_CONFIG_HOME", c.bUserDirs ? Box.Home() + "/config" : Box.Path("no-config"));
    // No level of a/b/Docs exists. If the load made any of them, it would appear in the list of
    // folders and fail the comparison.
    if (c.bUserDirs) test::WriteFile(Box.Home() + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/a/b/Docs\"\n");
    ReadRegSettings(kProgramName, c.rule);
    // An empty expectation means an empty working folder, not the home folder itself, so the home
    // path is added only to a non-empty one.
    EXPECT_EQ(RegSettings.sRegFileDir, c.sExpected.empty() ? "" : Box.Home() + "/" + c.sExpected);
    std::vector<std::string> after;
    // Only folders are collected; user-dirs.dirs itself is left out, but the config folder that
    // holds it is listed.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Box.Home())) {
      if (e.is_directory()) after.push_back(fs::relative(e.path(), Box.Home()).generic_string());
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(ReadRegSettingsTest, NoUsableDocumentsFolderGivesAnEmptyWorkingFolder) {
  // A plain file takes the name of the documents folder, so no folder can be made below it. The
  // load must then end with an empty working folder rather than an error.
  test::WriteFile(Box.Home() + "/Documents", "a file, not a folder");
  ReadRegSettings(kProgramName, TDataFolder::Create);
  EXPECT_EQ(RegSettings.sRegFileDir, "");
}
#endif

TEST_F(ReadRegSettingsTest, InternalModeExactlyForTheInternalModeCode) {
  // Writes the code as the eight hex digits of a dword value; the buffer of 9 holds them and the
  // terminator.
  Load(RootValues("\"intern\"=dword:" + [] {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(InternalModeCode()));
    return std::string(hex);
  }() + "\n"));
  EXPECT_TRUE(IsInternalMode());
  // A value that is merely not zero must not switch the mode on.
  Load(RootValues("\"intern\"=dword:00000001\n"));
  EXPECT_FALSE(IsInternalMode());
}

TEST_F(ReadRegSettingsTest, ASecondLoadStartsFromTheDefaults) {
  Load(RootValues("\"Language\"=dword:00000002\n\"Test\"=dword:00000004\n"));
  EXPECT_EQ(RegSettings.iRegLanguage, 2);
  // The second file has the key but no values. Language going from 2 back to -1 shows that a load
  // does not build on what the previous one left in the globals.
  Load(RootValues(""));
  EXPECT_EQ(RegSettings.iRegLanguage, -1);
  EXPECT_EQ(RegSettings.iRegTest, 0);
}

TEST_F(ReadRegSettingsTest, PrototypeRootRedirectsEveryValue) {
  // The ini file's Key picks the subkey lab1 below QEL_Prototypes. Language is 2 under the plain
  // root and 1 under lab1, so the result tells which key was read.
  test::WriteFile(Box.Path("bin/qel_reg.ini"), "[Settings]\nKey=lab1\n");
  Load(RootValues("\"Language\"=dword:00000002\n") +
       "\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL_Prototypes\\lab1]\n\"Language\"=dword:00000001\n");
  // Load above has written the file and read it under the root chosen in SetUp. After the switch
  // the same file is read again, this time below lab1.
  SelectRegRoot(Box.Path("bin/qel_splitter"));
  ReadRegSettings(kProgramName, TDataFolder::Create);
  EXPECT_EQ(RegSettings.iRegLanguage, 1);
}

// A settings file that is not read leaves every default in force, says why
// (naming what it is, or its size), and is never written, not even by a
// program that then changes a setting.
TEST_F(ReadRegSettingsTest, AFileThatIsNotReadGivesTheDefaultsAWarningAndStaysAsItIs) {
  // The text begins with a well-formed Language=2 and is filled up with semicolons to 10 bytes
  // above the limit. The default of -1 therefore shows that not even the start of the file was
  // used.
  std::string large = RootValues("\"Language\"=dword:00000002\n");
  large.resize(kMaxRegistryFileSize + 10, ';');
  struct TCase {
    const char* what;
    // Puts the unreadable object at the path it is given; why is the reason expected inside the
    // warning.
    std::function<void(const std::string&)> make;
    std::string why;
  };
  // Opening a named pipe for reading normally blocks until a writer appears, so the load has to
  // recognise the pipe without waiting on it, or this test would hang.
  const TCase cases[] = {
      {"too large", [&](const std::string& f) { test::WriteFile(f, large); },
       FormatOwnText(otSettingsTooLarge, {std::to_string(kMaxRegistryFileSize), std::to_string(large.size())})},
      {"a folder", [](const std::string& f) { fs::create_directories(f); },
       FormatOwnText(otNotRegularFile, {OwnText(otKindFolder)})},
#ifndef _WIN32
      {"a named pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       FormatOwnText(otNotRegularFile, {OwnText(otKindFifo)})},
#endif
  };
  for (const TCase& c : cases) {
    // The path may hold a folder or a pipe from the case before, and remove_all takes either.
    fs::remove_all(Box.RegistryFile());
    c.make(Box.RegistryFile());
    ReadRegSettings(kProgramName, TDataFolder::Create);
    EXPECT_EQ(RegSettings.iRegLanguage, -1) << c.what;
    EXPECT_EQ(SettingsFileName(), Box.RegistryFile()) << c.what;
    EXPECT_EQ(SettingsFileWarning(), FormatOwnText(otSettingsNotRead, {c.why})) << c.what;

    // Noted before the attempt to write, so that replacing the folder or pipe by an ordinary file
    // would be noticed.
    const fs::file_type type = fs::status(Box.RegistryFile()).type();
    TQELRegistry reg;
    reg.OpenKeyWrite("");
    reg.WriteI("Language", 1);
    EXPECT_EQ(fs::status(Box.RegistryFile()).type(), type) << c.what;
    // Content is compared for the oversized file alone; a folder has none and reading the pipe
    // could block.
    if (fs::is_regular_file(Box.RegistryFile())) {
      EXPECT_EQ(test::ReadFile(Box.RegistryFile()), large) << c.what;
    }
  }
  // Read again once it is an ordinary file: no warning.
  fs::remove_all(Box.RegistryFile());
  Load(RootValues("\"Language\"=dword:00000002\n"));
  EXPECT_EQ(RegSettings.iRegLanguage, 2);
  // The problem is that of the latest load, so a good load must clear what the failed ones
  // recorded.
  EXPECT_EQ(SettingsFileProblem().kind, TRegLoadProblem::TKind::None);
  EXPECT_EQ(SettingsFileWarning(), "");
}

}  // namespace
}  // namespace qel

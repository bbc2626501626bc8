/*
 * Checks TQELRegistry, which reads and writes typed settings below a selected root key, against a
 * registry file in a sandbox. SetUp selects the standard root and writes the same starting file
 * for each fixture test. RegRoot outlives a test, so it has to be set anew each time. The
 * prototype tests put a qel_reg.ini beside a supposed program path, call SelectRegRoot and look at
 * both RegRoot and the file. The remaining tests take QEL_REGISTRY_FILE away, which leads to the
 * system's registry on Windows and to a path below the configuration folder elsewhere.
 */
#include "settings/RegistryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "platform/Registry.h"
#include "platform/tests/TestSystem.h"
#include "settings/tests/Sandbox.h"

namespace qel {
namespace {

// "Text" looks like a number and "Blob" has the four bytes of one, to show that the type decides
// and not the content. Viewer has no header of its own. Several tests compare the file with this
// text byte for byte.
const char* const kRegistry =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n"
    "\"Number\"=dword:00000002\n"
    "\"Minus\"=dword:fffffffe\n"
    "\"Text\"=\"7\"\n"
    "\"Empty\"=\"\"\n"
    "\"Expand\"=hex(2):25,00,48,00,25,00,00,00\n"
    "\"Blob\"=hex:01,00,00,00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL\\Prototype]\n"
    "\"VersionPC\"=dword:00000001\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL\\Viewer\\Colors]\n";

class RegistryStoreTest : public test::SandboxTest {
 protected:
  void SetUp() override {
    // The folder holds no ini file, so a prototype root left by an earlier test is replaced by the
    // standard one.
    SelectRegRoot(Box.Path("no-ini-here/qel_splitter"));  // the standard root
    test::WriteFile(Box.RegistryFile(), kRegistry);
  }
  // The program file itself is never created; only its folder counts, as the place of the ini
  // file.
  std::string Exe() const { return Box.Path("bin/qel_splitter"); }
  void WriteIni(const std::string& sText) const { test::WriteFile(Box.Path("bin/qel_reg.ini"), sText); }
};

TEST_F(RegistryStoreTest, TypedReadsGiveTheDefaultForAnotherType) {
  TQELRegistry reg;
  // The empty path is the root itself; other paths are taken below it.
  reg.OpenKeyRead("");
  EXPECT_EQ(reg.ReadI("Number", -1), 2);
  // fffffffe read as a signed number is -2. The name is asked for in another case than it is
  // stored.
  EXPECT_EQ(reg.ReadI("minus", 0), -2);
  EXPECT_EQ(reg.ReadI("Text", -1), -1);  // text, not a number
  EXPECT_EQ(reg.ReadI("Blob", -1), -1);
  EXPECT_EQ(reg.ReadI("Missing", 9), 9);
  EXPECT_EQ(reg.ReadS("Number", "d"), "d");
  EXPECT_EQ(reg.ReadS("Text", "d"), "7");
  EXPECT_EQ(reg.ReadS("Empty", "d"), "");      // present and empty: read as it is
  EXPECT_EQ(reg.ReadS("Expand", "d"), "%H%");  // not expanded
  EXPECT_TRUE(reg.ReadB("Number", false));     // 2 counts as true
  // Text is no truth value, so the default comes back. Asking with both defaults tells that apart
  // from a fixed answer.
  EXPECT_FALSE(reg.ReadB("Text", false));
  EXPECT_TRUE(reg.ReadB("Text", true));
}

TEST_F(RegistryStoreTest, AMissingKeyLeavesThePreviousKeyOpen) {
  TQELRegistry reg;
  reg.OpenKeyRead("\\NoSuchKey");
  EXPECT_EQ(reg.ReadI("Number", 5), 5);  // nothing open: defaults
  reg.OpenKeyRead("\\Prototype");
  // The failed open leaves \Prototype open, so the read below gives its stored 1 and not the
  // default. After CloseKey the same read gives the default.
  reg.OpenKeyRead("\\NoSuchKey");
  EXPECT_EQ(reg.ReadI("VersionPC", -1), 1);  // still the prototype key
  reg.CloseKey();
  EXPECT_EQ(reg.ReadI("VersionPC", -1), -1);
}

TEST_F(RegistryStoreTest, KeysAndNamesAreSeenBelowTheRoot) {
  TQELRegistry reg;
  EXPECT_TRUE(reg.KeyExists(""));
  EXPECT_TRUE(reg.KeyExists("\\prototype"));
  EXPECT_TRUE(reg.KeyExists("\\Viewer"));  // only a key below it is written
  EXPECT_FALSE(reg.KeyExists("\\Proto"));
  // The old entry must be gone afterwards: the call replaces the list and does not add to it.
  std::vector<std::string> names{"stale"};
  reg.OpenKeyRead("");
  reg.GetKeyNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Prototype", "Viewer"}));
  reg.OpenKeyRead("\\Prototype");
  reg.GetValueNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"VersionPC"}));
}

TEST_F(RegistryStoreTest, WritesGoToTheFileAndKeepTheRest) {
  {
    // This object ends with the block, so the reads further down come from the file and not from
    // what it held in memory.
    TQELRegistry reg;
    reg.OpenKeyRead("");
    reg.WriteI("Number", 3);  // opened for reading: no write
    reg.OpenKeyWrite("\\Splitter");
    reg.WriteI("Limit", -5);
    reg.WriteS("Name", "a\\\"b");
    reg.WriteB("Flag", true);
    // A key opened for writing can be read too, and shows the new value at once.
    EXPECT_EQ(reg.ReadI("Limit", 0), -5);
  }
  const std::string text = test::ReadFile(Box.RegistryFile());
  // The new key is added after the old text, which stays as it was to the last byte.
  EXPECT_TRUE(text.starts_with(kRegistry)) << text;
  TQELRegistry reg;
  reg.OpenKeyRead("\\Splitter");
  EXPECT_EQ(reg.ReadI("Limit", 0), -5);
  EXPECT_EQ(reg.ReadS("Name", ""), "a\\\"b");
  EXPECT_TRUE(reg.ReadB("Flag", false));
  reg.OpenKeyRead("");
  // Still 2: the write through the key opened for reading did not reach the file.
  EXPECT_EQ(reg.ReadI("Number", 0), 2);
}

TEST_F(RegistryStoreTest, WithoutPrototypeFileTheStandardRootStays) {
  SelectRegRoot(Exe());
  EXPECT_EQ(RegRoot, "\\Software\\Varentiks\\QEL");
  EXPECT_EQ(test::ReadFile(Box.RegistryFile()), kRegistry);
}

TEST_F(RegistryStoreTest, PrototypeFileSelectsAndCreatesThePrototypeRoot) {
  // Section and key name are in another case than in the tests below, and there are spaces around
  // the equals sign; both are accepted.
  WriteIni("; lab set-up\n[settings]\nkey = lab1\n");
  SelectRegRoot(Exe());
  EXPECT_EQ(RegRoot, "\\Software\\Varentiks\\QEL_Prototypes\\lab1");
  const std::string text = test::ReadFile(Box.RegistryFile());
  EXPECT_EQ(text, std::string(kRegistry) + "\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL_Prototypes\\lab1]\n\n");
  EXPECT_TRUE(TQELRegistry().KeyExists(""));

  SelectRegRoot(Exe());  // the key exists now: the file is not written again
  EXPECT_EQ(test::ReadFile(Box.RegistryFile()), text);
}

TEST_F(RegistryStoreTest, PrototypeFileWithoutTheKeySelectsUnknown) {
  // A Key in another section does not count, so lab2 is not taken.
  WriteIni("[Settings]\nOther=1\n[Elsewhere]\nKey=lab2\n");
  SelectRegRoot(Exe());
  EXPECT_EQ(RegRoot, "\\Software\\Varentiks\\QEL_Prototypes\\unknown");
  EXPECT_TRUE(TQELRegistry().KeyExists(""));
}

TEST_F(RegistryStoreTest, APrototypeKeyThatCannotBeCreatedKeepsTheStandardRoot) {
  WriteIni("[Settings]\nKey=lab1\n");
  // SetUp has written a file at this path, which must go before a folder can take its place. With
  // the folder there the new key cannot be saved, and the root must not point to a key that does
  // not exist.
  std::filesystem::remove(Box.RegistryFile());
  std::filesystem::create_directories(Box.RegistryFile());  // a folder where the file should be
  SelectRegRoot(Exe());
  EXPECT_EQ(RegRoot, "\\Software\\Varentiks\\QEL");
}

#ifdef _WIN32
// Without QEL_REGISTRY_FILE the settings are the system's registry: what is
// written is there for the next reader, in the family's value types. Only a
// key of the test's own below the root is touched.
TEST_F(RegistryStoreTest, TheSystemsRegistryIsReadAndWritten) {
  qel::test::UnsetEnv("QEL_REGISTRY_FILE");
  ASSERT_TRUE(UsesSystemRegistry());
  // A random name keeps two runs on one machine from sharing a key.
  const std::string key = "QEL_Test_" + std::to_string(std::random_device()());
  const std::string systemKey = "Software\\Varentiks\\QEL\\" + key;
  {
    TQELRegistry reg;
    EXPECT_FALSE(reg.KeyExists(key));
    reg.OpenKeyWrite(key);
    reg.WriteI("Language", 2);
    reg.WriteS("FileDir", "C:\\Daten München\\");
    reg.WriteB("ShowTools", true);
  }
  int err = 0;
  // Reads past TQELRegistry, so the stored value types are seen as the system holds them; a bool
  // is stored as a dword.
  const auto keys = os::ReadUserRegTree(systemKey, err);
  ASSERT_TRUE(keys && keys->size() == 1) << err;
  std::map<std::string, uint32_t> types;  // the system's order of values is its own
  for (const os::TUserRegValue& v : (*keys)[0].Values) types[v.sName] = v.iType;
  EXPECT_EQ(types,
            (std::map<std::string, uint32_t>{{"FileDir", rvString}, {"Language", rvDWord}, {"ShowTools", rvDWord}}));

  TQELRegistry reg;
  EXPECT_EQ(reg.FileName(), "HKEY_CURRENT_USER\\Software\\Varentiks");
  EXPECT_EQ(reg.LoadProblem().kind, TRegLoadProblem::TKind::None);
  reg.OpenKeyRead(key);
  EXPECT_EQ(reg.ReadI("Language", -1), 2);
  EXPECT_EQ(reg.ReadS("FileDir", ""), "C:\\Daten München\\");
  EXPECT_TRUE(reg.ReadB("ShowTools", false));
  EXPECT_EQ(reg.ReadS("Language", "default"), "default");  // another type
  std::vector<std::string> names;
  reg.GetValueNames(names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FileDir", "Language", "ShowTools"}));
  EXPECT_EQ(os::RemoveUserRegTree(systemKey), 0);
}
#endif

TEST(RegistryFilePathTest, EnvironmentDecidesWhereTheFileIs) {
  // No fixture here, so the test makes its own sandbox. Its destructor puts back the variables
  // changed below.
  test::TSandbox box;
  EXPECT_EQ(RegistryFilePath(), box.RegistryFile());
  EXPECT_FALSE(UsesSystemRegistry());
  qel::test::UnsetEnv("QEL_REGISTRY_FILE");
#ifdef _WIN32
  // The system's registry, whatever the folders say.
  EXPECT_TRUE(UsesSystemRegistry());
  EXPECT_EQ(RegistryFilePath(), "HKEY_CURRENT_USER\\Software\\Varentiks");
#else
  EXPECT_FALSE(UsesSystemRegistry());
  // The sandbox has set XDG_CONFIG_HOME to this same folder. The relative value further down leads
  // to the same path, then built from HOME.
  EXPECT_EQ(RegistryFilePath(), box.Home() + "/.config/Varentiks/registry.reg");
  qel::test::SetEnv("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(RegistryFilePath(), "/cfg/Varentiks/registry.reg");
  qel::test::SetEnv("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
  EXPECT_EQ(RegistryFilePath(), box.Home() + "/.config/Varentiks/registry.reg");
#endif
}

}  // namespace
}  // namespace qel

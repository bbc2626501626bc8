/*
 * Writes values below a key of its own and reads the tree back, comparing the stored bytes, then
 * looks up values in an INI file written for the test. The registry test also runs where there is
 * no registry and then checks that reading finds nothing and writing fails. Both use random names,
 * so that runs at the same time do not meet.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace qel::os {
namespace {

// A key of the test's own below HKEY_CURRENT_USER, removed after.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : FKey("Software\\Varentiks\\QEL_Test_" + std::to_string(std::random_device()())) {}
  // The result is ignored, as the test may have removed the key already or never made it.
  ~RegistryTest() override { RemoveUserRegTree(FKey); }
  std::string FKey;
};

TEST_F(RegistryTest, ValuesWrittenAreReadBackAsTheSystemStoresThem) {
  if (!HasUserRegistry()) {
    // No registry here: nothing is found and every write fails.
    int err = -1;
    const auto keys = ReadUserRegTree(FKey, err);
    ASSERT_TRUE(keys.has_value());
    EXPECT_TRUE(keys->empty());
    EXPECT_NE(SetUserRegDWord(FKey, "Language", 1), 0);
    return;
  }
  ASSERT_EQ(SetUserRegDWord(FKey, "Language", 2), 0);
  // The umlauts in key and value test the way from UTF-8 to the system's UTF-16 and back.
  ASSERT_EQ(SetUserRegString(FKey + "\\Süd", "FileDir", "C:\\Daten München"), 0);
  ASSERT_EQ(CreateUserRegKey(FKey + "\\Leer"), 0);
  int err = -1;
  const auto keys = ReadUserRegTree(FKey, err);
  ASSERT_TRUE(keys.has_value()) << err;
  ASSERT_EQ(keys->size(), 3u);
  EXPECT_EQ((*keys)[0].sPath, FKey);  // the key first, then its subkeys
  ASSERT_EQ((*keys)[0].Values.size(), 1u);
  EXPECT_EQ((*keys)[0].Values[0].sName, "Language");
  EXPECT_EQ((*keys)[0].Values[0].iType, 4u);  // REG_DWORD
  EXPECT_EQ((*keys)[0].Values[0].Data, (std::vector<uint8_t>{2, 0, 0, 0}));
  // Sorted, so that the test does not depend on the order in which the system lists subkeys.
  std::vector<std::string> subkeys = {(*keys)[1].sPath, (*keys)[2].sPath};
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::string>{FKey + "\\Leer", FKey + "\\Süd"}));
  const TUserRegKey& sued = (*keys)[1].sPath == FKey + "\\Süd" ? (*keys)[1] : (*keys)[2];
  ASSERT_EQ(sued.Values.size(), 1u);
  EXPECT_EQ(sued.Values[0].iType, 1u);  // REG_SZ, UTF-16LE with its NUL
  const std::u16string text = u"C:\\Daten München";
  std::vector<uint8_t> utf16;
  // Low byte first: "ü", U+00FC, becomes FC 00. The 16 characters and the NUL make 34 bytes.
  for (char16_t c : text) utf16.insert(utf16.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
  utf16.insert(utf16.end(), {0, 0});
  EXPECT_EQ(sued.Values[0].Data, utf16);

  EXPECT_EQ(RemoveUserRegTree(FKey), 0);
  // A tree that is gone reads as an empty list, not as an error.
  const auto gone = ReadUserRegTree(FKey, err);
  ASSERT_TRUE(gone.has_value());
  EXPECT_TRUE(gone->empty());
}

TEST(IniValueTest, SectionAndKeyWithoutRegardToCaseTheFirstOneCounts) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qel-ini-" + std::to_string(std::random_device()()) + ".ini");
  // The section's case differs from the one asked for, and of its two equal keys "lab1" comes
  // first.
  std::ofstream(file) << "[Other]\nKey=no\n[SETTINGS]\nkey=lab1\nKey=lab2\nEmpty=\n";
  EXPECT_EQ(ReadIniValue(file.string(), "Settings", "Key"), "lab1");
  // An empty value is found and must stay apart from the missing ones below.
  EXPECT_EQ(ReadIniValue(file.string(), "settings", "EMPTY"), "");
  EXPECT_EQ(ReadIniValue(file.string(), "Settings", "Missing"), std::nullopt);
  EXPECT_EQ(ReadIniValue(file.string(), "Nowhere", "Key"), std::nullopt);
  EXPECT_EQ(ReadIniValue((file.string() + ".gone"), "Settings", "Key"), std::nullopt);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace qel::os

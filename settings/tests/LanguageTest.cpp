/*
 * Checks how the language in force follows from the locale variables and the settings, and how
 * texts, plural forms and date notation follow from the language. The fixture selects the registry
 * root and loads the settings before each of its tests; the tests then set what they need and call
 * the language functions. The chosen language is process-wide state, so tests that read texts
 * choose it first, and the state before any choice is checked in a separate process.
 */
#include "settings/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "notation/DateTimeText.h"
#include "platform/tests/TestSystem.h"
#include "settings/OwnText.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsRecord.h"
#include "settings/tests/Sandbox.h"

namespace qel {
namespace {

// Whole days count from 1899-12-30 and the time is a fraction of a day: 14:07:09.25 is 50829.25 of
// 86400 seconds.
const double kSample = 45356.0 + (14 * 3600.0 + 7 * 60.0 + 9.25) / 86400.0;  // 2024-03-05 14:07:09.250

// nullptr removes a variable, while "" sets it to an empty text; the cases below need both. All
// three are written on each call, so neither the previous case nor the machine's own locale shows
// through.
void SetLocaleEnv(const char* sAll, const char* sMessages, const char* sLang) {
  const std::pair<const char*, const char*> vars[] = {{"LC_ALL", sAll}, {"LC_MESSAGES", sMessages}, {"LANG", sLang}};
  for (const auto& [name, value] : vars) {
    if (value) {
      qel::test::SetEnv(name, value);
    } else {
      qel::test::UnsetEnv(name);
    }
  }
}

class LanguageTest : public test::SandboxTest {
 protected:
  void SetUp() override {
    // Must precede the load, which reads below the root chosen here. Without a qel_reg.ini beside
    // this made-up executable path, the standard root is used.
    SelectRegRoot(Box.Path("no-ini-here/qel_splitter"));
    ReadRegSettings(kProgramName, TDataFolder::Leave);
  }
};

struct TLocaleCase {
  const char* sAll;
  const char* sMessages;
  const char* sLang;
  int iExpected;
};

TEST_F(LanguageTest, UserLanguageComesFromTheLocaleEnvironment) {
  // Only the language part of a locale name decides: region, encoding and "@euro" change nothing.
  // Spanish, "C", "POSIX" and no setting at all give English, 1. In the last row LC_ALL=C outranks
  // a German LANG, so the answer is 1 and not 0.
  const TLocaleCase cases[] = {
      {nullptr, nullptr, "de_AT.UTF-8", 0},
      {nullptr, nullptr, "fr_CA", 2},
      {nullptr, nullptr, "fr_BE@euro", 2},
      {nullptr, nullptr, "es_ES", 1},
      {nullptr, nullptr, nullptr, 1},
      {nullptr, nullptr, "C", 1},
      {nullptr, nullptr, "POSIX", 1},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", 2},  // LC_MESSAGES before LANG
      {"de_CH", "fr_FR", "en_US", 0},              // LC_ALL before both
      {"", "", "de", 0},                           // empty counts as not set
      {"C", nullptr, "de_DE.UTF-8", 1},
  };
  for (const TLocaleCase& c : cases) {
    SetLocaleEnv(c.sAll, c.sMessages, c.sLang);
    EXPECT_EQ(UserLanguageIndex(), c.iExpected)
        << (c.sAll ? c.sAll : "-") << " " << (c.sMessages ? c.sMessages : "-") << " " << (c.sLang ? c.sLang : "-");
  }
}

TEST_F(LanguageTest, SettingsOutsideZeroToTwoFallBackToTheUserLanguage) {
  // A French locale makes the fallback 2, which differs from the 1 given for an unmatched locale,
  // so -1, 3 and 7 are seen to reach the locale.
  SetLocaleEnv(nullptr, nullptr, "fr_CA.UTF-8");
  EXPECT_EQ(GetLanguageIndex(0), 0);
  EXPECT_EQ(GetLanguageIndex(1), 1);
  EXPECT_EQ(GetLanguageIndex(2), 2);
  EXPECT_EQ(GetLanguageIndex(-1), 2);
  EXPECT_EQ(GetLanguageIndex(3), 2);
  EXPECT_EQ(GetLanguageIndex(7), 2);
}

TEST_F(LanguageTest, SetLanguageRedirectsEveryTextToTheChosenLanguage) {
  SetLocaleEnv(nullptr, nullptr, "de_AT.UTF-8");
  EXPECT_EQ(SetLanguage(LanguageRes(), -1, 0), 0);
  EXPECT_EQ(iLanguage, 0);
  EXPECT_EQ(LoadText(rsValues), "Messwerte");
  EXPECT_EQ(LoadText(rsQel), "QEL");

  EXPECT_EQ(SetLanguage(LanguageRes(), 1, 0), 1);
  EXPECT_EQ(LoadText(rsValues), "Measurement parameter");
  EXPECT_EQ(LoadText(tkMsgError), "Error");
  EXPECT_EQ(LoadText(tkMsgOK), "OK");

  // Spanish has no column in the table, so setting -1 ends in English.
  SetLocaleEnv(nullptr, nullptr, "es_ES.UTF-8");
  EXPECT_EQ(SetLanguage(LanguageRes(), -1, 0), 1);

  SetLocaleEnv(nullptr, nullptr, "fr_CA.UTF-8");
  EXPECT_EQ(SetLanguage(LanguageRes(), -1, 0), 2);
  EXPECT_EQ(LoadText(rsCannotOpenInput), "ERREUR: Impossible d\u2019ouvrir le fichier d\u2019entrée [%s] !");
  EXPECT_EQ(LoadText(rsQel), "QEL");
}

TEST_F(LanguageTest, FormatModeTwoForcesEnglishAndTheEnglishNotation) {
  SetLocaleEnv(nullptr, nullptr, "de_DE.UTF-8");
  // Locale and setting 0 both ask for German, so the 1 returned can only come from format mode 2.
  EXPECT_EQ(SetLanguage(LanguageRes(), 0, 2), 1);
  EXPECT_EQ(LoadText(rsStartTime), "Start time");
  EXPECT_EQ(DateTimeToText(dkDateTime, kSample), "05-MAR-2024 14:07:09");
}

TEST_F(LanguageTest, StartUpAppliesTheLanguageAndNotationOfTheSettings) {
  // The fixture's load has already run, so this file takes effect only through the second load
  // inside InitSettingsAndLanguage.
  test::WriteFile(Box.RegistryFile(),
                  "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Varentiks\\QEL]\n"
                  "\"Language\"=dword:00000001\n\"LocDate\"=dword:00000003\n\"LocDecimalSeparator\"=dword:00000001\n");
  // Differs from the stored language 1, so the English texts below show that the setting outranks
  // the locale.
  SetLocaleEnv(nullptr, nullptr, "fr_FR.UTF-8");
  InitSettingsAndLanguage(kProgramName, TDataFolder::Leave);
  EXPECT_EQ(iLanguage, 1);
  EXPECT_EQ(LoadText(rsModule), "Module");
  EXPECT_EQ(LoadText(rsStatus), "Status :");
  // The notation comes from "LocDate" 3, not from the language: English with format mode 2 gave
  // 05-MAR-2024 above.
  EXPECT_EQ(DateTimeToText(dkDateTime, kSample), "05.03.2024 14:07:09");
  EXPECT_EQ(FormatSettings.DecimalSeparator, ",");
}

// iLanguage before SetLanguage, seen in a fresh process of this binary.
TEST(LanguageDeathTest, NoLanguageIsInForceBeforeSetLanguage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process hands its finding back as the exit code: 0 only if iLanguage is still -1.
  EXPECT_EXIT(std::exit(iLanguage == -1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Our own counts take the form their number asks for in each language
// (French: zero and one singular), and an argument's own "%2" stays text.
TEST_F(LanguageTest, OwnTextsTakeTheFormOfTheirCount) {
  struct TCase {
    int iLanguage;
    TOwnText id;
    std::initializer_list<std::string> args;
    const char* sWant;
  };
  // The number that governs the noun depends on the language. German and English follow the total
  // ("1 von 1 Kanal", "0 von 120 Kanälen"), French the ticked count ("1 voie sur 5", "2 voies sur
  // 5"). A form may also drop the number, as in "die eine Zeile". The last row passes a file name
  // that looks like a plural pattern and must come out unchanged.
  const TCase cases[] = {
      {0, otTickedOf, {"1", "1"}, "1 von 1 Kanal"},
      {0, otTickedOf, {"0", "120"}, "0 von 120 Kanälen"},
      {1, otTickedOf, {"1", "1"}, "1 of 1 channel"},
      {1, otTickedOf, {"0", "2"}, "0 of 2 channels"},
      {2, otTickedOf, {"1", "5"}, "1 voie sur 5"},
      {2, otTickedOf, {"0", "5"}, "0 voie sur 5"},
      {2, otTickedOf, {"2", "5"}, "2 voies sur 5"},
      {2, otTickedShownOf, {"1", "9", "0"}, "1 voie cochée sur 9, 0 affichée"},
      {1, otKeptRows, {"out.qel", "1", "14"}, "out.qel holds the 1 row before block 14"},
      {0, otKeptRows, {"out.qel", "5000", "14"}, "out.qel enthält die 5000 Zeilen vor Block 14"},
      {0, otKeptRows, {"out.qel", "1", "14"}, "out.qel enthält die eine Zeile vor Block 14"},
      {1, otNoValueInRange, {"172 800"}, "172 800 rows in the time range, none with a value of the chosen channels"},
      {1, otKeptRows, {"a%2{%2|x|y}.qel", "3", "7"}, "a%2{%2|x|y}.qel holds the 3 rows before block 7"},
  };
  for (const TCase& c : cases) {
    // The settings 0 to 2 are taken directly, so these cases need no locale variables.
    SetLanguage(LanguageRes(), c.iLanguage, 0);
    EXPECT_EQ(FormatOwnText(c.id, c.args), c.sWant) << c.iLanguage << " " << c.id;
  }
}
}  // namespace
}  // namespace qel

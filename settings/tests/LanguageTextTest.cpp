/*
 * Checks the text table and its redirection: PatchResText assigns a new text to a number, and
 * LoadText then answers with it. Redirections last for the rest of the process and a later one
 * replaces an earlier one, so the tests here patch the column they need first, and the texts
 * before any redirection are read in a fresh process.
 */
#include "settings/LanguageText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

namespace qel {
namespace {

// The column is a pointer to member, so one loop serves all three languages.
void PatchAll(const char* TLanguageRes::*column) {
  for (const TLanguageRes& row : LanguageRes()) PatchResText(row.PTR, row.*column);
}

// The string table is only seen before any redirection. Other tests of this
// binary redirect, so the check runs in a fresh process of it (the
// "threadsafe" death-test style starts the binary anew).
TEST(LanguageTextDeathTest, StringTableAnswersBeforeAnyRedirection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Mismatches are counted by hand because this block runs in the child process, where a failed
  // EXPECT_EQ would not reach the parent's results; the exit code does.
  EXPECT_EXIT(
      {
        int failures = 0;
        auto expect = [&](uint32_t id, const std::string& want) {
          if (LoadText(id) != want) {
            std::cerr << id << ": [" << LoadText(id) << "] instead of [" << want << "]\n";
            ++failures;
          }
        };
        expect(rsQel, "QEL ");
        expect(rsValues, "Anzahl");
        expect(rsLimit, "max. Anzahl");
        expect(rsCannotOpenInput, "FEHLER: Eingabedatei \"%s\" kann nicht geöffnet werden !");
        expect(rsStartTime, "Startzeit");
        expect(tkMsgError, "Fehler");
        std::exit(failures == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LanguageText, RedirectionAnswersTheChosenColumn) {
  PatchAll(&TLanguageRes::DEU);
  // The string table's own text is "QEL " with a trailing blank, so even this entry shows whether
  // the redirection took effect.
  EXPECT_EQ(LoadText(rsQel), "QEL");
  EXPECT_EQ(LoadText(rsValues), "Messwerte");
  EXPECT_EQ(LoadText(rsCannotOpenInput), "FEHLER: Eingabedatei [%s] kann nicht geöffnet werden !");

  PatchAll(&TLanguageRes::ENG);
  EXPECT_EQ(LoadText(rsValues), "Measurement parameter");
  EXPECT_EQ(LoadText(tkMsgError), "Error");
  EXPECT_EQ(LoadText(tkBtnClose), "&Close");

  PatchAll(&TLanguageRes::FRA);
  EXPECT_EQ(LoadText(rsStatus), "État :");
  EXPECT_EQ(LoadText(rsSameFile), "ERREUR: Fichiers d\u2019entrée et de sortie doivent être différents!");
  EXPECT_EQ(FormatText(rsCannotOpenFile, "a.qel"), "Impossible d\u2019ouvrir le fichier [a.qel] !");
}

TEST(LanguageText, UnknownNumbersAreSkipped) {
  // Patching a number the table does not hold adds no entry, so loading it still gives "".
  PatchResText(12345, "x");
  EXPECT_EQ(LoadText(12345), "");
}

TEST(LanguageText, TableHas49DistinctRowsWithTypographicApostrophes) {
  const auto rows = LanguageRes();
  ASSERT_EQ(rows.size(), 49u);
  std::set<uint32_t> ids;
  size_t typographic = 0;
  for (const TLanguageRes& r : rows) {
    ids.insert(r.PTR);
    EXPECT_EQ(std::string(r.FRA).find('\''), std::string::npos) << r.FRA;
    // Counts rows, not apostrophes: a text with two of them adds one.
    if (std::string(r.FRA).find("\u2019") != std::string::npos) ++typographic;
    EXPECT_TRUE(*r.ENG && *r.DEU && *r.FRA) << r.PTR;
  }
  // A number used twice would make the set smaller than the table, and in PatchAll the later row
  // would overwrite the earlier one's text.
  EXPECT_EQ(ids.size(), rows.size());
  EXPECT_EQ(typographic, 4u);  // rsCannotOpenFile, rsSameFile, rsCannotOpenInput, rsCannotOpenOutput
}

}  // namespace
}  // namespace qel

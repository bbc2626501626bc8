#include "util/TextFold.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Texts that fold to one text, and texts that must stay apart.
TEST(TextFold, CaseAndTheTwoSpellingsOfAnAccent) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"Kessel/TEMP", "kessel/temp", true},
      {"SÜD", "süd", true},
      {"Su\xCC\x88" "d", "süd", true},        // u U+0308, as a Mac or a decomposing tool writes it
      {"SU\xCC\x88" "D", "süd", true},        // the capital before its mark
      {"Ca\xCC\x88"
       "fe\xCC\x81",
       "CÄFÉ", true},  // two marks after two letters
      {"\xC5\xB8", "y\xCC\x88", true},         // Ÿ (U+0178), whose small letter is in Latin-1
      {"n\xCC\x83" "o", "ño", true},
      {"c\xCC\xA7", "Ç", true},
      {"a\xCC\x8A", "å", true},
      {"e\xCC\x81\xCC\x81", "é\xCC\x81", true},  // one mark composes, the second stays
      {"x\xCC\x81", "x", false},               // no composed letter in Latin-1: the mark stays
      {"e\xCC\x8C", "é", false},               // another mark
      {"\xCC\x81" "e", "é", false},            // a mark before the letter
      {"\xFF", "ÿ", false},                    // a lone byte is no Latin-1 letter
      {"\xC3", "\xC3\x83", false},             // a cut-off sequence is a lone byte
      {"\xC0\xAF", "/", false},                // an overlong form too
      {"ß", "ss", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldedCodePoints(c.a) == FoldedCodePoints(c.b), c.same) << c.a << " ~ " << c.b;
    EXPECT_EQ(FoldedText(c.a) == FoldedText(c.b), c.same) << c.a << " ~ " << c.b;
  }
}

TEST(TextFold, TextKeepsItsBytesAndLoneBytes) {
  EXPECT_EQ(FoldedText("Außen\xCC\x88/M\xFF.QEL"), "außen\xCC\x88/m\xFF.qel");
  EXPECT_EQ(FoldedText("A\xCC\x88" "b"), "äb");
  EXPECT_EQ(FoldedCodePoints("\x80"), std::u32string(1, kLoneByte + 0x80));
  EXPECT_EQ(FoldedCodePoints("\xF0\x9F\x98\x80"), U"\U0001F600");
}

}  // namespace
}  // namespace qel::test

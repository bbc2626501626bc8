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
      {"Su\u0308d", "süd", true},          // u U+0308, as a Mac or a decomposing tool writes it
      {"SU\u0308D", "süd", true},          // the capital before its mark
      {"Ca\u0308fe\u0301", "CÄFÉ", true},  // two marks after two letters
      {"\u0178", "y\u0308", true},         // Ÿ, whose small letter is in Latin-1
      {"n\u0303o", "ño", true},
      {"c\u0327", "Ç", true},
      {"a\u030A", "å", true},
      {"e\u0301\u0301", "é\u0301", true},  // one mark composes, the second stays
      {"x\u0301", "x", false},             // no composed letter in Latin-1: the mark stays
      {"e\u030C", "é", false},             // another mark
      {"\u0301e", "é", false},             // a mark before the letter
      {"\xFF", "ÿ", false},                // a lone byte is no Latin-1 letter
      {"\xC3", "\xC3\x83", false},         // a cut-off sequence is a lone byte
      {"\xC0\xAF", "/", false},            // an overlong form too
      {"ß", "ss", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldedCodePoints(c.a) == FoldedCodePoints(c.b), c.same) << c.a << " ~ " << c.b;
    EXPECT_EQ(FoldedText(c.a) == FoldedText(c.b), c.same) << c.a << " ~ " << c.b;
  }
}

TEST(TextFold, TextKeepsItsBytesAndLoneBytes) {
  EXPECT_EQ(FoldedText("Außen\u0308/M\xFF.QEL"), "außen\u0308/m\xFF.qel");
  EXPECT_EQ(FoldedText("A\u0308b"), "äb");
  EXPECT_EQ(FoldedCodePoints("\x80"), std::u32string(1, kLoneByte + 0x80));
  EXPECT_EQ(FoldedCodePoints("\xF0\x9F\x98\x80"), U"\U0001F600");
}

}  // namespace
}  // namespace qel::test

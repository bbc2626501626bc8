/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions, first over the
 * full byte range, then with known pairs and with input that has no exact counterpart.
 */
#include "util/Ansi.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(Ansi, EveryByteRoundTripsIncludingNulAndUndefinedBytes) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = AnsiToUtf8(all);
  EXPECT_EQ(Utf8ToAnsi(utf8), all);
}

TEST(Ansi, KnownCharacters) {
  // Some literals are split after the escape because "\xB0C" would be read as one longer hex
  // escape: C, A and e are hex digits too.
  struct Case {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"\xB0"
       "C",
       "°C"},
      {"\xB5"
       "A",
       "µA"},
      {"\x80", "€"},
      {"\x92", "\u2019"},
      {"Gr\xF6\xDF"
       "e",
       "Größe"},
      {"\x81", "\u0081"},  // undefined in Windows-1252: kept as C1 control
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
  }
}

// A valid character without a counterpart gives one '?', even when it takes four bytes; the
// overlong form and the surrogate give one for each byte.
TEST(Ansi, UnrepresentableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("x\u4E2Dy"), "x?y");      // no Windows-1252 byte
  EXPECT_EQ(Utf8ToAnsi("\xC3"), "?");            // cut-off sequence
  EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "??");       // overlong form
  EXPECT_EQ(Utf8ToAnsi("\xED\xA0\x80"), "???");  // surrogate
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80"), "?");
}

}  // namespace
}  // namespace qel

#include "util/TextEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace qel {
namespace {

TEST(TextEscape, ControlCharactersBecomeVisibleEscapes) {
  struct TCase {
    std::string text;
    std::string shown;
  };
  const TCase cases[] = {
      {"Kessel 1/Temperatur [°C]", "Kessel 1/Temperatur [°C]"},  // nothing to escape
      {"C:\\Daten\\x41", "C:\\Daten\\x41"},                      // a backslash stays
      {"", ""},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"},  // a window title and a cleared screen
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"\x01\x1F", "\\x01\\x1F"},
      {"c1 \xC2\x9B"
       "2J \xC2\x80\xC2\x85",
       "c1 \\u009B2J \\u0080\\u0085"},  // C1 controls as UTF-8
      {"\xC2\xA0nbsp \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC2\xA0nbsp \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"lone \x9B byte", "lone \\x9B byte"},  // not UTF-8: the byte
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"\xC0\xAF overlong", "\\xC0\\xAF overlong"},
  };
  for (const TCase& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

TEST(TextEscape, NoEscapedTextHoldsAControlByte) {
  // Every single byte and every two-byte sequence: what comes out is printable.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string text{static_cast<char>(a), static_cast<char>(b)};
      const std::string shown = EscapeControls(text);
      for (size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        ASSERT_TRUE(c >= 0x20 && c != 0x7F) << a << " " << b;
        ASSERT_FALSE(c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0)
            << a << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace qel

#include "util/TextFold.h"

#include <cstdint>

#include "util/Ansi.h"

namespace qel {
namespace {

char32_t Lower(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c == 0x178) return 0xFF;  // Ÿ, whose small letter is in Latin-1
  return c;
}

// The small Latin-1 letters that a base letter and a combining accent
// compose to (the capitals are lower-cased before).
struct TComposition {
  char32_t mark;
  std::u32string_view bases, composed;
};
constexpr TComposition kCompositions[] = {
    {0x300, U"aeiou", U"àèìòù"},   {0x301, U"aeiouy", U"áéíóúý"}, {0x302, U"aeiou", U"âêîôû"}, {0x303, U"ano", U"ãñõ"},
    {0x308, U"aeiouy", U"äëïöüÿ"}, {0x30A, U"a", U"å"},           {0x327, U"c", U"ç"},
};

// The letter base and mark compose to, or 0.
char32_t Composed(char32_t base, char32_t mark) {
  for (const TComposition& k : kCompositions) {
    if (k.mark != mark) continue;
    const size_t at = k.bases.find(base);
    return at == std::u32string_view::npos ? 0 : k.composed[at];
  }
  return 0;
}

}  // namespace

std::u32string FoldedCodePoints(std::string_view sText) {
  std::u32string out;
  out.reserve(sText.size());
  for (size_t i = 0; i < sText.size();) {
    const size_t at = i;
    uint32_t cp = 0;
    const char32_t c =
        NextCodePoint(sText, i, cp) ? static_cast<char32_t>(cp) : kLoneByte + static_cast<unsigned char>(sText[at]);
    if (c >= 0x300 && c <= 0x36F && !out.empty()) {
      if (const char32_t composed = Composed(out.back(), c); composed != 0) {
        out.back() = composed;
        continue;
      }
    }
    out.push_back(Lower(c));
  }
  return out;
}

std::string FoldedText(std::string_view sText) {
  std::string out;
  out.reserve(sText.size());
  for (const char32_t c : FoldedCodePoints(sText)) {
    if (c >= kLoneByte) {
      out.push_back(static_cast<char>(c - kLoneByte));
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace qel

#include "util/TextFold.h"

namespace qel {
namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when
// none starts there (a lone lead or continuation byte, an overlong form, a
// surrogate, beyond U+10FFFF).
size_t Decode(std::string_view s, size_t i, char32_t& c) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  size_t n = 0;
  char32_t lo = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1Fu, lo = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0Fu, lo = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07u, lo = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3Fu);
  }
  if (c < lo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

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

void AppendUtf8(std::string& out, char32_t c) {
  if (c >= kLoneByte) {
    out.push_back(static_cast<char>(c - kLoneByte));
  } else if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u32string FoldedCodePoints(std::string_view sText) {
  std::u32string out;
  out.reserve(sText.size());
  for (size_t i = 0; i < sText.size();) {
    char32_t c = 0;
    size_t n = Decode(sText, i, c);
    if (n == 0) c = kLoneByte + static_cast<unsigned char>(sText[i]), n = 1;
    i += n;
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
  for (const char32_t c : FoldedCodePoints(sText)) AppendUtf8(out, c);
  return out;
}

}  // namespace qel

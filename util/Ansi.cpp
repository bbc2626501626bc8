/*
 * Converts between Windows-1252 bytes and UTF-8 by way of code points. One direction looks a byte
 * up and encodes the result; the other decodes a sequence and searches the same table backwards.
 * Bytes outside 0x80..0x9F equal their code points, so only those 32 need the table. No state is
 * kept between calls.
 */
#include "util/Ansi.h"

#include <cstdint>

namespace qel {
namespace {

// Code points of the bytes 0x80..0x9F. The five bytes that Windows-1252 leaves
// undefined keep their own number (C1 controls), as Windows maps them.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

uint32_t CodePointOf(uint8_t b) { return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : b; }

// Gives -1 when no byte fits. U+20AC is found at index 0 and gives 0x80, while U+0080 itself is
// not in the table and gives -1.
int ByteOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) return 0x80 + i;
  }
  return -1;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool NextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  uint32_t min = 0;
  cp = 0xFFFD;
  if (b0 < 0x80) {
    ++i;
    cp = b0;
    return true;
  }
  uint32_t v = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, v = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, v = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, v = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // Tested before the loop, which would otherwise read past the end of a cut-off sequence.
  if (i + len > s.size()) {
    ++i;
    return false;
  }
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    v = (v << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += len;
  cp = v;
  return true;
}

std::string AnsiToUtf8(std::string_view sAnsi) {
  std::string out;
  out.reserve(sAnsi.size() + sAnsi.size() / 4);
  for (char c : sAnsi) AppendUtf8(out, CodePointOf(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view sUtf8) {
  std::string out;
  out.reserve(sUtf8.size());
  size_t i = 0;
  uint32_t cp = 0;
  while (i < sUtf8.size()) {
    // A malformed sequence is left one byte at a time, so a cut-off E2 82 becomes two question
    // marks.
    const int b = NextCodePoint(sUtf8, i, cp) ? ByteOf(cp) : -1;
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

}  // namespace qel

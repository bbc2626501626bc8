/*
 * Walks the text once, copying printable characters and replacing control characters and invalid
 * bytes by visible escapes. ASCII is decided on the byte alone; bytes from 0x80 up go through
 * NextCodePoint, which also moves the index.
 */
#include "util/TextEscape.h"

#include <cstdint>

#include "util/Ansi.h"

namespace qel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  // High half first: 0x1B gives "\x1B".
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

std::string EscapeControls(std::string_view sText) {
  std::string out;
  out.reserve(sText.size());
  size_t i = 0;
  while (i < sText.size()) {
    const auto c = static_cast<unsigned char>(sText[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x80) {
      ++i;
      if (c == '\t') out += "\\t";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else AppendByteEscape(out, c);
    } else {
      const size_t at = i;
      uint32_t cp = 0;
      if (!NextCodePoint(sText, i, cp)) {
        AppendByteEscape(out, c);  // i moved one byte on
      } else if (cp >= 0x80 && cp <= 0x9F) {
        out += "\\u00";
        out += kHex[cp >> 4];
        out += kHex[cp & 0xF];
      } else {
        out.append(sText.substr(at, i - at));  // a printable character beyond ASCII
      }
    }
  }
  return out;
}

}  // namespace qel

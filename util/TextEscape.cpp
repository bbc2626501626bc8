#include "util/TextEscape.h"

#include <cstdint>

#include "util/Ansi.h"

namespace qel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// Calls show(text, escape) for each run of plain text and the escape after
// it (empty after the last run), in order.
template <typename TShow>
void Walk(std::string_view s, TShow show) {
  size_t plain = 0;  // start of the pending plain run
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      ++i;
      continue;
    }
    const size_t at = i;
    std::string escape;
    if (c < 0x80) {
      ++i;
      if (c == '\t') escape = "\\t";
      else if (c == '\n') escape = "\\n";
      else if (c == '\r') escape = "\\r";
      else AppendByteEscape(escape, c);
    } else {
      uint32_t cp = 0;
      if (!NextCodePoint(s, i, cp)) {
        AppendByteEscape(escape, c);  // i moved one byte on
      } else if (cp >= 0x80 && cp <= 0x9F) {
        escape = "\\u00";
        escape += kHex[cp >> 4];
        escape += kHex[cp & 0xF];
      } else {
        continue;  // a printable character beyond ASCII
      }
    }
    show(s.substr(plain, at - plain), escape);
    plain = i;
  }
  show(s.substr(plain), std::string());
}

}  // namespace

std::string EscapeControls(std::string_view sText) {
  std::string out;
  out.reserve(sText.size());
  Walk(sText, [&](std::string_view plain, const std::string& escape) {
    out += plain;
    out += escape;
  });
  return out;
}

}  // namespace qel

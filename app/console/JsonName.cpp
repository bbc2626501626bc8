/*
 * Checks and escapes file names byte by byte, and carries names that nlohmann::json can't hold
 * through its dump. Name() stores such a name's finished literal and hands out a numbered mark;
 * Dump() later swaps the marks in the text for the literals. The same object must therefore serve
 * both calls, Name() first.
 */
#include "app/console/JsonName.h"

#include <cstdio>

namespace qel {
namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when the byte there starts none
// (Unicode's table of well-formed byte sequences).
size_t ValidSequence(const std::string& s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // E0 9F BF would spell U+07FF, which fits in two bytes: an overlong form.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    // F4 90 80 80 would be U+110000, past Unicode's last code point.
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads below; a sequence cut off by the string's end counts as invalid.
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return n;
}

// The place-holder's text as nlohmann::json dumps it: \u0001 is escaped.
std::string PlaceHolder(size_t number) { return "\x01qel-name-" + std::to_string(number) + "\x01"; }
std::string DumpedPlaceHolder(size_t number) { return "\"\\u0001qel-name-" + std::to_string(number) + "\\u0001\""; }

}  // namespace

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = ValidSequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string JsonNameLiteral(const std::string& sName) {
  std::string out = "\"";
  char buf[8];
  for (size_t i = 0; i < sName.size();) {
    const unsigned char c = static_cast<unsigned char>(sName[i]);
    const size_t n = ValidSequence(sName, i);
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "\\udc%02x", c);
      out += buf;
      ++i;
      continue;
    }
    if (n == 1) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
    } else {
      out.append(sName, i, n);
    }
    i += n;
  }
  return out + "\"";
}

nlohmann::json TJsonNames::Name(const std::string& sName) {
  // A valid name containing \x01 takes the detour too, as its text could equal a mark.
  if (IsValidUtf8(sName) && sName.find('\x01') == std::string::npos) return sName;
  FLiterals.push_back(JsonNameLiteral(sName));
  return PlaceHolder(FLiterals.size() - 1);
}

nlohmann::json TJsonNames::Names(const std::vector<std::string>& names) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& name : names) list.push_back(Name(name));
  return list;
}

std::string TJsonNames::Dump(const nlohmann::json& j, int indent) const {
  // Invalid UTF-8 in strings that bypassed Name() becomes U+FFFD instead of throwing.
  std::string text = j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  for (size_t k = 0; k < FLiterals.size(); ++k) {
    const std::string mark = DumpedPlaceHolder(k);
    // Replaces the first occurrence only, so a value from Name() may stand just once in j. The
    // mark includes its quotes because the literal brings its own.
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), FLiterals[k]);
  }
  return text;
}

}  // namespace qel

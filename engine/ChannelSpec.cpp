#include "engine/ChannelSpec.h"

#include <charconv>
#include <set>
#include <string_view>

namespace qel {
namespace {

bool ParseNumber(std::string_view s, long& value) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// The code points of a UTF-8 text, lower-cased (ASCII and Latin-1 letters);
// a byte that starts no valid sequence stands for itself.
std::u32string Folded(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = b;
    size_t n = 1;
    if (b >= 0xC0 && b < 0xE0 && i + 1 < s.size()) {
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu), n = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < s.size()) {
      c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(s[i + 2]) & 0x3Fu),
      n = 3;
    } else if (b >= 0xF0 && i + 3 < s.size()) {
      c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
          ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu),
      n = 4;
    }
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    out.push_back(c);
    i += n;
  }
  return out;
}

}  // namespace

bool GlobMatch(std::string_view sPattern, std::string_view sText) {
  const std::u32string p = Folded(sPattern), t = Folded(sText);
  // Greedy with one backtrack point: the last `*` and the text position it
  // would swallow next. Linear in |p| * |t| at worst.
  size_t pi = 0, ti = 0, star = std::u32string::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == U'*') {  // before the literal test: a '*' in the name is no match for it
      star = pi++;
      mark = ti;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
      ++pi, ++ti;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

std::vector<int> MatchChannels(const std::vector<std::string>& patterns, const std::vector<std::string>& names) {
  std::vector<int> matched;
  for (size_t i = 0; i < names.size(); ++i) {
    for (const std::string& pattern : patterns) {
      if (GlobMatch(pattern, names[i])) {
        matched.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return matched;
}

std::optional<std::vector<int>> ParseChannelSpec(const std::string& sSpec, int count, std::string& sError) {
  std::set<int> chosen;
  std::string_view rest = sSpec;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const size_t dash = part.find('-');
    long first = 0, last = 0;
    const bool ok = dash == std::string_view::npos
                        ? ParseNumber(part, first) && (last = first, true)
                        : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
    if (!ok || first > last) {
      sError = "malformed channel list \"" + sSpec + "\" (expected e.g. 1,3,5-8)";
      return std::nullopt;
    }
    if (first < 1 || last > count) {
      sError = "channel " + std::to_string(first < 1 ? first : last) + " does not exist (the file has " +
               std::to_string(count) + " channels)";
      return std::nullopt;
    }
    for (long i = first; i <= last; ++i) chosen.insert(static_cast<int>(i - 1));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return std::vector<int>(chosen.begin(), chosen.end());
}

}  // namespace qel

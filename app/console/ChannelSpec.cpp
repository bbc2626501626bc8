/*
 * Cuts a channel list at its commas, reads each part as a number or a range, and gathers the
 * indices in a set, which sorts them and drops repeats.
 */
#include "app/console/ChannelSpec.h"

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
  // The number must fill the whole text: "3x" fails here, as does "2-3", the second half of
  // "1-2-3".
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::optional<std::vector<int>> ParseChannelSpec(const std::string& sSpec, int count, std::string& sError) {
  std::set<int> chosen;
  std::string_view rest = sSpec;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const size_t dash = part.find('-');
    long first = 0, last = 0;
    // A minus sign always counts as the dash, so "-3" has an empty first half and is malformed.
    const bool ok = dash == std::string_view::npos
                        ? ParseNumber(part, first) && (last = first, true)
                        : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
    if (!ok || first > last) {
      sError = "malformed channel list \"" + sSpec + "\" (expected e.g. 1,3,5-8)";
      return std::nullopt;
    }
    // Checked before the loop, so 1-2000000000 is refused without filling the set, and the cast to
    // int cannot overflow.
    if (first < 1 || last > count) {
      sError = "channel " + std::to_string(first < 1 ? first : last) + " does not exist (the file has " +
               std::to_string(count) + " channels)";
      return std::nullopt;
    }
    for (long i = first; i <= last; ++i) chosen.insert(static_cast<int>(i - 1));
    if (comma == std::string_view::npos) break;
    // After a trailing comma, the next turn finds an empty part and refuses the list.
    rest.remove_prefix(comma + 1);
  }
  return std::vector<int>(chosen.begin(), chosen.end());
}

}  // namespace qel

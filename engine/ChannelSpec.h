// Channel lists as the front ends take them (the console tool's --channels
// and --select): "1,3,5-8", numbers from 1; and name patterns over
// "module/sensor": "Kessel 1/Temp*", "*/Druck?".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// 0-based channel indices in ascending order without duplicates, or nothing
// when the text is malformed or names a channel outside 1..count.
std::optional<std::vector<int>> ParseChannelSpec(const std::string& sSpec, int count, std::string& sError);

// Glob match of a whole UTF-8 text: `*` any run of characters, `?` one
// character, anything else itself; letters match regardless of case (ASCII
// and the Latin-1 letters, so "süd" matches "SÜD").
bool GlobMatch(std::string_view sPattern, std::string_view sText);

// 0-based indices, ascending, of the names that match at least one pattern.
std::vector<int> MatchChannels(const std::vector<std::string>& patterns, const std::vector<std::string>& names);

}  // namespace qel

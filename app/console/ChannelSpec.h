// Channel lists as the console tool takes them: "1,3,5-8", numbers from 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qel {

// 0-based channel indices in ascending order without duplicates, or nothing
// when the text is malformed or names a channel outside 1..count.
std::optional<std::vector<int>> ParseChannelSpec(const std::string& sSpec, int count, std::string& sError);

}  // namespace qel

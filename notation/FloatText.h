// A 32-bit float as the shortest text that reads back as the same value: the
// values of the CSV export, of the console tool's table and JSON and of the
// window's channel list. Not the family's number text (NumberText.h).
#pragma once

#include <string>

namespace qel {

// Appends the shortest text that reads back as the same 32-bit float, with
// cDecimal as the decimal separator; "NaN", "inf", "-inf" for those values.
// Allocates nothing beyond sLine's growth: the CSV export writes one per
// cell.
void AppendFloatText(std::string& sLine, float value, char cDecimal);

}  // namespace qel

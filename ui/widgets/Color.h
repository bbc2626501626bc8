// The colour value the family stores, shared by the colour dialog and the edit.
#pragma once

#include <cstdint>

namespace qel {

// A colour as the family stores it: 0x00BBGGRR, red in the low byte.
using TColor = uint32_t;

}  // namespace qel

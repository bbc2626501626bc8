// A count of the calls of the global operator new in this test program, so
// that a test can check how the work of a step grows with its input without
// timing it: the count is the same on every run and every machine.
#pragma once

#include <cstddef>

namespace qel::test {

// Calls of operator new (every form but the aligned ones) since the start.
size_t Allocations();

}  // namespace qel::test

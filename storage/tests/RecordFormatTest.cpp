/*
 * Pins the accepted time range, zero to 36500 with both ends included, and the switching of a mode
 * flag.
 */
#include "storage/RecordFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qel {
namespace {

TEST(RecordFormat, PlausibleTimeEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  // -0.0 passes since it equals zero; the all-ones pattern is a NaN with its sign bit set.
  const struct {
    double t;
    bool ok;
  } cases[] = {
      {0.0, true},
      {-0.0, true},
      {0.5, true},
      {36500.0, true},
      {36500.000001, false},
      {-1e-300, false},
      {-1.0, false},
      {inf, false},
      {-inf, false},
      {std::nan(""), false},
      {std::bit_cast<double>(~0ull), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlausibleTime(c.t), c.ok) << c.t;
}

TEST(RecordFormat, InternalModeCodeIsTheBuildSetting) {
  EXPECT_GT(InternalModeCode(), 0);
  EXPECT_FALSE(IsInternalMode());
  SetInternalMode(true);
  EXPECT_TRUE(IsInternalMode());
  // Restores the off state that this test itself expects on entry.
  SetInternalMode(false);
}

}  // namespace
}  // namespace qel

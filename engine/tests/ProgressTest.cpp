// The progress figures: share of the input, time left once reliable.
#include <gtest/gtest.h>

#include "engine/Progress.h"

namespace qel::test {
namespace {

TEST(Progress, ShareAndTimeLeft) {
  EXPECT_EQ(ConsumedShare(50, 200), 0.25);
  EXPECT_EQ(ConsumedShare(300, 200), 1.0);  // the last read may pass the size
  EXPECT_EQ(ConsumedShare(5, 0), 0.0);      // unknown size
  EXPECT_FALSE(SecondsLeft(0.01, 10.0));    // too little of the input
  EXPECT_FALSE(SecondsLeft(0.5, 0.5));      // too early
  EXPECT_FALSE(SecondsLeft(0.0, 5.0));
  ASSERT_TRUE(SecondsLeft(0.25, 10.0));
  EXPECT_DOUBLE_EQ(*SecondsLeft(0.25, 10.0), 30.0);
  EXPECT_DOUBLE_EQ(*SecondsLeft(1.0, 10.0), 0.0);
}

}  // namespace
}  // namespace qel::test

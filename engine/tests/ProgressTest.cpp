// The progress figures: share of the input, time left once reliable, texts.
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

TEST(Progress, DurationText) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case& c : {Case{0, "0 s"}, Case{-3, "0 s"}, Case{41.6, "42 s"}, Case{187, "3:07"}, Case{3723, "1:02:03"},
                        Case{86400 * 2 + 3 * 3600 + 4 * 60 + 5, "2d 03:04:05"}}) {
    EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
  }
}

}  // namespace
}  // namespace qel::test

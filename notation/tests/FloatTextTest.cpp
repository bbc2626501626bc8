/*
 * Checks that AppendFloatText writes a float so that std::from_chars gets the identical value
 * back, and that the decimal sign, NaN and the infinities come out in their fixed spellings.
 */
#include "notation/FloatText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace qel {
namespace {

std::string FloatText(float v, char decimal = '.') {
  std::string s;
  AppendFloatText(s, v, decimal);
  return s;
}

// Every float reads back as itself from its text: random bit patterns over
// the whole range, the edges, and the decimal comma.
TEST(FloatText, ReadsBackExactly) {
  // The fixed seed gives the same patterns in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               0.1f,
                               -2.5f,
                               1e-45f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               16777217.0f,
                               123456.789f};
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach all exponents, tiny denormals included. The cast narrows the generator's
    // result to the 32 bits that bit_cast needs.
    const float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
    // NaN and infinity are checked by their text below.
    if (std::isfinite(v)) values.push_back(v);
  }
  for (const float v : values) {
    const std::string text = FloatText(v);
    float back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    // Bits are compared because 0.0f == -0.0f would hide a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << text;
  }
  EXPECT_EQ(FloatText(0.25f), "0.25");
  EXPECT_EQ(FloatText(0.25f, ','), "0,25");
  EXPECT_EQ(FloatText(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(FloatText(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(FloatText(-std::numeric_limits<float>::infinity()), "-inf");
}

}  // namespace
}  // namespace qel

/*
 * Checks CanonicalDecimal with one table of accepted and refused texts. Accepted numbers lose
 * leading zeros and a plus sign, and a negative zero becomes "0"; prefixes, separators, blanks and
 * non-ASCII digits are refused.
 */
#include "util/DecimalText.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(DecimalText, LeadingZerosMeanDecimalAndOtherFormsAreRefused) {
  struct TCase {
    const char* text;
    const char* canonical;  // nullptr: refused
  };
  const TCase cases[] = {
      {"0300000", "300000"}, {"0500000", "500000"}, {"010", "10"},    {"0", "0"},       {"000", "0"},
      {"-007", "-7"},        {"+08", "8"},          {"-0", "0"},      {"+0", "0"},      {"200000", "200000"},
      {"0x10", nullptr},     {"0X10", nullptr},     {"0b1", nullptr}, {"0o7", nullptr}, {"1e3", nullptr},
      {"1_000", nullptr},    {"1'000", nullptr},    {" 5", nullptr},  {"5 ", nullptr},  {"", nullptr},
      {"-", nullptr},        {"+", nullptr},        {"--5", nullptr}, {"5.0", nullptr}, {"٣", nullptr},
  };
  for (const TCase& c : cases) {
    const std::optional<std::string> got = CanonicalDecimal(c.text);
    if (c.canonical == nullptr) {
      // value_or keeps the failure message valid when there is no result.
      EXPECT_FALSE(got.has_value()) << c.text << " -> " << got.value_or("");
    } else {
      // Must be an ASSERT: the next check dereferences the optional, which is undefined when it is
      // empty.
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.canonical) << c.text;
    }
  }
}

}  // namespace
}  // namespace qel

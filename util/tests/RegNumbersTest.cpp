/*
 * Checks writing and reading of numbers separately, then as a round trip, and last under a locale
 * with a decimal comma. The tables cover the ends of the double range, rounding to 15 digits, and
 * texts that must be refused. Comparisons are exact except where 15 digits cannot hold the value.
 */
#include "util/RegNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace qel {
namespace {

// No accepted text in the tables has this value, so getting it back means that the text was
// refused. It is exact in binary and can be compared with ==.
constexpr double kFallback = -12345.5;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RegNumbers, FloatToRegStr) {
  struct Case {
    double value;
    std::string expected;
  } cases[] = {
      {1.0, " 1.00000000000000E+0000"},
      {-0.5, "-5.00000000000000E-0001"},
      {0.0, " 0.00000000000000E+0000"},
      {150.0, " 1.50000000000000E+0002"},
      {123456.789, " 1.23456789000000E+0005"},
      {1.0 / 3.0, " 3.33333333333333E-0001"},
      {2.0 / 3.0, " 6.66666666666667E-0001"},  // rounded to 15 digits
      {1e308, " 1.00000000000000E+0308"},
      {-1.7976931348623157e308, "-1.79769313486232E+0308"},
      {4.9406564584124654e-324, " 4.94065645841247E-0324"},  // smallest subnormal
      {std::nan(""), "                    Nan"},
      {kInf, "                   +Inf"},
      {-kInf, "                   -Inf"},
  };
  for (const auto& c : cases) {
    const std::string s = FloatToRegStr(c.value, "fallback");
    EXPECT_EQ(s, c.expected) << c.value;
    // The width must hold for the special texts and for three-digit exponents too.
    EXPECT_EQ(s.size(), 23u) << c.value;
  }
}

// An exponent above 308 is not an overflow by itself: "0.001E+311" is 1e308. With zero digits,
// even a huge exponent leaves zero.
TEST(RegNumbers, RegStrToFloatAccepted) {
  struct Case {
    std::string text;
    double expected;
  } cases[] = {
      {" 1.5E+0002", 150.0},
      {"1.5", 1.5},
      {"   -2.25", -2.25},
      {"+7", 7.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5e1", -5.0},
      {"3e2", 300.0},
      {"3E-2", 0.03},
      {"0", 0.0},
      {"00012.50", 12.5},
      {" 1.00000000000000E+0000", 1.0},
      {"-5.00000000000000E-0001", -0.5},
      {"1.7976931348623157E+308", 1.7976931348623157e308},
      {"1E-999", 0.0},  // underflow is no overflow: the number rounds to zero
      {"0E999999999999999999999", 0.0},
      {"0.001E+311", 1e308},
  };
  for (const auto& c : cases) EXPECT_EQ(RegStrToFloat(c.text, kFallback), c.expected) << '"' << c.text << '"';
}

// "nan" and "inf" are refused because ParseDecimal wants a digit before from_chars sees the text.
// "1.5 " fails since RegStrToFloat does not allow trailing blanks, and "1,5" stops at the comma
// with text left over.
TEST(RegNumbers, RegStrToFloatFallback) {
  const std::string cases[] = {
      "",     " ",   "1,5", "1.5 ", "\t1.5", "1.5x",  ".",      "-",     "+",
      "e5",   "1e",  "1e+", "1e 5", "--1",   "+-1",   "- 1",    "1..5",  "1.5.",
      "0x10", "nan", "Nan", "inf",  "+Inf",  "1E999", "-1E999", "1E309", "1E99999999999999999999",
  };
  for (const auto& s : cases) EXPECT_EQ(RegStrToFloat(s, kFallback), kFallback) << '"' << s << '"';
  // The length 4 includes the NUL, which is left over after the number and so makes the text
  // invalid.
  EXPECT_EQ(RegStrToFloat(std::string("1.5\0", 4), kFallback), kFallback);
}

TEST(RegNumbers, RoundTrip) {
  // 15 significant digits: values with at most 15 digits come back exactly,
  // all others within the 15-digit rounding.
  const double exact[] = {0.0, 1.0, -1.0, 0.1, -0.5, 150.0, 3.14159265358979, -2.5e-300, 1e-5, 6.02214076e23};
  for (double d : exact) EXPECT_EQ(RegStrToFloat(FloatToRegStr(d, ""), kFallback), d) << d;
  const double approx[] = {1.0 / 3.0, -2.0 / 7.0, 4.9406564584124654e-324 * 3, 1.2345678901234567e-200};
  // Rounding to 15 digits changes a value by at most 5e-15 of itself, within this bound. For the
  // subnormal number the bound itself rounds to 0, so that one must come back exactly.
  for (double d : approx) EXPECT_NEAR(RegStrToFloat(FloatToRegStr(d, ""), kFallback), d, std::fabs(d) * 1e-14) << d;
  // -0.0 == 0.0 is true, so only the sign bit can show that the minus survived.
  EXPECT_TRUE(std::signbit(RegStrToFloat(FloatToRegStr(-0.0, ""), kFallback)));
  // The special texts are written but not read back: reading gives the fallback.
  EXPECT_EQ(RegStrToFloat(FloatToRegStr(kInf, ""), kFallback), kFallback);
  EXPECT_EQ(RegStrToFloat(FloatToRegStr(std::nan(""), ""), kFallback), kFallback);
}

// A German LC_NUMERIC uses ',' as decimal separator; the conversions must not care.
TEST(RegNumbers, IndependentOfNumericLocale) {
  const char* const saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the text behind the returned pointer.
  const std::string sSaved = saved ? saved : "C";
  const char* found = nullptr;
  // Systems name the German locale differently; the first name that can be set is used. A failed
  // call leaves the locale unchanged.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro", "German_Germany.1252"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no German locale installed";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << found;

  // The conversions run while the comma locale is active; the results are compared after the old
  // locale is back.
  const std::string s = FloatToRegStr(1.5, "fallback");
  const double dPoint = RegStrToFloat("1.5", kFallback);
  const double dComma = RegStrToFloat("1,5", kFallback);
  std::setlocale(LC_NUMERIC, sSaved.c_str());

  EXPECT_EQ(s, " 1.50000000000000E+0000");
  EXPECT_EQ(dPoint, 1.5);
  EXPECT_EQ(dComma, kFallback);
}

}  // namespace
}  // namespace qel

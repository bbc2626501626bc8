/*
 * Checks the fixed time notation of the console tool and the CSV export, in milliseconds since
 * 2000-01-01. ParseTimeBound and TimeText are tested as opposites, one reading what the other
 * prints, and DurationText and RowTimeMs on values at the edges of their rounding. These do not
 * depend on the notation in force; ReadTimeBound does, so its test sets the shared format settings
 * and puts them back at the end.
 */
#include "notation/TimeText.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "notation/FormatSettings.h"

namespace qel {
namespace {

constexpr int64_t kDay = kMsPerDay;

TEST(TimeText, AbsoluteAndRelativeForms) {
  // 8830 days lie between 2000-01-01 and 2024-03-05, and 14:07:09 is 50829 s. Rows without seconds
  // therefore expect 9000 ms less.
  const int64_t t2024 = 8830 * kDay + (14 * 3600 + 7 * 60 + 9) * 1000;  // 2024-03-05 14:07:09
  const struct {
    const char* text;
    TTimeBound bound;
  } cases[] = {
      {"2000-01-01 00:00:00", {false, 0}},
      {"2024-03-05 14:07:09", {false, t2024}},
      {"2024-03-05T14:07:09", {false, t2024}},
      {"2024-03-05 14:07:09.250", {false, t2024 + 250}},
      {"2024-03-05 14:07:09.25", {false, t2024 + 250}},
      {"2024-03-05 14:07:09.2", {false, t2024 + 200}},
      {"2024-03-05 14:07", {false, t2024 - 9000}},
      {"2024-03-05T14:07", {false, t2024 - 9000}},
      {"2024-03-05", {false, 8830 * kDay}},
      {"2024-02-29 00:00:00", {false, 8825 * kDay}},
      {"1999-12-31 23:59:59.999", {false, -1}},
      {"+90s", {true, 90000}},
      {"+15m", {true, 900000}},
      {"+1h30m", {true, 5400000}},
      {"+2d", {true, 2 * kDay}},
      {"+1d2h3m4s", {true, kDay + 7384000}},
      {"+0s", {true, 0}},
  };
  for (const auto& c : cases) {
    // The comparison covers bRelative too, so "+0s" and "2000-01-01 00:00:00" stay different
    // although both hold 0 ms.
    EXPECT_EQ(ParseTimeBound(c.text), c.bound) << c.text;
  }
}

// Absolute forms need their full digits here, unlike in ReadTimeBound. The last three rows
// overflow int64_t: the first as a number already, the others only once converted, as
// 155555551955555 minutes are about 9.33e18 ms against a limit of about 9.22e18.
TEST(TimeText, RefusesWhatIsNeither) {
  for (const char* bad : {"",
                          "+",
                          "+5",
                          "+5x",
                          "+30m1h",
                          "+1h1h",
                          "+m",
                          "5m",
                          "2024-03-05 ",
                          "2024-03-05T",
                          "2024-03-05 14",
                          "2024-03-05 14:07:",
                          "2024-03-05 14:07.5",
                          "2024-03-05 14:7",
                          "2024-3-05 14:07:09",
                          "2023-02-29 00:00:00",
                          "2024-13-01 00:00:00",
                          "2024-03-05 24:00:00",
                          "2024-03-05 14:60:00",
                          "2024-03-05 14:07:60",
                          "2024-03-05 14:07:09.",
                          "2024-03-05 14:07:09.1234",
                          "2024-03-05  14:07:09",
                          "0000-01-01 00:00:00",
                          "2024-03-05 14:07:09 ",
                          "+99999999999999999999d",
                          "+155555551955555m",
                          "+9999999999999h"}) {
    EXPECT_FALSE(ParseTimeBound(bad)) << bad;
  }
}

// Times before 2000 are negative, so the split into day and time must round down: -1 ms is day -1
// with 86399999 ms, not day 0 with -1. The last two texts are the ends of the range TimeText
// accepts.
TEST(TimeText, PrintsBackToItself) {
  for (const char* text : {"2000-01-01 00:00:00.000", "2024-03-05 14:07:09.250", "1999-12-31 23:59:59.999",
                           "1900-02-28 12:00:00.001", "9999-12-31 23:59:59.999", "0001-01-01 00:00:00.000"}) {
    const auto bound = ParseTimeBound(text);
    ASSERT_TRUE(bound) << text;
    EXPECT_EQ(TimeText(bound->ms), text);
  }
}

// Rounding to whole seconds comes before the split, so 86399.5 s becomes 86400 and takes the form
// with days. The cap of 1e15 s is 11574074074 days and 6400 s, hence 01:46:40.
TEST(TimeText, DurationsInHoursAndFromADayOnInDays) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},
      {45, "0:00:45"},
      {41.5, "0:00:42"},
      {59.5, "0:01:00"},  // the rounding carries into the minutes
      {900, "0:15:00"},
      {10585, "2:56:25"},
      {86399.4, "23:59:59"},
      {86399.5, "1d 00:00:00"},
      {3 * 86400 + 4 * 3600 + 5 * 60 + 6, "3d 04:05:06"},
      {400 * 86400 + 36000, "400d 10:00:00"},
      {-3, "0:00:00"},
      {-kInf, "0:00:00"},
      {kNaN, "0:00:00"},
      {kMaxDurationSeconds, "11574074074d 01:46:40"},
      {kInf, "11574074074d 01:46:40"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(TimeText, RowTimesInMilliseconds) {
  EXPECT_EQ(RowTimeMs(0.0), 0);
  EXPECT_EQ(RowTimeMs(1.5), kDay + kDay / 2);
  // A time of day written as seconds / 86400 comes back to the same millisecond.
  EXPECT_EQ(RowTimeMs((8830.0 * 86400.0 + 50829.25) / 86400.0), 8830 * kDay + 50829250);
}

// The forms people type in the notation in force: as printed, a date alone
// (its midnight), a time without seconds, numbers without their leading zeros;
// the ISO forms and offsets in any notation.
TEST(TimeText, ReadsTheNotationInForceAsPeopleTypeIt) {
  const int64_t day = 8831 * kDay;  // 2024-03-06
  SetFormatSettings(0, 3, 1);       // dd.MM.yyyy HH:mm:ss, decimal comma
  const struct {
    const char* text;
    // Empty where the text must be refused: a date without its year, an hour without minutes, or a
    // day or hour that does not exist.
    std::optional<TTimeBound> bound;
  } cases[] = {
      {"06.03.2024 12:00:00", TTimeBound{false, day + 12 * 3600000}},
      {"06.03.2024 12:00:00,5", TTimeBound{false, day + 12 * 3600000 + 500}},
      {"06.03.2024 12:00", TTimeBound{false, day + 12 * 3600000}},
      {"06.03.2024", TTimeBound{false, day}},
      {"6.3.2024", TTimeBound{false, day}},
      {"6.3.2024 9:05", TTimeBound{false, day + (9 * 60 + 5) * 60000}},
      {"2024-03-06", TTimeBound{false, day}},
      {"+15m", TTimeBound{true, 900000}},
      {"06.03.", std::nullopt},
      {"06.03.2024 12", std::nullopt},
      {"31.02.2024", std::nullopt},
      {"06.03.2024 25:00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTimeBound(c.text), c.bound) << c.text;
  // The settings outlive this test, so the ISO notation is put back. The loop uses EXPECT_EQ,
  // which does not leave the test on a mismatch, so this line is still reached.
  SetFormatSettings(0, 0, 0);
}
}  // namespace
}  // namespace qel

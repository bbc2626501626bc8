/*
 * Checks the date notation in both directions: day counts since 1899-12-30 written as text, and
 * text read back as day counts. DateTimeToText takes no settings and follows the process-wide
 * FormatSettings, so the tests that use it call SetFormatSettings first. FormatDateTime and
 * TextToDateTime are handed a TFormatSettings, so their tests depend neither on that record nor on
 * the order in which they run. Times of day are mostly built with At, which adds the time to the
 * day as a fraction.
 */
#include "notation/DateTimeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qel {
namespace {

constexpr double kDay20240305 = 45356.0;  // 2024-03-05, days since 1899-12-30
// Out-of-range parts are not normalised, so 59.9996 seconds can probe the carry into the next day.
// Use it for days from 0 on only: in a negative value the fraction counts away from zero (-1.25 is
// 06:00 on 1899-12-29), so the tests write negative values directly.
double At(double day, int h, int m, double s) { return day + (h * 3600.0 + m * 60.0 + s) / 86400.0; }
const double kSample = At(kDay20240305, 14, 7, 9.25);  // 2024-03-05 14:07:09.250

struct TModeCase {
  uint8_t iMode;
  // 0 to 5 pick a date form; any other index acts as 0. Modes 2 and 3 ignore it in the rows below.
  int iLocDate;
  // 1 asks for a decimal comma, 0 and 2 give a point.
  int iDecimal;
  // Held as a plain number, so that rows can pass 9 and 255, which are no known kinds.
  uint8_t iKind;
  const char* sExpected;
};

// Rows run in order through the one process-wide record, so each row also
// shows that SetFormatSettings starts afresh (e.g. mode 2's upper-case month
// names are gone in the next mode 0 row).
TEST(SetFormatSettingsTest, EveryModeAndDateIndexFormatsTheSample) {
  const TModeCase cases[] = {
      {0, 0, 0, dkDateTime, "2024-03-05 14:07:09"},
      {0, 0, 0, dkDateTimeMs, "2024-03-05 14:07:09.250"},
      {0, 0, 0, dkTimeMs, "14:07:09.250"},
      {0, 0, 0, dkShortTime, "14:07"},
      {0, 3, 1, dkDateTime, "05.03.2024 14:07:09"},
      {0, 3, 1, dkDateTimeMs, "05.03.2024 14:07:09,250"},
      {0, 3, 1, dkUsDateTime, "03.05.2024 14:07:09"},
      {1, 3, 1, dkDateShortTime, "05.03.2024 14:07"},
      {0, 1, 0, dkDate, "05/03/2024"},
      {0, 2, 0, dkDate, "03/05/2024"},
      {2, 3, 1, dkDateTime, "05-MAR-2024 14:07:09"},
      {2, 3, 1, dkTimeMs, "14:07:09.250"},
      {0, 4, 0, dkDate, "05-Mar-2024"},  // the locale's month abbreviation
      {0, 5, 0, dkDate, "2024-Mar-05"},
      {0, 7, 1, dkDateTime, "2024-03-05 14:07:09"},  // out of range: as index 0
      {0, -1, 2, dkDateTimeMs, "2024-03-05 14:07:09.250"},
      {3, 3, 1, dkDateTime, "03/05/24 14:07:09"},  // the "C" locale's own notation
      {0, 0, 0, 9, "2024-03-05 14:07:09"},         // unknown kinds: general form
      {0, 0, 0, 255, "2024-03-05 14:07:09"},
  };
  for (const TModeCase& c : cases) {
    // Must come before the conversion in each row, since DateTimeToText sees the choice only
    // through the shared record.
    SetFormatSettings(c.iMode, c.iLocDate, c.iDecimal);
    // The message casts mode and kind to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(DateTimeToText(c.iKind, kSample), c.sExpected)
        << "mode " << int(c.iMode) << ", date index " << c.iLocDate << ", kind " << int(c.iKind);
  }
}

TEST(SetFormatSettingsTest, DecimalSeparatorFollowsTheChoiceExceptInEnglishMode) {
  SetFormatSettings(0, 0, 1);
  EXPECT_EQ(FormatSettings.DecimalSeparator, ",");
  SetFormatSettings(0, 0, 2);
  EXPECT_EQ(FormatSettings.DecimalSeparator, ".");
  SetFormatSettings(2, 0, 1);
  EXPECT_EQ(FormatSettings.DecimalSeparator, ".");
  EXPECT_EQ(FormatSettings.ShortMonthNames[11], "DEC");
}

TEST(GetDateFormatTextTest, IndicesOutsideTheTableGiveEmptyText) {
  EXPECT_EQ(GetDateFormatText(0), "yyyy-MM-dd");
  EXPECT_EQ(GetDateFormatText(5), "yyyy-MMM-dd");
  EXPECT_EQ(GetDateFormatText(6), "");
  EXPECT_EQ(GetDateFormatText(-1), "");
}

// The time is left out when hours, minutes and seconds are all zero, even if milliseconds are not:
// 0.4 s past midnight still gives the date alone, 1 s past midnight gives the full form.
TEST(DateTimeToTextTest, GeneralFormShowsTheTimeOnlyWhenSecondsOrMoreAreSet) {
  SetFormatSettings(0, 0, 0);
  EXPECT_EQ(DateTimeToText(dkGeneral, kDay20240305), "2024-03-05");
  EXPECT_EQ(DateTimeToText(dkGeneral, At(kDay20240305, 0, 0, 0.4)), "2024-03-05");
  EXPECT_EQ(DateTimeToText(dkGeneral, At(kDay20240305, 14, 7, 9)), "2024-03-05 14:07:09");
  EXPECT_EQ(DateTimeToText(dkGeneral, At(kDay20240305, 0, 0, 1)), "2024-03-05 00:00:01");
}

TEST(DateTimeToTextTest, RoundsToWholeMillisecondsAcrossDayAndYearEnds) {
  SetFormatSettings(0, 0, 0);
  EXPECT_EQ(DateTimeToText(dkDateTime, At(kDay20240305, 23, 59, 59.9996)), "2024-03-06 00:00:00");
  EXPECT_EQ(DateTimeToText(dkDateTimeMs, At(kDay20240305, 23, 59, 59.9994)), "2024-03-05 23:59:59.999");
  EXPECT_EQ(DateTimeToText(dkDateTime, At(45291.0, 23, 59, 59.9996)), "2024-01-01 00:00:00");
  EXPECT_EQ(DateTimeToText(dkTimeMs, At(kDay20240305, 14, 7, 9.0126)), "14:07:09.013");
}

TEST(DateTimeToTextTest, CalendarEdges) {
  SetFormatSettings(0, 0, 0);
  EXPECT_EQ(DateTimeToText(dkDate, 0.0), "1899-12-30");
  EXPECT_EQ(DateTimeToText(dkDate, 36526.0), "2000-01-01");
  EXPECT_EQ(DateTimeToText(dkDate, 45351.0), "2024-02-29");
  EXPECT_EQ(DateTimeToText(dkDate, 2958465.0), "9999-12-31");
  // The whole part gives the day (-1 is 1899-12-29) and the fraction, taken without its sign, the
  // time: 0.25 of a day is 06:00.
  EXPECT_EQ(DateTimeToText(dkDateTime, -1.25), "1899-12-29 06:00:00");
}

TEST(DateTimeToTextTest, ValuesThatAreNoDateGiveEmptyText) {
  SetFormatSettings(0, 0, 0);
  EXPECT_EQ(DateTimeToText(dkDateTime, std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(DateTimeToText(dkDateTime, std::numeric_limits<double>::infinity()), "");
  // The first day past each end: 2958466 would be 10000-01-01, and -693594 is the day before
  // 0001-01-01.
  EXPECT_EQ(DateTimeToText(dkDateTime, 2958466.0), "");
  EXPECT_EQ(DateTimeToText(dkDateTime, -693594.0), "");
}

// The range's ends are where rounding to the millisecond decides: a value
// inside has its text and its whole milliseconds, one outside neither counts.
TEST(DateTimeMsInRangeTest, FromDayZeroToTheEndOf9999RoundedAsTheTextIs) {
  SetFormatSettings(0, 0, 0);
  // One millisecond in days. Near the year 9999 neighbouring doubles lie about 0.04 ms apart, so
  // offsets of 0.4 and 0.6 ms can still be told apart.
  constexpr double kMs = 1.0 / 86400000.0;
  constexpr double kEnd = 2958466.0;  // 10000-01-01
  const struct {
    double value;
    std::optional<int64_t> ms;
    const char* text;  // dkDateTimeMs; nullptr: not checked (the family writes negative values)
  } cases[] = {
      {0.0, 0, "1899-12-30 00:00:00.000"},
      {-0.4 * kMs, 0, "1899-12-30 00:00:00.000"},
      {-0.6 * kMs, std::nullopt, nullptr},
      {-1.25, std::nullopt, nullptr},
      {kEnd - kMs, int64_t{2958466} * 86400000 - 1, "9999-12-31 23:59:59.999"},
      {kEnd - 0.4 * kMs, std::nullopt, ""},
      {kEnd, std::nullopt, ""},
      {1e300, std::nullopt, ""},
      {-1e300, std::nullopt, ""},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt, ""},
      {std::numeric_limits<double>::infinity(), std::nullopt, ""},
      {-std::numeric_limits<double>::infinity(), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The range is judged after rounding: -0.4 ms rounds to 0 and counts as inside, while 0.4 ms
    // before the end rounds up to 10000-01-01 and is outside, although the value itself is smaller
    // than kEnd.
    EXPECT_EQ(DateTimeMsInRange(c.value), c.ms);
    if (c.text) {
      EXPECT_EQ(DateTimeToText(dkDateTimeMs, c.value), c.text);
    }
  }
}

struct TFormatCase {
  const char* sFormat;
  const char* sExpected;
};

// The separators are unusual on purpose of the comparison: '/' and ':' turn into "." and "h",
// while the '-' in "YYYY-mm-DD" is literal text and stays. Tokens are accepted in either case, and
// mm means minutes only where the preceding letter token was an hour.
TEST(FormatDateTimeTest, TokensOfTheFormatRules) {
  TFormatSettings fs;
  fs.DateSeparator = std::string(".");
  fs.TimeSeparator = std::string("h");
  fs.TimeAMString = "vorm.";
  fs.TimePMString = "nachm.";
  const TFormatCase cases[] = {
      {"yyyy|yyy|yy|y", "2024|2024|24|24"},
      {"M|MM|MMM|MMMM", "3|03|Mar|March"},
      {"d|dd|ddd|dddd", "5|05|Tue|Tuesday"},
      {"YYYY-mm-DD", "2024-03-05"},  // mm without an hour before it: month
      {"HH:mm", "14h07"},            // ':' is the time separator
      {"H'h'mm", "14h07"},           // quoted text does not end the hour token
      {"HH ss mm", "14 09 03"},      // the last letter token before mm was s
      {"dd/MM", "05.03"},            // '/' is the date separator
      {"s|ss|zzz", "9|09|250"},
      {"\"yyyy\" 'MM' x", "yyyy MM x"},
      {"h:mm AMPM", "2h07 nachm."},
      {"AMPM hh", "nachm. 02"},
      {"HH", "14"},  // no mark: 24-hour clock
  };
  for (const TFormatCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.sFormat, kSample, fs), c.sExpected) << c.sFormat;
  }
}

// Hours 0 and 12 both show as 12 and differ only in the mark. The hour is cut, not rounded, so
// 11:59:59 is still "11 am".
TEST(FormatDateTimeTest, TwelveHourClockAroundMidnightAndNoon) {
  const TFormatSettings fs;
  EXPECT_EQ(FormatDateTime("h AMPM", At(kDay20240305, 0, 30, 0), fs), "12 am");
  EXPECT_EQ(FormatDateTime("h AMPM", At(kDay20240305, 11, 59, 59), fs), "11 am");
  EXPECT_EQ(FormatDateTime("h AMPM", At(kDay20240305, 12, 0, 0), fs), "12 pm");
  EXPECT_EQ(FormatDateTime("h AMPM", At(kDay20240305, 23, 0, 0), fs), "11 pm");
}

TEST(FormatDateTimeTest, MillisecondsWithoutPaddingForASingleZ) {
  const TFormatSettings fs;
  EXPECT_EQ(FormatDateTime("z|zzz", At(kDay20240305, 0, 0, 0.005), fs), "5|005");
}

// What FormatDateTime writes, TextToDateTime reads back to the millisecond,
// in every date notation of the settings and in 12-hour and named forms.
TEST(TextToDateTimeTest, ReadsBackWhatIsWritten) {
  TFormatSettings fs;
  fs.TimeAMString = "vorm.";
  fs.TimePMString = "nachm.";
  fs.DateSeparator = ".";
  // Midnight and noon test the 12-hour form, 0.001 s the padding of milliseconds, and -700.5 the
  // fraction of a negative value.
  const double values[] = {At(kDay20240305, 14, 7, 9.25),
                           At(kDay20240305, 0, 0, 0),
                           At(kDay20240305, 12, 0, 0.001),
                           At(kDay20240305, 23, 59, 59.999),
                           2.0 + 0.75,
                           -700.5,
                           2958465.999};
  // The year is written in full in each form, since the values span 1898 to 9999 and two digits
  // could not carry that. The last form has no separators at all, so its fields can be told apart
  // only by their widths.
  const char* formats[] = {"yyyy-MM-dd HH:mm:ss.zzz",     "dd/MM/yyyy HH:mm:ss.zzz",   "MM/dd/yyyy h:mm:ss.zzz AMPM",
                           "dd-MMM-yyyy HH:mm:ss.zzz",    "yyyy-MMMM-dd HH:mm:ss.zzz", "dddd, d. MMMM yyyy H:mm:ss.zzz",
                           "\"Tag\" d/M/yyyy HH:mm:ss.z", "yyyyMMddHHmmsszzz"};
  for (const char* format : formats) {
    for (const double v : values) {
      const std::string text = FormatDateTime(format, v, fs);
      const std::optional<double> back = TextToDateTime(format, text, fs);
      // ASSERT rather than EXPECT, because the next line dereferences the result.
      ASSERT_TRUE(back) << format << ": " << text;
      // Compared as whole milliseconds: the text carries no more than that, and the doubles may
      // differ in their last bits.
      EXPECT_EQ(std::llround(*back * 86400000.0), std::llround(v * 86400000.0)) << format << ": " << text;
    }
  }
}

// Reading is more lenient than writing: missing leading zeros, the year 24 for 2024 and "mar" for
// "Mar" are accepted. The EXPECT_EQ lines compare doubles exactly, so the result must equal what
// At computes.
TEST(TextToDateTimeTest, ShortNumbersTwoDigitYearsAndRefusals) {
  const TFormatSettings fs;  // '-' and ':' as separators
  EXPECT_EQ(TextToDateTime("dd/MM/yyyy HH:mm:ss", "5-3-2024 4:07:09", fs), At(kDay20240305, 4, 7, 9));
  EXPECT_EQ(TextToDateTime("dd/MM/yy", "05-03-24", fs), At(kDay20240305, 0, 0, 0));
  EXPECT_EQ(TextToDateTime("dd/MMM/yyyy", "05-mar-2024", fs), At(kDay20240305, 0, 0, 0));
  // "zzz" after the decimal separator: a fraction of a second, however many digits.
  EXPECT_EQ(TextToDateTime("HH:mm:ss.zzz", "00:00:09.5", fs), At(0.0, 0, 0, 9.5));
  EXPECT_EQ(TextToDateTime("HH:mm:ss.zzz", "00:00:09.25", fs), At(0.0, 0, 0, 9.25));
  // A single z counts milliseconds, matching how it is written without padding, so "5" is 5 ms
  // here but half a second under "zzz" above.
  EXPECT_EQ(TextToDateTime("HH:mm:ss.z", "00:00:09.5", fs), At(0.0, 0, 0, 9.005));
  // The whole text must match the whole format: a missing time, missing seconds or one trailing
  // blank is refused, as are impossible fields and a five-digit year.
  for (const char* bad :
       {"", "05-03-2024", "05-03-2024 14:07", "05-03-2024 14:07:09 ", "31-02-2024 00:00:00", "05-13-2024 00:00:00",
        "05-03-2024 24:00:00", "05-03-2024 14:60:00", "xx-03-2024 14:07:09", "05-03-10000 14:07:09"}) {
    EXPECT_FALSE(TextToDateTime("dd/MM/yyyy HH:mm:ss", bad, fs)) << bad;
  }
  // With a mark in the format the hour has to be one a 12-hour clock shows.
  EXPECT_FALSE(TextToDateTime("h AMPM", "13 pm", fs));
  EXPECT_FALSE(TextToDateTime("", "2024-03-05", fs));
}

}  // namespace
}  // namespace qel

/*
 * Checks the path from the C library's locale data to the date, time and currency notation.
 * ReadLocaleData fills a TLocaleData, LoadLocaleFormats turns one into the process-wide
 * FormatSettings, and DateTimeToText then shows the effect. Most tests fill the TLocaleData by
 * hand, so they need no particular locale installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "notation/DateTimeText.h"
#include "notation/FormatSettings.h"
#include "platform/tests/TestSystem.h"

namespace qel {
namespace {

const double kSample = 45356.0 + (14 * 3600.0 + 7 * 60.0 + 9.25) / 86400.0;  // 2024-03-05 14:07:09.250

// LoadLocaleFormats overwrites the shared record, so each test starts from mode 0 again instead of
// from the previous test's locale.
class LoadLocaleFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFormatSettings(0, 0, 0); }
};

TEST_F(LoadLocaleFormatsTest, TwelveHourClockWithoutLeadingZeroAndMarkAfter) {
  TLocaleData d;
  d.sTimeFmt = "%l:%M:%S %p";
  d.sAm = "AM";
  d.sPm = "PM";
  LoadLocaleFormats(d);
  // %l is the hour without a leading zero and becomes h, and %p becomes AMPM. The short form is
  // the same without the seconds.
  EXPECT_EQ(FormatSettings.LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(FormatSettings.ShortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(DateTimeToText(dkTime, kSample), "2:07:09 PM");
}

struct TClockCase {
  const char* sTimeFmt;
  // Consulted when sTimeFmt is only %r, which names this format without spelling it out.
  const char* sTimeFmtAmPm;
  const char* sLongTime;
  const char* sTimeSeparator;
  const char* sSample;  // kind 2
};

TEST_F(LoadLocaleFormatsTest, ClockComposedFromTheLocaleTimeFormat) {
  const TClockCase cases[] = {
      {"%r", "%I:%M:%S %p", "HH:mm:ss AMPM", ":", "02:07:09 PM"},  // %r: the locale's 12-hour form
      {"%p %I:%M:%S", "", "AMPM HH:mm:ss", ":", "PM 02:07:09"},    // mark before the time
      {"%-I:%M:%S %p", "", "h:mm:ss AMPM", ":", "2:07:09 PM"},     // no padding flag
      {"%T", "", "HH:mm:ss", ":", "14:07:09"},
      {"%H.%M.%S", "", "HH:mm:ss", ".", "14.07.09"},        // separator of the locale
      {"%H시 %M분 %S초", "", "HH:mm:ss", ":", "14:07:09"},  // words are no separator
      {"%k:%M:%S", "", "h:mm:ss", ":", "14:07:09"},         // 24 hours, blank-padded
      {"", "", "h:mm:ss AMPM", ":", "2:07:09 PM"},          // no entry: no number counts 0
  };
  for (const TClockCase& c : cases) {
    // A fresh object for each row, so that no entry is carried over from the row before.
    TLocaleData d;
    d.sTimeFmt = c.sTimeFmt;
    d.sTimeFmtAmPm = c.sTimeFmtAmPm;
    d.sAm = "AM";
    d.sPm = "PM";
    LoadLocaleFormats(d);
    EXPECT_EQ(FormatSettings.LongTimeFormat, c.sLongTime) << c.sTimeFmt;
    EXPECT_EQ(FormatSettings.TimeSeparator, c.sTimeSeparator) << c.sTimeFmt;
    // The mark decides the clock, not the hour token: h:mm:ss without AMPM shows 14, with it 2.
    EXPECT_EQ(DateTimeToText(dkTime, kSample), c.sSample) << c.sTimeFmt;
  }
}

TEST_F(LoadLocaleFormatsTest, DateFormatSeparatorsAndCurrencyOfAGermanLikeLocale) {
  TLocaleData d;
  d.sDateFmt = "%d.%m.%Y";
  d.sTimeFmt = "%T";
  d.sDecimalPoint = std::string(",");
  d.sThousandsSep = std::string(".");
  d.sCurrencySymbol = "€";
  d.iFracDigits = 2;
  d.iCsPrecedes = 0, d.iSepBySpace = 1;
  d.iNegCsPrecedes = 0, d.iNegSepBySpace = 1, d.iNegSignPosn = 1;
  LoadLocaleFormats(d);
  EXPECT_EQ(FormatSettings.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(FormatSettings.DateSeparator, ".");
  EXPECT_EQ(FormatSettings.DecimalSeparator, ",");
  EXPECT_EQ(FormatSettings.ThousandSeparator, ".");
  EXPECT_EQ(FormatSettings.CurrencyString, "€");
  // Symbol after the amount (iCsPrecedes 0) with a blank between (iSepBySpace 1).
  EXPECT_EQ(FormatSettings.CurrencyFormat, 3);  // "1 €"
  EXPECT_EQ(FormatSettings.NegCurrFormat, 8);   // "-1 €"
  EXPECT_EQ(FormatSettings.CurrencyDecimals, 2);
  EXPECT_EQ(DateTimeToText(dkDateTime, kSample), "05.03.2024 14:07:09");
}

TEST_F(LoadLocaleFormatsTest, LettersOfLiteralTextAreQuoted) {
  TLocaleData d;
  // Unquoted, the d of "de" would be read as a day token and print "5e" in place of the word.
  d.sDateFmt = "%e de %B de %Y";
  LoadLocaleFormats(d);
  EXPECT_EQ(DateTimeToText(dkDate, kSample), "5 de March de 2024");
}

TEST_F(LoadLocaleFormatsTest, MissingEntriesTakeTheDefaults) {
  // A copy, taken before the load: the date format is the one field here that keeps its value,
  // while the others get fixed defaults.
  const std::string dateBefore = FormatSettings.ShortDateFormat;
  LoadLocaleFormats(TLocaleData{});
  EXPECT_EQ(FormatSettings.ShortDateFormat, dateBefore);
  EXPECT_EQ(FormatSettings.DateSeparator, "/");
  EXPECT_EQ(FormatSettings.TimeSeparator, ":");
  EXPECT_EQ(FormatSettings.DecimalSeparator, ".");
  EXPECT_EQ(FormatSettings.ThousandSeparator, ",");
  EXPECT_EQ(FormatSettings.ListSeparator, ",");
  EXPECT_EQ(FormatSettings.TimeAMString, "am");
  EXPECT_EQ(FormatSettings.TimePMString, "pm");
  EXPECT_EQ(FormatSettings.CurrencyString, "");
  EXPECT_EQ(FormatSettings.CurrencyFormat, 0);
  EXPECT_EQ(FormatSettings.NegCurrFormat, 0);
  EXPECT_EQ(FormatSettings.TwoDigitYearCenturyWindow, 50);
}

TEST(ReadLocaleDataTest, ReadsTheCLibraryDataOfTheCLocale) {
  TLocaleData d;
  ASSERT_TRUE(ReadLocaleData("C", d));
  EXPECT_EQ(d.sDateFmt, "%m/%d/%y");
  EXPECT_EQ(d.sTimeFmt, "%H:%M:%S");
  EXPECT_EQ(d.sAm, "AM");
  // Months count from January as 0, and days of the week from Sunday as 0.
  EXPECT_EQ(d.ShortMonths[2], "Mar");
  EXPECT_EQ(d.LongDays[0], "Sunday");
  EXPECT_EQ(d.sDecimalPoint, ".");
  EXPECT_EQ(d.iFracDigits, -1);  // the C locale has no monetary data
}

TEST(ReadLocaleDataTest, ALocaleThatIsNotInstalled) {
  TLocaleData d;
  EXPECT_FALSE(ReadLocaleData("xx_NOWHERE.UTF-8", d));
  EXPECT_TRUE(d.sDateFmt.empty());
}

TEST(ReadLocaleDataTest, UserLocaleFallsBackToCForACategoryThatIsNotInstalled) {
  qel::test::SetEnv("LC_ALL", "xx_NOWHERE.UTF-8");
  TLocaleData d;
  // The result is kept and checked only after LC_ALL is back at "C": a failing ASSERT_TRUE leaves
  // the test at once, and later tests would then run with a locale that does not exist.
  const bool bRead = ReadLocaleData("", d);
  qel::test::SetEnv("LC_ALL", "C");
  ASSERT_TRUE(bRead);
  EXPECT_EQ(d.sDateFmt, "%m/%d/%y");
}

}  // namespace
}  // namespace qel

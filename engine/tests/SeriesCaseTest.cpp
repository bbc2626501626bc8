#include <gtest/gtest.h>

#include "engine/OutputSeries.h"

namespace qel::test {
namespace {

// Names of two output series compared as a folder that ignores letter case
// compares them: first names and continuation names alike, accents composed
// or not; the rules of a continuation name stay.
TEST(SeriesCase, SeriesMeetWithoutLetterCase) {
  const struct {
    const char *a, *b;
    bool bSeriesA, bSeriesB, bMeet;
  } pairs[] = {
      {"o/abc.qel", "o/ABC.QEL", true, true, true},
      {"o/abc.csv", "o/ABC.csv", false, false, true},           // exports: the one name
      {"o/day.qel", "o/DAY_e001.QEL", true, false, true},       // a continuation name of the other
      {"o/Süd.qel", "o/SU\u0308D.qel", true, true, true},       // Ü composed and not
      {"o/\xFFx.qel", "o/\xC3\xBFx.qel", false, false, false},  // a lone byte is no ÿ
      {"o/day.qel", "o/DAY_E01.qel", true, true, false},        // not a continuation name
      {"o/day.qel", "o/DAY_E001.qel", false, true, false},      // one file only: its own name
      {"o/day.qel", "p/DAY.qel", true, true, false},            // other folders
      {"o/day.csv", "o/DAY_E001.csv", false, false, false},
      {"o/day.a.qel", "o/DAY.B.qel", true, true, false},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(SeriesCanMeetIgnoringCase(p.a, p.bSeriesA, p.b, p.bSeriesB), p.bMeet) << p.a << " " << p.b;
    EXPECT_EQ(SeriesCanMeetIgnoringCase(p.b, p.bSeriesB, p.a, p.bSeriesA), p.bMeet) << p.b << " " << p.a;
  }
}

}  // namespace
}  // namespace qel::test

// The channel picker: the filter (case and accents folded, words), ticks kept
// for hidden channels, the actions on the shown channels, the module ticks.
#include <gtest/gtest.h>

#include "engine/ChannelPicker.h"
#include "settings/Language.h"
#include "settings/OwnText.h"

namespace qel::test {
namespace {

// The tests below name channels by their position in this list: rows 0 and 1 share one module, 2
// and 3 another, and row 4 stands alone. Reordering or rewording an entry changes the expected
// rows.
TChannelPicker Picker() {
  TChannelPicker p;
  p.Reset({{"Halle Süd 2", "Temperatur 1", "°C"},
           {"Halle Süd 2", "Druck ü 2", "bar"},
           {"Kessel 1", "Temperatur 3", "°C"},
           {"Kessel 1", "Straße", "m³/h"},
           {"Außenstation 3", "Strom", "µA"}});
  return p;
}

// Gives positions in the full list, not positions among the shown rows, so the results stay
// comparable when the filter changes.
std::vector<int> ShownRows(const TChannelPicker& p) {
  std::vector<int> rows;
  for (int i = 0; i < p.Count(); ++i)
    if (p.Shown(i)) rows.push_back(i);
  return rows;
}

std::vector<int> TickedRows(const TChannelPicker& p) {
  std::vector<int> rows;
  for (int i = 0; i < p.Count(); ++i)
    if (p.Ticked(i)) rows.push_back(i);
  return rows;
}

TEST(FoldForSearch, CaseAndAccents) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Folding can lengthen a text, as ß becomes "ss" and Æ becomes "ae". Greek letters, ° and ³ stay
  // as they are, and a lone UTF-8 lead byte comes back unchanged.
  for (const Case& c : {Case{"Süd", "sud"}, Case{"ÄÖÜäöü", "aouaou"}, Case{"Straße", "strasse"},
                        Case{"Æon Œuvre", "aeon oeuvre"}, Case{"ČŘŽ łódź", "crz lodz"}, Case{"°C m³/h", "°c m³/h"},
                        Case{"Ωμ", "Ωμ"}, Case{"\xC3", "\xC3"}, Case{"", ""}}) {
    EXPECT_EQ(FoldForSearch(c.in), c.out) << c.in;
  }
}

TEST(ChannelPicker, FilterMatchesModuleSensorOrUnitIgnoringCaseAndAccents) {
  TChannelPicker p = Picker();
  struct Case {
    const char* filter;
    std::vector<int> shown;
  };
  // Every word must occur, but in any order and in different fields: "temp kessel" finds only row
  // 2, since row 0 lacks "kessel" and row 3 lacks "temp". Blanks around a word don't count.
  for (const Case& c : {Case{"", {0, 1, 2, 3, 4}}, Case{"sud", {0, 1}}, Case{"SÜD", {0, 1}}, Case{"°c", {0, 2}},
                        Case{"temp kessel", {2}}, Case{"  strasse ", {3}}, Case{"aussen", {4}}, Case{"xyz", {}},
                        Case{"druck u", {1}}}) {
    p.SetFilter(c.filter);
    EXPECT_EQ(ShownRows(p), c.shown) << c.filter;
    EXPECT_EQ(p.ShownCount(), static_cast<int>(c.shown.size()));
  }
}

TEST(ChannelPicker, ActionsOnTheShownRowsKeepHiddenTicks) {
  TChannelPicker p = Picker();
  EXPECT_EQ(p.TickedCount(), 5);  // all ticked after a reset
  p.SetFilter("sud");
  p.TickShown(false);
  EXPECT_EQ(TickedRows(p), (std::vector<int>{2, 3, 4}));
  p.SetFilter("temperatur");  // 0 and 2 shown
  // Rows 2, 3 and 4 are ticked here, so inverting 0 and 2 ticks 0 and unticks 2, while 3 and 4
  // keep their ticks.
  p.InvertShown();
  EXPECT_EQ(TickedRows(p), (std::vector<int>{0, 3, 4}));
  p.SetFilter("");
  EXPECT_EQ(TickedRows(p), (std::vector<int>{0, 3, 4}));  // nothing lost while hidden
  p.TickShown(false);
  EXPECT_EQ(p.TickedCount(), 0);
  p.SetFilter("kessel");
  p.TickShown(true);
  p.SetFilter("");
  EXPECT_EQ(TickedRows(p), (std::vector<int>{2, 3}));
}

TEST(ChannelPicker, ModuleTicksReachHiddenChannels) {
  TChannelPicker p = Picker();
  p.SetFilter("temperatur");  // channel 1 of "Halle Süd 2" hidden
  p.TickModule("Halle Süd 2", false);
  EXPECT_EQ(TickedRows(p), (std::vector<int>{2, 3, 4}));
  // Unticks only the shown rows 0 and 2, leaving 3 and 4. Ticking the module next brings back row
  // 2 and leaves row 3 ticked.
  p.TickShown(false);
  p.TickModule("Kessel 1", true);
  EXPECT_EQ(TickedRows(p), (std::vector<int>{2, 3, 4}));
  p.TickModule("no such module", false);
  EXPECT_EQ(p.TickedCount(), 3);
}

TEST(ChannelPicker, SpaceOnASelection) {
  TChannelPicker p = Picker();
  p.ToggleRows({0, 1});  // both ticked: both unticked
  EXPECT_EQ(TickedRows(p), (std::vector<int>{2, 3, 4}));
  p.ToggleRows({1, 2, 99, -1});  // mixed: all ticked, the strays ignored
  EXPECT_EQ(TickedRows(p), (std::vector<int>{1, 2, 3, 4}));
  // An empty selection changes nothing.
  p.ToggleRows({});
  EXPECT_EQ(p.TickedCount(), 4);
}

TEST(ChannelPicker, CountTextAndReset) {
  TChannelPicker p = Picker();
  p.SetFilter("kessel");
  p.TickShown(false);
  for (int language : {0, 1, 2}) {
    SetLanguage(LanguageRes(), language, 0);
    // Rows 2 and 3 were unticked, so 3 of 5 remain; hidden channels count in both numbers.
    EXPECT_EQ(p.CountText(), FormatOwnText(otTickedOf, {"3", "5"}));
  }
  // Puts the language back so that later tests don't run in the loop's last one.
  SetLanguage(LanguageRes(), 0, 0);
  // The filter "kessel" is still set and would hide this channel, so its being shown proves that a
  // reset clears the filter.
  p.Reset({{"M", "S", "U"}});
  EXPECT_EQ(p.Count(), 1);
  EXPECT_TRUE(p.Ticked(0));
  EXPECT_TRUE(p.Shown(0));
  EXPECT_EQ(p.Filter(), "");
}

}  // namespace
}  // namespace qel::test

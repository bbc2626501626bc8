// TChannelPicker: which channels of a record file the user keeps, and which
// of them a filter shows. The window shows it (a row per channel, hidden when
// not shown); the ticks are the model's.
//
// The filter is a text of words; a channel is shown when every word occurs
// in its module, sensor or unit, compared after FoldForSearch (case and
// accents ignored: "sud" finds "Süd", "STRASSE" finds "Straße"). Ticks of
// channels that the filter hides are kept. Tick, untick and invert act on the
// shown channels only; the module ticks act on every channel of the module.
//
// Thread affinity: none (plain data); the window uses it on the GUI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TChannelList;

// Lower case without accents for Latin letters (ASCII, Latin-1, Latin
// Extended-A; "ß" becomes "ss", "Æ" "ae", "Œ" "oe"); other characters stay
// as they are. UTF-8 in and out.
std::string FoldForSearch(std::string_view sUtf8);

class TChannelPicker {
 public:
  struct TChannel {
    std::string sModul, sName, sUnit;
  };

  // Every channel ticked and shown; the filter is cleared.
  void Reset(std::vector<TChannel> channels);
  void Reset(const TChannelList& list);

  int Count() const { return static_cast<int>(FChannels.size()); }
  const TChannel& Channel(int i) const { return FChannels[static_cast<size_t>(i)].channel; }

  // Precondition for the index arguments: 0 <= i < Count().
  bool Ticked(int i) const { return FRows[static_cast<size_t>(i)].bTicked; }
  void SetTicked(int i, bool bTicked) { FRows[static_cast<size_t>(i)].bTicked = bTicked; }
  bool Shown(int i) const { return FRows[static_cast<size_t>(i)].bShown; }
  int TickedCount() const;
  int ShownCount() const;

  const std::string& Filter() const { return FFilter; }
  void SetFilter(std::string_view sText);

  // The shown channels only.
  void TickShown(bool bTicked);
  void InvertShown();
  // Every channel whose module is sModul, shown or not.
  void TickModule(const std::string& sModul, bool bTicked);
  // Space on a selection: when every one of them is ticked they are all
  // unticked, else they are all ticked. Indices outside the list are ignored.
  void ToggleRows(const std::vector<int>& rows);

  // "5 of 120 channels" in the language in force.
  std::string CountText() const;

 private:
  struct TEntry {
    TChannel channel;
    std::string sFolded;  // module, sensor and unit folded, separated by '\n'
  };
  struct TRow {
    bool bTicked = true;
    bool bShown = true;
  };
  std::vector<TEntry> FChannels;
  std::vector<TRow> FRows;
  std::string FFilter;
};

}  // namespace qel

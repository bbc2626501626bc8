/*
 * Holds the tick and filter state of a channel list. Reset folds each channel's texts once into a
 * search string, and SetFilter folds its words the same way, so matching is a plain substring
 * search. Entries and rows are parallel vectors sharing one index; the filter changes only bShown,
 * and the tick methods change only bTicked.
 */
#include "engine/ChannelPicker.h"

#include <algorithm>

#include "engine/ChannelList.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

// U+00C0..U+00FF: the base letter, lower case; '\0' where the character has
// no base letter (kept as it is) and '*' where it folds to two letters.
constexpr char kLatin1[] =
    "aaaaaa*ceeeeiiii"    // C0..CF: À..Ï (Æ)
    "dnooooo\0ouuuuy**"   // D0..DF: Ð..ß (× kept, Þ, ß two letters)
    "aaaaaa*ceeeeiiii"    // E0..EF
    "dnooooo\0ouuuuy*y";  // F0..FF (÷ kept, þ)

// U+0100..U+017F, one base letter each (Ĳ and Œ as their first letter
// here; Œ is handled as "oe" below).
constexpr char kLatinExtA[] =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllll"
    "lllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
// Both tables are indexed by code point minus the start of their range, so a missing letter would
// shift all that follow.
static_assert(sizeof(kLatinExtA) - 1 == 128);

// Decodes one UTF-8 sequence at s[i]. A malformed byte gives a value above
// U+10FFFF, so that it is copied as it is.
constexpr char32_t kMalformed = 0x110000;
char32_t Decode(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The last continuation byte sits at i + extra and must lie inside the text; a sequence cut off
  // by the end counts as malformed.
  if (extra == 0 || i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return kMalformed;
  }
  // Keeps the lead byte's payload bits: for "ü" (C3 BC) the mask is 0x1F, leaving 3, and the loop
  // gives (3 << 6) | 0x3C = 0xFC.
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((n & 0xC0) != 0x80) {
      // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh as a
      // possible start.
      ++i;
      return kMalformed;
    }
    c = (c << 6) | (n & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return c;
}

bool Contains(const std::string& sHay, std::string_view sWord) { return sHay.find(sWord) != std::string::npos; }

}  // namespace

std::string FoldForSearch(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t from = i;
    const char32_t c = Decode(s, i);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (c >= 0xC0 && c <= 0xFF && kLatin1[c - 0xC0] != '\0') {
      const char base = kLatin1[c - 0xC0];
      if (base != '*') out += base;
      else if (c == 0xC6 || c == 0xE6) out += "ae";
      else if (c == 0xDF) out += "ss";
      else out += "th";  // Þ þ
    } else if (c == 0x152 || c == 0x153) {
      // Tested before the table below, which would yield a single "o".
      out += "oe";
    } else if (c >= 0x100 && c <= 0x17F) {
      out += kLatinExtA[c - 0x100];
    } else {
      // Copies the source bytes from the saved start, so malformed bytes and other scripts come
      // through unchanged.
      out.append(s.substr(from, i - from));
    }
  }
  return out;
}

void TChannelPicker::Reset(std::vector<TChannel> channels) {
  FChannels.clear();
  FChannels.reserve(channels.size());
  for (TChannel& c : channels) {
    // Folded before c is moved from. The line breaks stop a word from matching across fields: "bc"
    // does not find module "ab" with sensor "cd".
    std::string folded = FoldForSearch(c.sModul) + '\n' + FoldForSearch(c.sName) + '\n' + FoldForSearch(c.sUnit);
    FChannels.push_back({std::move(c), std::move(folded)});
  }
  FRows.assign(FChannels.size(), TRow{});
  FFilter.clear();
}

void TChannelPicker::Reset(const TChannelList& list) {
  std::vector<TChannel> channels;
  channels.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    // Qualified because plain TChannel means the picker's own nested struct here.
    const qel::TChannel& c = list.GetItem(i);
    channels.push_back({c.sModul, c.sName, c.sUnit});
  }
  Reset(std::move(channels));
}

int TChannelPicker::TickedCount() const {
  return static_cast<int>(std::count_if(FRows.begin(), FRows.end(), [](const TRow& r) { return r.bTicked; }));
}

int TChannelPicker::ShownCount() const {
  return static_cast<int>(std::count_if(FRows.begin(), FRows.end(), [](const TRow& r) { return r.bShown; }));
}

void TChannelPicker::SetFilter(std::string_view sText) {
  FFilter = std::string(sText);
  std::vector<std::string> words;
  const std::string folded = FoldForSearch(sText);
  for (size_t at = 0; at < folded.size();) {
    // Without a further separator the word runs to the end of the text. Doubled separators give
    // end == at and add no word: "a  b" yields "a" and "b".
    const size_t end = std::min(folded.find_first_of(" \t", at), folded.size());
    if (end > at) words.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < FChannels.size(); ++i) {
    // With no words all_of is true, so an empty or blank filter shows every channel.
    FRows[i].bShown = std::all_of(words.begin(), words.end(),
                                  [&](const std::string& w) { return Contains(FChannels[i].sFolded, w); });
  }
}

void TChannelPicker::TickShown(bool bTicked) {
  for (TRow& r : FRows)
    if (r.bShown) r.bTicked = bTicked;
}

void TChannelPicker::InvertShown() {
  for (TRow& r : FRows)
    if (r.bShown) r.bTicked = !r.bTicked;
}

void TChannelPicker::TickModule(const std::string& sModul, bool bTicked) {
  // Compares the module name exactly, without the folding the filter uses.
  for (size_t i = 0; i < FChannels.size(); ++i)
    if (FChannels[i].channel.sModul == sModul) FRows[i].bTicked = bTicked;
}

void TChannelPicker::ToggleRows(const std::vector<int>& rows) {
  // The choice is settled before any tick changes, and rows are set rather than flipped, so a
  // repeated index does no harm. With one row ticked and one not, both end up ticked.
  bool bAllTicked = true;
  for (int i : rows)
    if (i >= 0 && i < Count()) bAllTicked = bAllTicked && Ticked(i);
  for (int i : rows)
    if (i >= 0 && i < Count()) SetTicked(i, !bAllTicked);
}

std::string TChannelPicker::CountText() const {
  return FormatOwnText(otTickedOf, {std::to_string(TickedCount()), std::to_string(Count())});
}

}  // namespace qel

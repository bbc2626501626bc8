// Channel lists as the front ends take them (the console tool's --channels
// and --select): "1,3,5-8", numbers from 1; and name patterns over
// "module/sensor": "Kessel 1/Temp*", "*/Druck?".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel {

// 0-based channel indices in ascending order without duplicates, or nothing
// when the text is malformed or names a channel outside 1..count.
std::optional<std::vector<int>> ParseChannelSpec(const std::string& sSpec, int count, std::string& sError);

// Asked now and then during a long match: true ends it unfinished.
using TMatchStop = std::function<bool()>;

// A name pattern of UTF-8 text, made ready to match many names: `*` any run
// of characters, `?` one character, anything else itself, compared as
// FoldedCodePoints folds (util/TextFold.h: letter case of ASCII and Latin-1,
// "ü" composed or as "u" and U+0308). A match takes time linear in the
// lengths of name and pattern; only a run between two `*` that holds a `?`
// takes up to its length / 64 steps per character of the name.
class TNamePattern {
 public:
  explicit TNamePattern(std::string_view sPattern);
  // Whether the whole of sText matches; nothing when stop answered true
  // (asked every few thousand characters).
  std::optional<bool> Matches(std::string_view sText, const TMatchStop& stop = {}) const;
  // The same of a text folded already (FoldedCodePoints).
  std::optional<bool> MatchesFolded(const std::u32string& text, const TMatchStop& stop = {}) const;

 private:
  // A run of the pattern between two `*`.
  struct TRun {
    std::u32string chars;  // '?' for any character
    bool bAny = false;     // holds a '?'
    // Without '?': how far the run's longest proper border reaches after
    // each of its prefixes (the search of Knuth, Morris and Pratt).
    std::vector<size_t> border;
    // With '?': the bit-parallel search. Bit j of a mask: character j of the
    // run takes this one. Characters that occur more often than the mask has
    // words get a mask of their own, the others their places.
    size_t words = 0;
    std::vector<uint64_t> anyMask;                               // where the '?' stand
    std::unordered_map<char32_t, std::vector<uint64_t>> masks;   // frequent characters
    std::unordered_map<char32_t, std::vector<uint32_t>> places;  // the others
  };
  static TRun MakeRun(std::u32string chars);
  // Whether run matches text at `at` (the whole run inside text).
  static bool MatchesAt(const TRun& run, const std::u32string& text, size_t at);
  // The end of the leftmost place of run in text[from, to), SIZE_MAX for
  // none, nothing when stopped.
  static std::optional<size_t> Find(const TRun& run, const std::u32string& text, size_t from, size_t to,
                                    const TMatchStop& stop);

  std::vector<TRun> FRuns;  // the runs in order; one more than the `*`
};

// Glob match of a whole UTF-8 text as TNamePattern matches it.
bool GlobMatch(std::string_view sPattern, std::string_view sText);

// What a set of patterns chose among names.
struct TPatternMatches {
  std::vector<int> channels;           // 0-based, ascending: the names that match at least one pattern
  std::vector<size_t> matchedNothing;  // the indices of the patterns that matched no name
  bool bStopped = false;               // stop answered true: the rest is unknown
};
TPatternMatches MatchPatterns(const std::vector<std::string>& patterns, const std::vector<std::string>& names,
                              const TMatchStop& stop = {});

// 0-based indices, ascending, of the names that match at least one pattern.
std::vector<int> MatchChannels(const std::vector<std::string>& patterns, const std::vector<std::string>& names);

}  // namespace qel

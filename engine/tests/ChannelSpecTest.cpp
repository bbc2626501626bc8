#include "engine/ChannelSpec.h"

#include <gtest/gtest.h>

#include <random>

#include "util/TextFold.h"

namespace qel::test {
namespace {

TEST(ChannelSpec, GlobMatch) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"Kessel 1/Temp*", "Kessel 1/Temperatur 1", true},
      {"kessel 1/temp*", "KESSEL 1/TEMPERATUR", true},
      {"*/Druck?", "Halle/Druck1", true},
      {"*/Druck?", "Halle/Druck", false},
      {"*/druck ü*", "K/Druck Ü 3", true},
      {"süd/*", "SÜD/x", true},
      {"*", "", true},
      {"?", "ü", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*x", "xxxxxxxxxxxxxxxxxxxxy", false},
      {"", "a", false},
      {"*", "*m", true},
      {"a*", "a*b", true},      // a '*' in the name
      {"ab*ba", "aba", false},  // the first and the last run may not share a character
      {"*aab*", "aaab", true},  // a run found after a false start
      // Composed and decomposed accents are one letter (NFC and NFD).
      {"*/su\u0308d*", "K/SÜD 1", true},
      {"SÜD/*", "su\u0308d/x", true},
      {"?", "e\u0301", true},
      {"*/K?se", "M/Ka\u0308se", true},
      {"*/Kase", "M/Ka\u0308se", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
  EXPECT_EQ(MatchChannels({"*/b*", "x/*"}, {"x/a", "y/b", "y/c", "z/bb"}), (std::vector<int>{0, 1, 3}));
}

// The matcher against the plain table of every prefix pair, on random
// patterns and names: short ones of few letters, where runs repeat and
// overlap, and long runs with '?' whose masks span several words.
TEST(ChannelSpec, GlobMatchAgreesWithTheTableOfPrefixes) {
  const auto reference = [](const std::string& sPattern, const std::string& sText) {
    const std::u32string p = FoldedCodePoints(sPattern), t = FoldedCodePoints(sText);
    // can[j][i]: the first j characters of p match the first i of t.
    std::vector<std::vector<char>> can(p.size() + 1, std::vector<char>(t.size() + 1, 0));
    can[0][0] = 1;
    for (size_t j = 1; j <= p.size(); ++j) {
      for (size_t i = 0; i <= t.size(); ++i) {
        if (p[j - 1] == U'*') {
          can[j][i] = can[j - 1][i] || (i > 0 && can[j][i - 1]);
        } else {
          can[j][i] = i > 0 && can[j - 1][i - 1] && (p[j - 1] == U'?' || p[j - 1] == t[i - 1]);
        }
      }
    }
    return can[p.size()][t.size()] != 0;
  };
  std::mt19937 random(7);
  const auto text = [&](size_t length, const std::string& alphabet) {
    std::string s;
    for (size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  int matches = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string p = text(random() % 9, "aAb?*"), t = text(random() % 12, "abB");
    const bool expected = reference(p, t);
    matches += expected;
    ASSERT_EQ(GlobMatch(p, t), expected) << p << " ~ " << t;
  }
  for (int round = 0; round < 300; ++round) {
    const std::string t = text(100 + random() % 300, "ab");
    std::string p = "*" + text(60 + random() % 100, "aaab?") + "*";
    if (round % 2 == 0) p = t.substr(random() % 50, 70 + random() % 60);  // a piece of the name, some of it '?'
    for (char& c : p) {
      if (round % 2 == 0 && random() % 4 == 0) c = '?';
    }
    if (round % 2 == 0) p = "*" + p + "*" + text(random() % 3, "ab");
    const bool expected = reference(p, t);
    matches += expected;
    ASSERT_EQ(GlobMatch(p, t), expected) << p << " ~ " << t;
  }
  EXPECT_GT(matches, 2000);  // both answers were asked for
}

// A long name against a long run: each character of the name is looked at a
// bounded number of times. The matcher asks whether to stop once per 4096
// characters it passes, so the questions count its steps; a stop ends it
// unfinished.
TEST(ChannelSpec, LongNamesTakeLinearTimeAndHearAStop) {
  const std::string name(60000, 'a');
  for (const std::string& pattern : {"*" + std::string(10000, 'a') + "b*", "*" + std::string(10000, 'a') + "?b*",
                                     "*" + std::string(20, 'a') + std::string(2000, '?') + "b*"}) {
    size_t asked = 0;
    const std::optional<bool> match = TNamePattern(pattern).Matches(name, [&] {
      ++asked;
      return false;
    });
    EXPECT_EQ(match, false);
    EXPECT_LE(asked, name.size() / 4096 + 1) << pattern.size();
    EXPECT_EQ(TNamePattern(pattern).Matches(name, [] { return true; }), std::nullopt);
  }
  const std::vector<std::string> names(20, name);
  const TPatternMatches stopped = MatchPatterns({"*b"}, names, [] { return true; });
  EXPECT_TRUE(stopped.bStopped);
  EXPECT_TRUE(stopped.channels.empty());
}

// Which patterns chose nothing, beside the channels chosen.
TEST(ChannelSpec, PatternsThatMatchedNothing) {
  const std::vector<std::string> names = {"x/a", "y/b", "y/c", "z/bb"};
  const TPatternMatches m = MatchPatterns({"*/b*", "nix/*", "x/*", "*/B", "Y/?"}, names);
  EXPECT_FALSE(m.bStopped);
  EXPECT_EQ(m.channels, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(m.matchedNothing, (std::vector<size_t>{1}));
  // A pattern whose names another pattern chose first still counts as matched.
  EXPECT_TRUE(MatchPatterns({"y/*", "*/c"}, names).matchedNothing.empty());
}

TEST(ChannelSpec, Parsing) {
  std::string err;
  EXPECT_EQ(ParseChannelSpec("1,3,5-8", 8, err), (std::vector<int>{0, 2, 4, 5, 6, 7}));
  EXPECT_EQ(ParseChannelSpec("3, 1,1-2", 8, err), (std::vector<int>{0, 1, 2}));
  for (const char* bad : {"", "0", "9", "1,", "2-1", "a", "1-", "-3", "1;2"}) {
    EXPECT_FALSE(ParseChannelSpec(bad, 8, err)) << bad;
  }
}

}  // namespace
}  // namespace qel::test

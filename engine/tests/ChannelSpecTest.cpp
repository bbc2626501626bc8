#include "engine/ChannelSpec.h"

#include <gtest/gtest.h>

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
      {"a*", "a*b", true},  // a '*' in the name
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
  EXPECT_EQ(MatchChannels({"*/b*", "x/*"}, {"x/a", "y/b", "y/c", "z/bb"}), (std::vector<int>{0, 1, 3}));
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

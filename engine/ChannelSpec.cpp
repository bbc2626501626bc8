#include "engine/ChannelSpec.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <string_view>

#include "util/TextFold.h"

namespace qel {
namespace {

bool ParseNumber(std::string_view s, long& value) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// How many characters of a name pass between two questions whether to stop.
constexpr size_t kStopEvery = 4096;

constexpr size_t kNotFound = SIZE_MAX;

}  // namespace

TNamePattern::TRun TNamePattern::MakeRun(std::u32string chars) {
  TRun run;
  run.chars = std::move(chars);
  const size_t m = run.chars.size();
  run.bAny = run.chars.find(U'?') != std::u32string::npos;
  if (!run.bAny) {
    run.border.assign(m, 0);
    for (size_t j = 1, k = 0; j < m; ++j) {
      while (k > 0 && run.chars[j] != run.chars[k]) k = run.border[k - 1];
      if (run.chars[j] == run.chars[k]) ++k;
      run.border[j] = k;
    }
    return run;
  }
  run.words = (m + 63) / 64;
  run.anyMask.assign(run.words, 0);
  std::unordered_map<char32_t, std::vector<uint32_t>> places;
  for (size_t j = 0; j < m; ++j) {
    if (run.chars[j] == U'?') {
      run.anyMask[j / 64] |= uint64_t{1} << (j % 64);
    } else {
      places[run.chars[j]].push_back(static_cast<uint32_t>(j));
    }
  }
  // A frequent character gets a mask (at most 64 of them: memory as the run's
  // length), a rare one its places (at most `words` of them: no more steps
  // than a mask takes).
  for (auto& [c, at] : places) {
    if (at.size() <= run.words) {
      run.places.emplace(c, std::move(at));
      continue;
    }
    std::vector<uint64_t> mask(run.words, 0);
    for (const uint32_t j : at) mask[j / 64] |= uint64_t{1} << (j % 64);
    run.masks.emplace(c, std::move(mask));
  }
  return run;
}

TNamePattern::TNamePattern(std::string_view sPattern) {
  const std::u32string p = FoldedCodePoints(sPattern);
  size_t start = 0;
  for (size_t star = p.find(U'*'); star != std::u32string::npos; star = p.find(U'*', start)) {
    FRuns.push_back(MakeRun(p.substr(start, star - start)));
    start = star + 1;
  }
  FRuns.push_back(MakeRun(p.substr(start)));
}

bool TNamePattern::MatchesAt(const TRun& run, const std::u32string& text, size_t at) {
  for (size_t j = 0; j < run.chars.size(); ++j) {
    if (run.chars[j] != U'?' && run.chars[j] != text[at + j]) return false;
  }
  return true;
}

std::optional<size_t> TNamePattern::Find(const TRun& run, const std::u32string& text, size_t from, size_t to,
                                         const TMatchStop& stop) {
  const size_t m = run.chars.size();
  if (to - from < m) return kNotFound;  // no room for the run
  const auto stopNow = [&](size_t i) { return (i - from) % kStopEvery == kStopEvery - 1 && stop && stop(); };
  if (!run.bAny) {
    // Knuth, Morris and Pratt: every character of the text once, and the
    // steps back along the borders no more than the steps forward.
    size_t k = 0;  // characters of the run matched before text[i]
    for (size_t i = from; i < to; ++i) {
      if (stopNow(i)) return std::nullopt;
      while (k > 0 && run.chars[k] != text[i]) k = run.border[k - 1];
      if (run.chars[k] == text[i]) ++k;
      if (k == m) return i + 1;
    }
    return kNotFound;
  }
  // Shift-and: bit j of d says that the run's first j + 1 characters match
  // the text up to here.
  std::vector<uint64_t> d(run.words, 0), next(run.words, 0);
  const size_t top = (m - 1) / 64;
  const uint64_t topBit = uint64_t{1} << ((m - 1) % 64);
  for (size_t i = from; i < to; ++i) {
    if (stopNow(i)) return std::nullopt;
    for (size_t w = run.words - 1; w > 0; --w) d[w] = (d[w] << 1) | (d[w - 1] >> 63);
    d[0] = (d[0] << 1) | 1;
    if (const auto mask = run.masks.find(text[i]); mask != run.masks.end()) {
      for (size_t w = 0; w < run.words; ++w) d[w] &= run.anyMask[w] | mask->second[w];
    } else {
      for (size_t w = 0; w < run.words; ++w) next[w] = d[w] & run.anyMask[w];
      if (const auto at = run.places.find(text[i]); at != run.places.end()) {
        for (const uint32_t j : at->second) next[j / 64] |= d[j / 64] & (uint64_t{1} << (j % 64));
      }
      d.swap(next);
    }
    if ((d[top] & topBit) != 0) return i + 1;
  }
  return kNotFound;
}

std::optional<bool> TNamePattern::Matches(std::string_view sText, const TMatchStop& stop) const {
  return MatchesFolded(FoldedCodePoints(sText), stop);
}

std::optional<bool> TNamePattern::MatchesFolded(const std::u32string& text, const TMatchStop& stop) const {
  const TRun& first = FRuns.front();
  if (FRuns.size() == 1) return text.size() == first.chars.size() && MatchesAt(first, text, 0);
  // The first run at the start, the last at the end, and each run between
  // at its leftmost place after the one before: a place further on would
  // leave the runs after it less room, never more.
  const TRun& last = FRuns.back();
  if (text.size() < first.chars.size() + last.chars.size()) return false;
  const size_t end = text.size() - last.chars.size();
  if (!MatchesAt(first, text, 0) || !MatchesAt(last, text, end)) return false;
  size_t at = first.chars.size();
  for (size_t r = 1; r + 1 < FRuns.size(); ++r) {
    if (FRuns[r].chars.empty()) continue;
    const std::optional<size_t> found = Find(FRuns[r], text, at, end, stop);
    if (!found) return std::nullopt;
    if (*found == kNotFound) return false;
    at = *found;
  }
  return true;
}

bool GlobMatch(std::string_view sPattern, std::string_view sText) {
  return TNamePattern(sPattern).Matches(sText).value_or(false);
}

TPatternMatches MatchPatterns(const std::vector<std::string>& patterns, const std::vector<std::string>& names,
                              const TMatchStop& stop) {
  TPatternMatches result;
  std::vector<TNamePattern> compiled;
  compiled.reserve(patterns.size());
  for (const std::string& p : patterns) compiled.emplace_back(p);
  std::vector<bool> hit(patterns.size(), false);
  for (size_t i = 0; i < names.size(); ++i) {
    if (stop && stop()) {
      result.bStopped = true;
      return result;
    }
    const std::u32string name = FoldedCodePoints(names[i]);
    bool bChosen = false;
    for (size_t k = 0; k < compiled.size(); ++k) {
      if (bChosen && hit[k]) continue;  // nothing more to learn from this pair
      const std::optional<bool> match = compiled[k].MatchesFolded(name, stop);
      if (!match) {
        result.bStopped = true;
        return result;
      }
      if (*match) bChosen = true, hit[k] = true;
    }
    if (bChosen) result.channels.push_back(static_cast<int>(i));
  }
  for (size_t k = 0; k < hit.size(); ++k) {
    if (!hit[k]) result.matchedNothing.push_back(k);
  }
  return result;
}

std::vector<int> MatchChannels(const std::vector<std::string>& patterns, const std::vector<std::string>& names) {
  return MatchPatterns(patterns, names).channels;
}

std::optional<std::vector<int>> ParseChannelSpec(const std::string& sSpec, int count, std::string& sError) {
  std::set<int> chosen;
  std::string_view rest = sSpec;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const size_t dash = part.find('-');
    long first = 0, last = 0;
    const bool ok = dash == std::string_view::npos
                        ? ParseNumber(part, first) && (last = first, true)
                        : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
    if (!ok || first > last) {
      sError = "malformed channel list \"" + sSpec + "\" (expected e.g. 1,3,5-8)";
      return std::nullopt;
    }
    if (first < 1 || last > count) {
      sError = "channel " + std::to_string(first < 1 ? first : last) + " does not exist (the file has " +
               std::to_string(count) + " channels)";
      return std::nullopt;
    }
    for (long i = first; i <= last; ++i) chosen.insert(static_cast<int>(i - 1));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return std::vector<int>(chosen.begin(), chosen.end());
}

}  // namespace qel

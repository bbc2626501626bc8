// Row times as the console tool and the CSV export write and read them, apart
// from the family's date notation: "YYYY-MM-DD HH:MM:SS.mmm", always the same
// whatever the language or locale.
//
// Times count milliseconds since 2000-01-01 00:00 (the record files' epoch);
// a record file's row time t (days since 2000-01-01) is llround(t * 86400000).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

inline constexpr int64_t kMsPerDay = 86400000;

// One end of a time range: an absolute time, or an offset from the first row
// of the recording.
struct TTimeBound {
  bool bRelative = false;
  int64_t ms = 0;  // since 2000-01-01, or since the first row when relative
  bool operator==(const TTimeBound&) const = default;
};

// The time a range end stands for, in ms since 2000-01-01: an absolute end's
// own, a relative end's added to firstRowMs (the first row's time). The sum is
// held at the ends of int64_t instead of wrapping round: an offset near 2^63,
// from whatever caller, lies after every row, one near -2^63 before every row.
int64_t BoundTimeMs(const TTimeBound& bound, int64_t firstRowMs);

// "2024-03-05 14:07:09", optionally with ".2", ".25" or ".250" and with "T"
// between date and time, "2024-03-05 14:07" (no seconds) or "2024-03-05" (its
// midnight); or "+90s", "+15m", "+1h30m", "+2d" (whole numbers of
// d, h, m, s in this order, each at most once). Nothing for any other text,
// an impossible date (2023-02-29) or a value outside years 1..9999.
std::optional<TTimeBound> ParseTimeBound(std::string_view sText);
// What a user may type for a range end: a time in the date notation in force
// (as the programs print it, with or without milliseconds; also a date alone,
// its midnight, or a date with a time without seconds; numbers may have fewer
// digits than printed, "6.3.2024 9:05"), else one of the forms ParseTimeBound
// takes.
std::optional<TTimeBound> ReadTimeBound(std::string_view sText);

// Milliseconds since 2000-01-01 as "YYYY-MM-DD HH:MM:SS.mmm". Precondition:
// within years 1..9999.
std::string TimeText(int64_t ms);
// The same text appended to sOut, the fraction of the seconds after
// cDecimal (a CSV file's decimal sign: a spreadsheet with a decimal comma
// takes "14:07:09,250" as a time, "14:07:09.250" as text).
void AppendTimeText(std::string& sOut, int64_t ms, char cDecimal = '.');

// A row time of a record file (days since 2000-01-01) in milliseconds.
int64_t RowTimeMs(double days);

// A duration in seconds, rounded to whole seconds, as both programs show it
// (a recording's span, the time left): "0:00:45", "2:56:25" (hours not
// padded), from a day on "3d 04:05:06". Negative or NaN as "0:00:00"; above
// kMaxDurationSeconds (infinity too) as that.
inline constexpr double kMaxDurationSeconds = 1e15;  // about 31.7 million years
std::string DurationText(double seconds);

}  // namespace qel

// The date notation: format texts, separators, names and AM/PM marks as the
// settings and the locale may bring them, with any date value. Writing never
// runs past a buffer (the sanitizers watch); the family's fixed notations
// have their documented length; a text read in a notation and written again
// reads back to the same value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "notation/DateTimeText.h"
#include "notation/FormatSettings.h"

namespace {

// Takes texts and numbers off the front of the input.
class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  double Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // A text of up to `max` bytes, ended by a 0 byte or the input's end.
  std::string Text(size_t max) {
    std::string s;
    while (FPos < FSize && s.size() < max) {
      const char c = static_cast<char>(FData[FPos++]);
      if (c == 0) break;
      s += c;
    }
    return s;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

int64_t Ms(double v) { return std::llround(v * 86400000.0); }

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TInput in(data, size);
  qel::TFormatSettings fs;
  fs.DateSeparator = in.Text(4);
  fs.TimeSeparator = in.Text(4);
  fs.DecimalSeparator = in.Text(4);
  fs.TimeAMString = in.Text(8);
  fs.TimePMString = in.Text(8);
  for (std::string& name : fs.ShortMonthNames) name = in.Text(6);
  const double value = in.Double();
  const std::string format = in.Text(64);
  const std::string text = in.Text(64);

  // Anything goes in; the sanitizers watch the writing.
  const std::string written = qel::FormatDateTime(format, value, fs);
  (void)written;

  // The family's fixed notations: every field has its width, whatever the
  // separators. 0001-01-01 .. 9999-12-31 only (others write nothing).
  static const char* const kFixed[] = {"yyyy/MM/dd HH:mm:ss", "dd/MM/yyyy HH:mm:ss", "MM/dd/yyyy HH:mm:ss",
                                       "dd.MM.yyyy HH:mm:ss"};
  const bool bInRange = std::isfinite(value) && value > -693593.0 && value < 2958465.0;
  for (const char* fixed : kFixed) {
    const std::string s = qel::FormatDateTime(fixed, value, fs);
    if (bInRange) {
      const size_t dateMarks = std::strchr(fixed, '/') != nullptr ? fs.DateSeparator.size() : 1;  // '/' or '.'
      QEL_FUZZ_CHECK(s.size() == 15 + 2 * dateMarks + 2 * fs.TimeSeparator.size());
    } else if (!std::isfinite(value) || std::fabs(value) > 2958467.0) {
      QEL_FUZZ_CHECK(s.empty());
    }
  }

  // A text read in a notation reads back to the same value once written. The
  // separators must tell the fields apart, and the marks and names must
  // differ (else reading cannot know which was meant).
  const bool bDistinct = !fs.DateSeparator.empty() && !fs.TimeSeparator.empty() && !fs.TimeAMString.empty() &&
                         !fs.TimePMString.empty() && Lower(fs.TimeAMString) != Lower(fs.TimePMString) &&
                         fs.DateSeparator.find_first_of("0123456789") == std::string::npos &&
                         fs.TimeSeparator.find_first_of("0123456789") == std::string::npos;
  if (bDistinct) {
    static const char* const kRead[] = {"yyyy/MM/dd HH:mm:ss.zzz", "dd/MM/yyyy h:mm:ss AMPM", "MM/dd/yy HH:mm"};
    for (const char* fmt : kRead) {
      const std::optional<double> v1 = qel::TextToDateTime(fmt, text, fs);
      if (!v1) continue;
      const std::string again = qel::FormatDateTime(fmt, *v1, fs);
      const std::optional<double> v2 = qel::TextToDateTime(fmt, again, fs);
      QEL_FUZZ_CHECK(v2.has_value());
      QEL_FUZZ_CHECK(Ms(*v2) == Ms(*v1));
    }
  }
  return 0;
}

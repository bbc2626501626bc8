// The validating edit's conversion of typed and pasted text (the unattended
// limit on the command line goes through it too): whole numbers and decimal
// numbers with the decimal separator in force. A number read is written back
// and read again to the same value (decimals to the 15 digits written).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "notation/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the decimal separator: '.', ',' or a multi-byte one.
  static const char* const kSeparators[] = {".", ",", "\xE2\x80\xA4"};
  const std::string sep = kSeparators[data[0] % 3];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  int32_t i = 0;
  if (qel::StrToInt32(text, i)) {
    int32_t back = 0;
    QEL_FUZZ_CHECK(qel::StrToInt32(std::to_string(i), back) && back == i);
  }

  double d = 0;
  if (qel::TextToFloat(text, sep, d)) {
    QEL_FUZZ_CHECK(std::isfinite(d));
    const std::string written = qel::FloatToText(d, sep);
    double back = 0;
    QEL_FUZZ_CHECK(qel::TextToFloat(written, sep, back));
    QEL_FUZZ_CHECK(back == d || std::fabs(back - d) <= 1e-14 * std::fabs(d));
    QEL_FUZZ_CHECK(qel::FloatToText(back, sep) == written);  // 15 digits are a fixed point
  }
  return 0;
}

// The console tool's own parsers of outside text: the channel list
// (--channels 1,3,5-8), the time texts (--from, --to) and the name patterns
// (--select). A channel list holds only channels that exist, ascending,
// without duplicates; a time text is refused or gives a time that prints back
// to itself; a pattern matches itself and "*" matches every name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ChannelSpec.h"
#include "fuzz/FuzzCheck.h"
#include "notation/TimeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int count = data[0];  // channels of the file, 0..255
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string sError;
  if (const auto chosen = qel::ParseChannelSpec(text, count, sError)) {
    for (size_t i = 0; i < chosen->size(); ++i) {
      QEL_FUZZ_CHECK((*chosen)[i] >= 0 && (*chosen)[i] < count);
      if (i > 0) QEL_FUZZ_CHECK((*chosen)[i - 1] < (*chosen)[i]);
    }
  } else {
    QEL_FUZZ_CHECK(!sError.empty());
  }

  if (const auto bound = qel::ParseTimeBound(text)) {
    if (!bound->bRelative) {
      const std::string printed = qel::TimeText(bound->ms);
      QEL_FUZZ_CHECK(qel::ParseTimeBound(printed) == bound);
    } else {
      QEL_FUZZ_CHECK(bound->ms >= 0);
    }
  }

  // The text as a pattern, and as a name split at the first 0 byte.
  const size_t cut = text.find('\0');
  const std::string_view pattern = std::string_view(text).substr(0, cut);
  const std::string_view name = cut == std::string::npos ? std::string_view() : std::string_view(text).substr(cut + 1);
  QEL_FUZZ_CHECK(qel::GlobMatch(pattern, pattern));
  QEL_FUZZ_CHECK(qel::GlobMatch("*", name));
  const bool bMatch = qel::GlobMatch(pattern, name);
  QEL_FUZZ_CHECK(qel::GlobMatch(std::string("*") + std::string(pattern), name) || !bMatch);
  return 0;
}

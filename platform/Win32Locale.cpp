#include "platform/Locale.h"

namespace qel::os {

// The Windows locale (GetLocaleInfoEx, in other formats than strftime's) is
// not read yet: every locale counts as not installed, and the notation keeps
// its defaults.
bool ReadLocaleData(const std::string&, TLocaleData& Data) {
  Data = TLocaleData{};
  return false;
}

}  // namespace qel::os

// Every test of this binary runs in the "C" locale, whatever the developer's
// or CI's environment says, so that the locale-derived fields are known.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class TCLocaleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("LC_TIME");
    ::unsetenv("LC_NUMERIC");
    ::unsetenv("LC_MONETARY");
    ::unsetenv("LANG");
  }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TCLocaleEnvironment);

}  // namespace

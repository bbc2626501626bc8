// Every test of this binary runs in the "C" locale, whatever the developer's
// or CI's environment says, so that the locale-derived fields are known.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/tests/TestSystem.h"

namespace {

class TCLocaleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qel::test::SetEnv("LC_ALL", "C");
    qel::test::UnsetEnv("LC_TIME");
    qel::test::UnsetEnv("LC_NUMERIC");
    qel::test::UnsetEnv("LC_MONETARY");
    qel::test::UnsetEnv("LANG");
  }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TCLocaleEnvironment);

}  // namespace

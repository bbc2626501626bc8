// The check every fuzz target makes: a condition that holds for every input;
// a failure is a finding (the process aborts, libFuzzer keeps the input).
#pragma once

#include <cstdio>
#include <cstdlib>

#define QEL_FUZZ_CHECK(cond)                                                         \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

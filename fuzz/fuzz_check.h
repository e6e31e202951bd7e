/*
 * Gives the fuzz targets one check that prints the place and the condition's text to stderr, then
 * aborts.
 */
#pragma once
// A failed invariant stops the fuzzer with the input that broke it.
#include <cstdio>
#include <cstdlib>

// Unlike assert, it ignores NDEBUG, so a condition may do needed work; it is evaluated once.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

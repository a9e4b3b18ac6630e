// PRUEFE(bedingung): the fuzz targets' assertion. A failed one names itself
// on standard error and aborts, which libFuzzer reports as a find.
#pragma once

#include <cstdio>
#include <cstdlib>

#define PRUEFE(bedingung)                                                            \
  do {                                                                               \
    if (!(bedingung)) {                                                              \
      std::fprintf(stderr, "%s:%d: verletzt: %s\n", __FILE__, __LINE__, #bedingung); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

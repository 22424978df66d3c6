// Shows an extended value in test failures as its sign-and-exponent word and
// significand in hex: 3FFF:C000000000000000 for 1.5.
#pragma once

#include <cstdio>
#include <ostream>

#include "extended.h"

namespace formfile {

inline void PrintTo(const Extended& x, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX",
                static_cast<unsigned>(x.Bytes()[9] << 8 | x.Bytes()[8]),
                static_cast<unsigned long long>(x.Significand()));
  *os << text;
}

}  // namespace formfile

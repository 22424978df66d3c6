// Exact conversions between extended values and decimal digits, with no
// cut-off in either direction: the fewest digits that single out an extended
// value, and the extended value nearest to a decimal of any length. Internal
// to the library; exactnumber.h builds the texts on them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "extended.h"

namespace formfile {

// A decimal as its significant digits and the place of its point: the value
// is 0.d1 d2 ... dn * 10^point. `digits` runs from the first non-zero digit
// to the last one and may hold one "." among them, which is no digit (so that
// a text's digits need not be copied); `count` is n. Zero has no digits.
struct DecimalDigits {
  std::string_view digits;
  std::int64_t count = 0;
  std::int64_t point = 0;
};

// The extended value nearest to the decimal, negated when `negative`,
// rounded once: to nearest, ties to even, denormals included, so that a value
// below half the smallest denormal is a zero of that sign. A value at or
// beyond the midpoint between the largest finite value and 2^16384 sets
// `overflow` and gives an infinity.
Extended NearestExtended(bool negative, const DecimalDigits& decimal, ExtendedFlags& flags);

// The most digits ShortestDigits gives: 21 always single out a value.
inline constexpr int kMaxShortestDigits = 21;

// Digits d1 ... dn, d1 and dn not 0, with 10^(point - 1) <= 0.d1...dn *
// 10^point < 10^point.
struct ShortestDecimal {
  std::array<char, kMaxShortestDigits> digits{};
  int count = 0;
  int point = 0;
};

// The fewest significant digits that NearestExtended reads back to the
// magnitude of `value`: the decimal with the fewest digits inside the
// interval of the values that round to it (its ends belong to it when the
// significand is even, as ties go to even). Of two such decimals of that
// length, the one nearer to the value, and at equal distance the one whose
// last digit is even. `value` is finite and not zero; its sign is ignored,
// and an encoding that is not canonical (a pseudo-denormal or an unnormal)
// counts by its value, which reads back as the canonical encoding.
ShortestDecimal ShortestDigits(const Extended& value);

}  // namespace formfile

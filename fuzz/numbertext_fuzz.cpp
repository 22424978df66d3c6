// The number text of floats: any bytes as a decimal text for ParseFloat, and
// their first ten bytes as an extended value for FloatText.
//   - A text that parses prints as a text that is a fixed point: it parses to
//     a value that prints as that same text again (a denormal excepted, which
//     prints as 0 by the rule for denormals).
//   - Every finite extended value prints as a text that parses, to a value
//     within the rounding to 15 digits: at most 10^-14 of the value away, or
//     one step of the denormals where the value lies below the normal range.
//     Zeros and denormals print as 0 by their rule, and come back as 0.
#include <cstdint>
#include <cstring>
#include <string>

#include "extended.h"
#include "formfile/errors.h"
#include "harness.h"
#include "numbertext.h"

namespace {

using formfile::Extended;

// The value of `x` as m * 2^q with m's top bit set (m = 0 for zeros).
struct Exact {
  std::uint64_t m = 0;
  int q = 0;
};

Exact ExactValue(const Extended& x) {
  // Denormals and pseudo-denormals have the exponent of biased 1.
  const int biased = x.BiasedExponent() == 0 ? 1 : x.BiasedExponent();
  Exact value{x.Significand(), biased - Extended::kExponentBias - 63};
  if (value.m == 0) return {};
  while ((value.m & Extended::kIntegerBit) == 0) {
    value.m <<= 1;
    --value.q;
  }
  return value;
}

// Wide enough for the two values side by side (the compilers that build the
// harnesses have it).
// NOLINTNEXTLINE(modernize-use-using): __extension__ takes only a typedef
__extension__ typedef unsigned __int128 Wide;

// `value` in units of 2^unit; the caller keeps it below 2^128.
Wide InUnits(const Exact& value, int unit) {
  const int shift = value.q - unit;
  if (shift <= -64) return 0;
  if (shift < 0) return value.m >> -shift;
  return static_cast<Wide>(value.m) << shift;
}

// Whether y lies within the rounding of x to 15 significant digits.
bool WithinFifteenDigits(const Extended& x, const Extended& y) {
  const Exact a = ExactValue(x), b = ExactValue(y);
  if (a.m == 0 || b.m == 0) return a.m == b.m;
  if (x.Negative() != y.Negative()) return false;
  constexpr int kDenormalStep = 1 - Extended::kExponentBias - 63;  // the exponent of 2^-16445
  constexpr Wide kTenTo14 = 100000000000000;
  // Both below 2^-16380: counted in units of 2^-16508, so that the step of
  // the denormals is 2^63 of them. Else both are normal values whose
  // exponents differ by one at most.
  const bool tiny = a.q + 63 < -16380 && b.q + 63 < -16380;
  if (!tiny && (a.q - b.q > 1 || b.q - a.q > 1)) return false;
  const int unit = tiny ? kDenormalStep - 63 : (a.q < b.q ? a.q : b.q);
  const Wide ua = InUnits(a, unit), ub = InUnits(b, unit);
  const Wide difference = ua > ub ? ua - ub : ub - ua;
  const Wide step = tiny ? static_cast<Wide>(1) << 63 : 0;
  return difference <= ua / kTenTo14 + step;
}

// A text that FloatText printed, parsed: it must parse.
Extended ParsePrinted(const std::string& printed) {
  try {
    return formfile::ParseFloat(printed);
  } catch (const formfile::EConvertError&) {
    fuzzing::Check(false, "the text of a finite value parses");
  }
  return {};
}

bool IsDenormal(const Extended& x) { return x.BiasedExponent() == 0 && x.Significand() != 0; }

void TextsAreFixedPoints(const std::string& text) {
  Extended x;
  try {
    x = formfile::ParseFloat(text);
  } catch (const formfile::EConvertError&) {
    return;  // not a float text
  }
  const std::string printed = formfile::FloatText(x);
  const Extended y = ParsePrinted(printed);
  fuzzing::Check(formfile::FloatText(y) == printed || IsDenormal(y),
                 "the text of a parsed value is a fixed point");
}

void ValuesComeBackWithinTheRounding(const std::uint8_t* bytes) {
  const Extended x = Extended::FromBytes(bytes);
  if (x.BiasedExponent() == Extended::kExponentMask) return;  // INF and NAN are no numbers
  const std::string printed = formfile::FloatText(x);
  const Extended y = ParsePrinted(printed);
  if (x.BiasedExponent() == 0) {
    fuzzing::Check(printed == "0" && y == Extended(), "a zero or denormal comes back as 0");
    return;
  }
  fuzzing::Check(WithinFifteenDigits(x, y), "a finite value comes back within 15 digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Long texts say nothing new and cost time in the digit loop.
  if (size <= 200) TextsAreFixedPoints(std::string(reinterpret_cast<const char*>(data), size));
  if (size >= static_cast<std::size_t>(Extended::kByteCount)) ValuesComeBackWithinTheRounding(data);
  return 0;
}

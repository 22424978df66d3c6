// Float text without loss: the fewest digits that read back to the same
// value, and a reading that rounds every decimal once to the nearest value.
// For 80-bit extended values, IEEE singles and IEEE doubles. The texts are
// laid out as FloatText lays out its own (scientific with an upper-case "E"
// outside 1E-4 .. 1E15, no trailing zeros, "-" for negatives) and always use
// "." as the decimal point, the one of the text form. ParseFloatExact,
// ParseSingle and ParseDouble read ParseFloat's syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extended.h"

namespace formfile {

// How a whole value is written whose text has neither a point nor an
// exponent.
enum class WholeFloats : std::uint8_t {
  Bare,       // 100, -3, -0: the text reads back as an integer
  PointZero,  // 100.0, -3.0, -0.0: the text reads back as a float
};

// The fewest significant digits (at most 21) that ParseFloatExact reads back
// to the same value; of two candidates of that length, the nearer one. A
// value that needs 15 digits or fewer is written exactly as FloatText writes
// it: FloatText's 15 rounded digits are then those digits. Zeros keep their
// sign ("-0"); denormals get their digits. Infinities and NaNs are "INF" and
// "NAN" as in FloatText, texts that no float reading takes. Unnormals and
// pseudo-denormals are written by their value, which reads back in the
// canonical encoding.
std::string FloatTextExact(const Extended& value, WholeFloats whole = WholeFloats::Bare);

// The extended value nearest to the decimal text (ties to even), with any
// number of digits and any exponent: a magnitude below half the smallest
// denormal gives a zero, the sign kept. EConvertError "'%s' is not a valid
// floating point value" for a text that is no float and for one that rounds
// beyond the largest finite value.
Extended ParseFloatExact(std::string_view text);

// The fewest significant digits that ParseSingle / ParseDouble read back to
// the same single / double (at most 9 / 17), otherwise as FloatTextExact.
std::string SingleText(float value, WholeFloats whole = WholeFloats::Bare);
std::string DoubleText(double value, WholeFloats whole = WholeFloats::Bare);

// The most bytes any text above takes.
inline constexpr std::size_t kMaxExactFloatText = 32;

// SingleText / DoubleText into `out`, which has room for kMaxExactFloatText
// bytes; returns the count. No allocation: for the many values of a form.
std::size_t PutSingleText(float value, WholeFloats whole, char* out);
std::size_t PutDoubleText(double value, WholeFloats whole, char* out);

// The single / double nearest to the decimal text (ties to even), otherwise
// as ParseFloatExact: zeros for tiny magnitudes, EConvertError for texts that
// are no float or that round beyond the largest finite single / double.
float ParseSingle(std::string_view text);
double ParseDouble(std::string_view text);

// A Currency value (the amount times 10000, as the form stream holds it) as
// its exact decimal: no exponent, no trailing zeros after the point, no
// point for a whole amount ("12.5", "-0.0001", "0").
std::string CurrencyText(std::int64_t value);

// The Currency value of a decimal text in ParseFloat's syntax, exactly: the
// decimal times 10000 must be an integer that a signed 64-bit value holds,
// else EConvertError "'%s' is not a valid floating point value".
std::int64_t ParseCurrency(std::string_view text);

}  // namespace formfile

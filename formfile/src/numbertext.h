// Integers and extended floats as the decimal text of the text form, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extended.h"

namespace formfile {

// Signed decimal text: "-" before negative values, no leading zeros.
std::string IntegerText(std::int32_t value);

// The longest IntegerText: a sign and ten digits.
inline constexpr std::size_t kMaxIntegerText = 11;

// IntegerText into `out`, which has room for kMaxIntegerText bytes; returns
// the count of bytes written.
std::size_t PutIntegerText(std::int32_t value, char* out);

// At most 15 significant digits, `decimal_point` between integer and
// fraction digits, scientific form with an upper-case "E" outside
// 1E-4 .. 1E15, "0" for zeros and denormals, "INF" and "NAN" without a sign.
// The text form always has ".".
std::string FloatText(const Extended& value, char decimal_point = '.');

// The longest FloatText: a sign, 15 digits, the point and "E-4951".
inline constexpr std::size_t kMaxFloatText = 32;

// FloatText into `out`, which has room for kMaxFloatText bytes; returns the
// count of bytes written. No allocation: for the many values of a form.
std::size_t PutFloatText(const Extended& value, char decimal_point, char* out);

// Decimal with an optional sign, or "$" and hex digits (the 32-bit pattern);
// leading spaces allowed. EConvertError "'%s' is not a valid integer value".
std::int32_t ParseInteger(std::string_view text);

// Whether `text` is a decimal integer (an optional "-" and digits, as a
// number token of the text form holds it) whose value lies beyond the 32-bit
// range: "2147483648" and "-2147483649" are, "2147483647" and "$FFFFFFFFF"
// are not.
bool IsDecimalBeyond32Bits(std::string_view text);

// Whether `text` is a decimal integer (an optional "-" and digits) whose
// value a signed 64-bit integer holds; sets `value` to it when it is.
bool ParseDecimalInt64(std::string_view text, std::int64_t& value);

// Decimal digits, `decimal_point`, exponent; leading and trailing spaces
// allowed. EConvertError "'%s' is not a valid floating point value".
Extended ParseFloat(std::string_view text, char decimal_point = '.');

// A short decimal: a sign perhaps, digits with one "." among them or none,
// nineteen digits at most, and perhaps an exponent ("E" or "e", a sign
// perhaps, up to four digits), where the point and the exponent together
// move the digits by 27 places at most ("1.2", "-0.75", "5.0625E-5"); sets
// `value` to the extended value nearest to it (one rounding, ties to even),
// which is also what ParseFloat gives. False, with `value` untouched, for any
// other text (blanks, more digits, a larger scale, no digit at all).
bool ParseShortDecimal(std::string_view text, Extended& value);

}  // namespace formfile

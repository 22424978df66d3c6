#include "exactnumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "exactdecimal.h"
#include "formfile/errors.h"
#include "numbertext.h"

namespace formfile {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "singles and doubles are the IEEE formats of the form stream");

namespace {

[[noreturn]] void InvalidFloat(std::string_view text) {
  throw EConvertError(FormatMessage(messages::kInvalidFloat, text));
}

// Exponents are read up to this magnitude; any more lies far beyond every
// range whatever the digits, so it need not be told apart.
constexpr std::int64_t kExponentCap = 100000000000000000;  // 10^17

// A float text in ParseFloat's syntax taken apart: leading spaces, a sign,
// digits with one "." among or after them (a "." alone counts as a number),
// "E" or "e" with a sign and digits (none at all: 0), trailing spaces.
// False when the text is anything else.
bool ScanFloatText(std::string_view text, bool& negative, DecimalDigits& decimal) {
  const std::size_t size = text.size();
  auto is_digit = [&](std::size_t at) { return at < size && text[at] >= '0' && text[at] <= '9'; };
  std::size_t i = 0;
  while (i < size && text[i] == ' ') ++i;
  negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t begin = i;
  while (is_digit(i)) ++i;
  const std::size_t point_at = i;  // the ".", or the end of the digits when there is none
  if (i < size && text[i] == '.') {
    ++i;
    while (is_digit(i)) ++i;
  }
  const std::size_t end = i;
  if (end == begin) return false;
  std::int64_t exponent = 0;
  if (i < size && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    for (; is_digit(i); ++i)
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
    if (exponent_negative) exponent = -exponent;
  }
  while (i < size && text[i] == ' ') ++i;
  if (i != size) return false;

  std::size_t first = begin;
  while (first < end && (text[first] == '0' || text[first] == '.')) ++first;
  decimal = DecimalDigits();
  if (first == end) return true;  // a zero
  std::size_t last = end;         // after the last digit that is not 0
  while (text[last - 1] == '0' || text[last - 1] == '.') --last;
  const bool point_inside = point_at > first && point_at < last;
  decimal.digits = text.substr(first, last - first);
  decimal.count = static_cast<std::int64_t>(last - first) - (point_inside ? 1 : 0);
  decimal.point = first < point_at ? static_cast<std::int64_t>(point_at - first)
                                   : -static_cast<std::int64_t>(first - point_at - 1);
  decimal.point += exponent;
  return true;
}

std::size_t PutText(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// FloatText's layout of 0.d1...dn * 10^point, with d1 and dn not 0 (no
// digits for a zero): 12.5, 100, 0.0001, 1E-5, 1.5E15, -1.23456789012346E17.
// Into `out`, which has room for kMaxExactFloatText bytes; returns the count.
std::size_t PutLaidOutFloat(bool negative, std::string_view digits, int point, WholeFloats whole,
                            char* out) {
  char* at = out;
  auto put = [&at](std::string_view text) { at += PutText(text, at); };
  auto put_zeros = [&at](int count) {
    std::memset(at, '0', static_cast<std::size_t>(count));
    at += count;
  };
  if (negative) *at++ = '-';
  const auto count = static_cast<int>(digits.size());
  if (count == 0) {
    *at++ = '0';
  } else if (point > 15 || point < -3) {
    *at++ = digits[0];
    if (count > 1) {
      *at++ = '.';
      put(digits.substr(1));
    }
    *at++ = 'E';
    at += PutIntegerText(point - 1, at);
    return static_cast<std::size_t>(at - out);
  } else if (point <= 0) {
    put("0.");
    put_zeros(-point);
    put(digits);
    return static_cast<std::size_t>(at - out);
  } else if (count > point) {
    put(digits.substr(0, static_cast<std::size_t>(point)));
    *at++ = '.';
    put(digits.substr(static_cast<std::size_t>(point)));
    return static_cast<std::size_t>(at - out);
  } else {
    put(digits);
    put_zeros(point - count);
  }
  if (whole == WholeFloats::PointZero) put(".0");
  return static_cast<std::size_t>(at - out);
}

std::string LayOutFloat(bool negative, std::string_view digits, int point, WholeFloats whole) {
  char text[kMaxExactFloatText];
  return std::string(text, PutLaidOutFloat(negative, digits, point, whole, text));
}

// The shortest digits of std::to_chars, which reads them back by
// std::from_chars's correct rounding, laid out as FloatText does.
template <typename Float>
std::size_t PutIeeeText(Float value, WholeFloats whole, char* out) {
  if (std::isnan(value)) return PutText("NAN", out);
  if (std::isinf(value)) return PutText("INF", out);
  const bool negative = std::signbit(value);
  if (value == 0) return PutLaidOutFloat(negative, {}, 0, whole, out);
  // d.ddde+x or de-x: at most 17 digits, the point, "e", a sign and 3 digits.
  std::array<char, 32> written;
  const char* const end = std::to_chars(written.data(), written.data() + written.size(),
                                        negative ? -value : value, std::chars_format::scientific)
                              .ptr;
  // The first digit, then the others after the point, if any, up to the "e".
  std::array<char, 20> digits;
  digits[0] = written[0];
  std::size_t count = 1;
  const char* at = written.data() + 1;
  if (*at == '.') {
    const auto* const e =
        static_cast<const char*>(std::memchr(at, 'e', static_cast<std::size_t>(end - at)));
    count += static_cast<std::size_t>(e - at - 1);
    std::memcpy(digits.data() + 1, at + 1, count - 1);
    at = e;
  }
  ++at;
  const bool exponent_negative = *at == '-';
  if (*at == '+' || *at == '-') ++at;
  int exponent = 0;
  for (; at != end; ++at) exponent = exponent * 10 + (*at - '0');
  if (exponent_negative) exponent = -exponent;
  return PutLaidOutFloat(negative, std::string_view(digits.data(), count), exponent + 1, whole,
                         out);
}

template <typename Float>
std::string IeeeText(Float value, WholeFloats whole) {
  char text[kMaxExactFloatText];
  return std::string(text, PutIeeeText(value, whole, text));
}

// The decimal exponents beyond which no single or double needs computing,
// with room to spare (a double lies between 4.9E-324 and 1.8E308).
constexpr std::int64_t kIeeeOverflowPoint = 400;
constexpr std::int64_t kIeeeZeroPoint = -400;

// Every midpoint between two doubles has at most 767 significant digits, so
// the first 800 digits with a 1 after them for any that follow round as the
// whole decimal does.
constexpr std::int64_t kIeeeDigits = 800;

// Most texts of singles and dates are plain decimals of a few digits
// ("40211.5", "-0.225"): a minus, digits, a point and digits. std::from_chars
// reads those whole, rounded as ParseIeee rounds, and none of 30 bytes lies
// near either end of the range. False, with nothing read, for any other text.
template <typename Float>
bool ReadPlainDecimal(std::string_view text, Float& value) {
  constexpr std::size_t kMostBytes = 30;
  const std::size_t size = text.size();
  if (size == 0 || size > kMostBytes) return false;
  auto digits_from = [&](std::size_t at) {
    while (at < size && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
  };
  const std::size_t first = text[0] == '-' ? 1 : 0;
  std::size_t at = digits_from(first);
  if (at == first) return false;
  if (at < size) {
    if (text[at] != '.' || at + 1 == size) return false;
    at = digits_from(at + 1);
    if (at != size) return false;
  }
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + size, value);
  return read.ec == std::errc() && read.ptr == text.data() + size;
}

// std::from_chars on the significant digits and an exponent, within a
// buffer's size whatever the text's.
template <typename Float>
Float ParseIeee(std::string_view text) {
  if (Float value; ReadPlainDecimal(text, value)) return value;
  bool negative = false;
  DecimalDigits decimal;
  if (!ScanFloatText(text, negative, decimal)) InvalidFloat(text);
  Float magnitude = 0;
  if (decimal.count != 0 && decimal.point >= kIeeeZeroPoint) {
    if (decimal.point > kIeeeOverflowPoint) InvalidFloat(text);
    std::array<char, kIeeeDigits + 32> buffer;
    std::size_t length = 0;
    for (const char c : decimal.digits) {
      if (length == kIeeeDigits) break;
      if (c != '.') buffer[length++] = c;
    }
    if (decimal.count > static_cast<std::int64_t>(length)) buffer[length++] = '1';
    const auto written = static_cast<std::int64_t>(length);
    buffer[length++] = 'e';
    char* const end = std::to_chars(buffer.data() + length, buffer.data() + buffer.size(),
                                    decimal.point - written)
                          .ptr;
    const std::from_chars_result read = std::from_chars(buffer.data(), end, magnitude);
    // Out of range both ways: an overflow, and an underflow to zero (which
    // leaves the value as it was).
    if (read.ec == std::errc::result_out_of_range) {
      if (decimal.point > 0) InvalidFloat(text);
      magnitude = 0;
    }
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::string FloatTextExact(const Extended& value, WholeFloats whole) {
  if (value.BiasedExponent() == Extended::kExponentMask)
    return value.Significand() >> 48 == 0x8000 ? "INF" : "NAN";
  if (value.Significand() == 0) return LayOutFloat(value.Negative(), {}, 0, whole);
  const ShortestDecimal shortest = ShortestDigits(value);
  return LayOutFloat(
      value.Negative(),
      std::string_view(shortest.digits.data(), static_cast<std::size_t>(shortest.count)),
      shortest.point, whole);
}

Extended ParseFloatExact(std::string_view text) {
  // Short decimals are a single rounding already.
  if (Extended value; ParseShortDecimal(text, value)) return value;
  bool negative = false;
  DecimalDigits decimal;
  if (!ScanFloatText(text, negative, decimal)) InvalidFloat(text);
  ExtendedFlags flags;
  const Extended value = NearestExtended(negative, decimal, flags);
  if (flags.overflow) InvalidFloat(text);
  return value;
}

std::string CurrencyText(std::int64_t value) {
  constexpr std::uint64_t kScale = 10000;
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(magnitude / kScale);
  if (std::uint64_t fraction = magnitude % kScale; fraction != 0) {
    char digits[5] = {'.'};
    for (int i = 4; i >= 1; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    std::size_t length = 5;
    while (digits[length - 1] == '0') --length;
    text.append(digits, length);
  }
  return text;
}

std::int64_t ParseCurrency(std::string_view text) {
  constexpr std::int64_t kScaleDigits = 4;
  bool negative = false;
  DecimalDigits decimal;
  if (!ScanFloatText(text, negative, decimal)) InvalidFloat(text);
  if (decimal.count == 0) return 0;
  // 0.d1...dn * 10^(point + 4) is whole exactly when no digit stands after
  // the units, and then it is d1...dn followed by zeros.
  const std::int64_t zeros = decimal.point + kScaleDigits - decimal.count;
  if (zeros < 0 || decimal.point + kScaleDigits > 19) InvalidFloat(text);
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  auto append = [&](unsigned digit) {
    if (magnitude > (limit - digit) / 10) InvalidFloat(text);
    magnitude = magnitude * 10 + digit;
  };
  for (const char c : decimal.digits)
    if (c != '.') append(static_cast<unsigned>(c - '0'));
  for (std::int64_t i = 0; i < zeros; ++i) append(0);
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::string SingleText(float value, WholeFloats whole) { return IeeeText(value, whole); }
std::string DoubleText(double value, WholeFloats whole) { return IeeeText(value, whole); }
std::size_t PutSingleText(float value, WholeFloats whole, char* out) {
  return PutIeeeText(value, whole, out);
}
std::size_t PutDoubleText(double value, WholeFloats whole, char* out) {
  return PutIeeeText(value, whole, out);
}

float ParseSingle(std::string_view text) { return ParseIeee<float>(text); }
double ParseDouble(std::string_view text) { return ParseIeee<double>(text); }

}  // namespace formfile

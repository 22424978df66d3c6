/*
 * Turns 32-bit integers into decimal text and reads them back from text after optional leading
 * blanks, as decimal digits with an optional sign or as hexadecimal digits after "$". Digits
 * gather in an unsigned value, and range and sign are settled once the last one is read. Text that
 * does not fit raises EConvertError with the whole text in its message.
 */
#include "formfile/numbertext.h"

#include <cstdint>
#include <string>

#include "formfile/errors.h"

namespace formfile {

namespace {

[[noreturn]] void InvalidInteger(std::string_view text) {
  throw EConvertError(FormatMessage(messages::kInvalidInteger, text));
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string IntegerText(std::int32_t value) { return std::to_string(value); }

std::int32_t ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  bool hex = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  } else if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == text.size()) InvalidInteger(text);
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (hex) {
      const int digit = HexDigitValue(text[i]);
      if (digit < 0 || value > 0x0FFFFFFFu) InvalidInteger(text);
      value = value * 16 + static_cast<std::uint32_t>(digit);
    } else {
      // The limit before multiplying keeps the value within 32 bits: 214748364 followed by a 9
      // gives 2147483649, refused below for either sign.
      if (text[i] < '0' || text[i] > '9' || value > 214748364u) InvalidInteger(text);
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
  }
  // Hexadecimal digits give the bit pattern itself, so "$FFFFFFFF" is -1.
  if (hex) return static_cast<std::int32_t>(value);
  if (negative) {
    if (value > 2147483648u) InvalidInteger(text);
    // Negating while unsigned lets 2147483648 become the lowest integer without signed overflow.
    return static_cast<std::int32_t>(0u - value);
  }
  if (value > 2147483647u) InvalidInteger(text);
  return static_cast<std::int32_t>(value);
}

}  // namespace formfile

// TEMPORARY placeholders until float text lands; they must not reach main.
#include <stdexcept>
namespace formfile {
std::string FloatText(const Extended&) { throw std::logic_error("FloatText: not built yet"); }
Extended ParseFloat(std::string_view) { throw std::logic_error("ParseFloat: not built yet"); }
}  // namespace formfile

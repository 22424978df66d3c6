// The failure kinds of the form file conversions.
//
// Every failure is an exception that carries a fixed message text (some with a
// path, a text or a line number filled in). The stream family (EStreamError and
// everything derived from it) is what a caller reports as a failed conversion
// of one file; the other kinds pass through such a caller.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace formfile {

// Where in its input a conversion failed, when it knows: the offset of a
// byte of a form resource file or form stream (counted from 0 at the start
// of the input stream), or the line of a text form (counted from 1). It is
// no part of the message. A failure of the output (a write that falls short)
// has none: it lies at no place of the input.
struct TFailurePlace {
  enum class Unit : std::uint8_t { None, Byte, Line };
  Unit unit = Unit::None;
  std::int64_t number = 0;

  static TFailurePlace Byte(std::int64_t offset) { return {Unit::Byte, offset}; }
  static TFailurePlace Line(std::int64_t line) { return {Unit::Line, line}; }
  bool Known() const { return unit != Unit::None; }
  bool operator==(const TFailurePlace&) const = default;
};

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

  const TFailurePlace& Place() const noexcept { return place_; }
  // Set by the conversions where they find the fault, or on the way out to
  // where reading stopped.
  void SetPlace(TFailurePlace place) noexcept { place_ = place; }

 private:
  std::string message_;
  TFailurePlace place_;
};

// The stream family.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFilerError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};
class EInvalidImage : public EFilerError {
 public:
  using EFilerError::EFilerError;
};

// Outside the stream family.
class EParserError : public Exception {
 public:
  using Exception::Exception;
};
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

// The fixed message texts, each defined once. "%s" marks where a path or a
// text goes, "%d" where a decimal number goes; FormatMessage fills them in.
namespace messages {
inline constexpr std::string_view kCannotOpenFile = "Cannot open file %s";
inline constexpr std::string_view kCannotCreateFile = "Cannot create file %s";
inline constexpr std::string_view kInvalidStreamFormat = "Invalid stream format";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kInvalidPropertyValue = "Invalid property value";
inline constexpr std::string_view kMemoryStreamError =
    "Out of memory while expanding memory stream";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kOnLine = "%s on line %d";
inline constexpr std::string_view kLineTooLong = "Line too long";
inline constexpr std::string_view kInvalidString = "Invalid string constant";
inline constexpr std::string_view kIdentifierExpected = "Identifier expected";
inline constexpr std::string_view kStringExpected = "String expected";
inline constexpr std::string_view kNumberExpected = "Number expected";
inline constexpr std::string_view kCharExpected = "''%s'' expected";
inline constexpr std::string_view kSymbolExpected = "%s expected";
inline constexpr std::string_view kInvalidBinary = "Invalid binary value";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
// Our own: a "#" character code that the encoding cannot hold: above 255
// in the classic one (a text of a later version, whose codes are Unicode),
// above 65535 in every one.
inline constexpr std::string_view kCharCodeOutOfRange = "Character code out of range";
// Our own: a UTF8String value of a form stream whose bytes are not UTF-8.
inline constexpr std::string_view kInvalidUtf8 = "Invalid UTF-8 string";
// Our own: a string of the text form that is to become a UTF8String holds
// half of a surrogate pair ("#55357") without the other half, which UTF-8
// cannot hold.
inline constexpr std::string_view kUnpairedSurrogate = "Unpaired surrogate in a UTF-8 string";
// Our own: a name in a form stream that the text form cannot carry, so that
// its text would not read back as the same form.
inline constexpr std::string_view kInvalidName = "Invalid name";
// Our own: the format sets no limit on nesting, but each level costs stack.
inline constexpr std::string_view kNestingTooDeep = "Nesting too deep";
// Our own: a class name's length byte of 240 or more would read back as an
// object prefix, so a form stream cannot hold such a name.
inline constexpr std::string_view kClassNameTooLongForStream = "Class name longer than 239 bytes";
// Our own: the resource header holds a root class name of at most 70 bytes.
inline constexpr std::string_view kClassNameTooLong =
    "Root class name too long for the resource header";
}  // namespace messages

// Fills in a message template: the first "%s" gets `text`, the first "%d" the
// decimal digits of `number`. The template is scanned once, so a "%d" inside
// the filled-in text stays as it is; bytes are copied unchanged, so a path in
// any code page comes through intact.
inline std::string FormatMessage(std::string_view format, std::string_view text, long number = 0) {
  std::string result;
  bool text_done = false;
  bool number_done = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's' && !text_done) {
        result.append(text);
        text_done = true;
        ++i;
        continue;
      }
      if (format[i + 1] == 'd' && !number_done) {
        result.append(std::to_string(number));
        number_done = true;
        ++i;
        continue;
      }
    }
    result.push_back(format[i]);
  }
  return result;
}

}  // namespace formfile

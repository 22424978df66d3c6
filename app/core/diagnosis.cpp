#include "app/core/diagnosis.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formfile/binarytotext.h"
#include "formfile/stream.h"

namespace vormflip {

namespace {

using formfile::TFailurePlace;

constexpr std::string_view kLineEndsHint =
    "Its line ends were converted (LF to CR LF), which breaks a form resource file: restore it "
    "from a copy that was not converted, and keep it from happening again (in git, mark *.dfm as "
    "binary in .gitattributes: \"*.dfm -text\")";
constexpr std::string_view kByteOrderMarkHint =
    "It starts with a UTF-8 byte-order mark (EF BB BF), which a classic text form does not have: "
    "convert it with --encoding utf8 (as the Unicode versions of the development environment "
    "write it), or remove those three bytes";
constexpr std::string_view kLaterVersion =
    " come from a later version of the development environment, which the classic encoding does "
    "not hold: convert it with --encoding utf8 (or --encoding wide)";
constexpr std::string_view kUnpairedSurrogateHint =
    "UTF-8 cannot hold half of a surrogate pair: --encoding wide keeps it as it is";

// A sink that takes every byte and keeps none.
class TDiscardStream : public formfile::TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, formfile::SeekOrigin) override { return 0; }
};

// Whether `input` is a form resource file whose line ends went from LF to
// CR LF: its header says so (FF 0D 0A), or it converts once every CR LF is
// an LF again.
bool LineEndsWereConverted(std::string_view input) {
  if (input.substr(0, 3) == "\xFF\r\n") return true;
  if (input.substr(0, 1) != "\xFF" || input.find("\r\n") == std::string_view::npos) return false;
  std::string restored;
  restored.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i)
    if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')) restored += input[i];
  formfile::TMemoryStream form;
  form.WriteBuffer(restored.data(), restored.size());
  form.SetPosition(0);
  TDiscardStream text;
  try {
    formfile::ResourceToText(form, text);
  } catch (const formfile::Exception&) {
    return false;
  }
  return true;
}

// Line `number` of a text (counted from 1, lines ended by LF as the
// tokenizer counts them), without its line end.
std::string_view LineOf(std::string_view text, std::int64_t number) {
  std::size_t start = 0;
  for (std::int64_t line = 1; line < number; ++line) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The largest "#" code outside the quoted strings of the line, or -1 when it
// has none. A code too long for any character counts as one above 65535.
std::int64_t LargestCharacterCode(std::string_view line) {
  std::int64_t largest = -1;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') quoted = !quoted;  // a doubled apostrophe toggles twice
    if (quoted || line[i] != '#') continue;
    std::int64_t code = 0;
    while (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
      code = std::min<std::int64_t>(code * 10 + (line[++i] - '0'), 1 << 20);
    }
    largest = std::max(largest, code);
  }
  return largest;
}

// Whether the line holds a byte of 128 or more outside its quoted strings:
// in a name, where later versions write Unicode as UTF-8.
bool HasNonAsciiOutsideStrings(std::string_view line) {
  bool quoted = false;
  for (const char c : line) {
    if (c == '\'') quoted = !quoted;  // a doubled apostrophe toggles twice
    if (!quoted && static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string TextHint(std::string_view message, std::int64_t line, std::string_view input) {
  // The later encodings pass over the mark; the classic one fails on it.
  if (line == 1 && input.substr(0, 3) == "\xEF\xBB\xBF") return std::string(kByteOrderMarkHint);
  const std::string_view text = LineOf(input, line);
  // Codes above 255 are Unicode, which the later encodings hold; no encoding
  // holds one above 65535.
  if (message.starts_with(formfile::messages::kCharCodeOutOfRange))
    return LargestCharacterCode(text) > 65535
               ? std::string()
               : "Character codes above 255 (Unicode)" + std::string(kLaterVersion);
  if (message.starts_with(formfile::messages::kUnpairedSurrogate))
    return std::string(kUnpairedSurrogateHint);
  if (HasNonAsciiOutsideStrings(text))
    return "Names with characters outside ASCII" + std::string(kLaterVersion);
  return {};
}

}  // namespace

std::string DamageHint(std::string_view message, TFailurePlace place, std::string_view input) {
  switch (place.unit) {
    case TFailurePlace::Unit::Byte:
      return LineEndsWereConverted(input) ? std::string(kLineEndsHint) : std::string();
    case TFailurePlace::Unit::Line:
      return TextHint(message, place.number, input);
    case TFailurePlace::Unit::None:
      break;
  }
  return {};
}

std::string FailureLine(std::string_view path, std::string_view message, TFailurePlace place,
                        std::string_view input) {
  std::string line = "vormflip: ";
  line.append(path).append(": ");
  if (place.unit == TFailurePlace::Unit::Byte)
    line.append("at byte ").append(std::to_string(place.number)).append(": ");
  if (place.unit == TFailurePlace::Unit::Line)
    line.append("line ").append(std::to_string(place.number)).append(": ");
  line.append(message);
  if (const std::string hint = DamageHint(message, place, input); !hint.empty())
    line.append(". ").append(hint).append(".");
  return line;
}

}  // namespace vormflip

#include "app/core/diagnosis.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/core/discardingstream.h"
#include "formfile/binarytotext.h"

namespace vormflip {

namespace {

using formfile::TFailurePlace;

// The most bytes a hint reads from the start of the input, and around the
// place of the failure on each side. A line of a text form is far shorter:
// the tokenizer takes no line longer than its 4096-byte buffer.
constexpr std::size_t kStartBytes = 64 * 1024;
constexpr std::size_t kAroundBytes = 8 * 1024;

constexpr std::string_view kLineEndsHint =
    "Its line ends were converted (LF to CR LF), which breaks a form resource file: restore it "
    "from a copy that was not converted, and keep it from happening again (in git, mark *.dfm as "
    "binary in .gitattributes: \"*.dfm -text\")";
constexpr std::string_view kByteOrderMarkHint =
    "It starts with a UTF-8 byte-order mark (EF BB BF), which a classic text form does not have: "
    "convert it with --encoding utf8 (as the Unicode versions of the development environment "
    "write it), or remove those three bytes";
constexpr std::string_view kUtf16Hint =
    "It is in UTF-16, which a text form is not: save it as 8-bit text (ANSI) to convert it";
constexpr std::string_view kLaterVersion =
    " come from a later version of the development environment, which the classic encoding does "
    "not hold: convert it with --encoding utf8 (or --encoding wide)";
constexpr std::string_view kUnpairedSurrogateHint =
    "UTF-8 cannot hold half of a surrogate pair: --encoding wide keeps it as it is";

// Up to `count` bytes of the input from `offset` on; fewer where it ends,
// none where it cannot move there.
std::string BytesAt(formfile::TStream& input, std::int64_t offset, std::size_t count) {
  if (offset < 0 || input.Seek(offset, formfile::SeekOrigin::Begin) != offset) return {};
  std::string bytes(count, '\0');
  bytes.resize(input.Read(bytes.data(), count));
  return bytes;
}

// Whether the input is a form resource file whose line ends went from LF to
// CR LF: its header says so (FF 0D 0A), or its start converts once every
// CR LF in it is an LF again, where it did not before.
bool LineEndsWereConverted(formfile::TStream& input, std::int64_t failed_at) {
  const std::string start = BytesAt(input, 0, kStartBytes);
  if (start.starts_with("\xFF\r\n")) return true;
  if (!start.starts_with("\xFF")) return false;
  std::string restored;
  restored.reserve(start.size());
  std::int64_t pairs_before_failure = 0;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (start[i] == '\r' && i + 1 < start.size() && start[i + 1] == '\n') {
      if (static_cast<std::int64_t>(i) < failed_at) ++pairs_before_failure;
      continue;
    }
    restored += start[i];
  }
  if (pairs_before_failure == 0) return false;
  formfile::TMemoryStream form;
  form.WriteBuffer(restored.data(), restored.size());
  form.SetPosition(0);
  TDiscardingStream text;
  try {
    formfile::ResourceToText(form, text);
  } catch (const formfile::Exception& error) {
    // Only the start was read: running out of it with nothing wrong before
    // is as good as converting, if the failure lay within it.
    const bool whole = start.size() < kStartBytes;
    return !whole && failed_at < static_cast<std::int64_t>(start.size()) &&
           error.Message() == formfile::messages::kStreamReadError &&
           error.Place() == TFailurePlace::Byte(static_cast<std::int64_t>(restored.size()));
  }
  return true;
}

// Whether the first bytes of a text are those of UTF-16: a byte-order mark
// (FF FE, FE FF), or ASCII as UTF-16 writes it, every other byte zero.
bool LooksLikeUtf16(std::string_view start) {
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return true;
  if (start.size() < 4) return false;
  const auto ascii_at = [&](std::size_t first) {
    return start[first] != '\0' && start[first + 1] == '\0' && start[first + 2] != '\0' &&
           start[first + 3] == '\0';
  };
  // Little-endian "o\0b\0", or big-endian "\0o\0b".
  return ascii_at(0) || (start.size() >= 5 && start[0] == '\0' && ascii_at(1));
}

// The line of a text that holds the byte at `offset` (lines ended by LF, as
// the tokenizer counts them), without its line end.
std::string LineAt(formfile::TStream& input, std::int64_t offset) {
  const std::int64_t from = offset > static_cast<std::int64_t>(kAroundBytes)
                                ? offset - static_cast<std::int64_t>(kAroundBytes)
                                : 0;
  const std::string around = BytesAt(input, from, 2 * kAroundBytes);
  const auto at = static_cast<std::size_t>(offset - from);
  if (at > around.size()) return {};
  const std::size_t previous = at == 0 ? std::string::npos : around.rfind('\n', at - 1);
  const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
  const std::size_t end = around.find('\n', at);
  return around.substr(start, end == std::string::npos ? std::string::npos : end - start);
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

std::string TextHint(std::string_view message, std::int64_t line, std::int64_t stopped,
                     formfile::TStream& input) {
  const std::string start = BytesAt(input, 0, 5);
  // The later encodings pass over the mark; the classic one fails on it.
  if (line == 1 && start.starts_with("\xEF\xBB\xBF")) return std::string(kByteOrderMarkHint);
  if (LooksLikeUtf16(start)) return std::string(kUtf16Hint);
  // The tokenizer leaves the input at the start of the token it failed on,
  // which stands on the line of the failure.
  const std::string text = LineAt(input, stopped);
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

std::string DamageHint(std::string_view message, TFailurePlace place, formfile::TStream& input) {
  const std::int64_t stopped = input.Position();
  switch (place.unit) {
    case TFailurePlace::Unit::Byte:
      return LineEndsWereConverted(input, place.number) ? std::string(kLineEndsHint)
                                                        : std::string();
    case TFailurePlace::Unit::Line:
      return TextHint(message, place.number, stopped, input);
    case TFailurePlace::Unit::None:
      break;
  }
  return {};
}

}  // namespace vormflip

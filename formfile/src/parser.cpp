#include "parser.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "bytescan.h"
#include "exactnumber.h"
#include "formfile/asciitext.h"
#include "formfile/errors.h"
#include "hexdigits.h"
#include "namechars.h"
#include "numbertext.h"
#include "unicodetext.h"
#include "workblocks.h"

namespace formfile {

namespace {

constexpr std::uint8_t kStopMark = 0;
constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';
constexpr std::uint8_t kLastBlank = ' ';

// What a token that begins with a byte is.
enum class TokenStart : std::uint8_t { Character, Name, Number, String, HexNumber, End };

constexpr std::array<TokenStart, 256> kTokenStarts = [] {
  std::array<TokenStart, 256> starts{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    TokenStart start = TokenStart::Character;
    if (IsLetter(byte)) start = TokenStart::Name;
    if (IsDigit(byte) || c == '-') start = TokenStart::Number;
    if (c == '\'' || c == '#') start = TokenStart::String;
    if (c == '$') start = TokenStart::HexNumber;
    if (c == kStopMark) start = TokenStart::End;
    starts[byte] = start;
  }
  return starts;
}();

// Advance takes the ASCII character tokens itself, by the class table.
static_assert([] {
  for (int c = ' ' + 1; c < 0x80; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if ((kTokenStarts[byte] == TokenStart::Character) !=
        tokenchars::Is(byte, tokenchars::kCharacter))
      return false;
  }
  return true;
}());

}  // namespace

TParser::TParser(TStream& input, bool later, bool utf8_text)
    : input_(input),
      buffer_(TakeWorkBlock(kBufferSize + kWordSlack)),
      later_(later),
      max_char_code_(later ? 0xFFFF : 0xFF),
      utf8_text_(later && utf8_text) {
  // A kept block holds the bytes of an earlier text; the scan begins on a
  // clean one, whose first byte is the stop mark.
  std::memset(buffer_.get(), 0, kBufferSize + kWordSlack);
  // The buffer starts empty: its first byte is a stop mark, so the first
  // PassBlanks goes straight to the first refill.
  try {
    if (later_ && !utf8_text_) {
      // Later versions save a text with a character outside ASCII as UTF-8
      // behind this mark.
      Refill();
      const std::uint8_t* const buffer = buffer_.get();
      if (scan_end_ >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) {
        scan_ = 3;
        utf8_text_ = true;
      }
    }
    Advance();
  } catch (...) {
    try {
      Release();
    } catch (...) {
      // The scanning failure is the one to report.
    }
    throw;
  }
}

TParser::~TParser() {
  try {
    Release();
  } catch (...) {
    // A stream that throws from Seek cannot be helped here; an error that may
    // be passing already is the one that matters.
  }
}

void TParser::Release() {
  if (!buffer_) return;
  buffer_.reset();
  // Everything from the token's first byte to the data end was read from the
  // input but not used up.
  const std::int64_t unread = static_cast<std::int64_t>(data_end_) - token_start_;
  input_.Seek(-unread, SeekOrigin::Current);
}

void TParser::SkipTo(std::int64_t offset, std::int32_t line) {
  std::uint8_t* const buffer = buffer_.get();
  // The input stands where the bytes read into the buffer end.
  if (input_.Seek(offset - (buffer_offset_ + static_cast<std::int64_t>(data_end_)),
                  SeekOrigin::Current) < 0)
    throw EReadError(std::string(messages::kStreamReadError));
  // An empty buffer, as at the start: the first Advance refills it.
  buffer_offset_ = offset;
  data_end_ = 0;
  scan_end_ = 0;
  scan_ = 0;
  token_start_ = 0;
  string_end_ = 0;
  held_ = 0;
  buffer[0] = kStopMark;
  line_ = line;
  Advance();
}

void TParser::Fail(std::string_view message, std::int32_t line) const {
  EParserError error(FormatMessage(messages::kOnLine, message, line));
  error.SetPlace(TFailurePlace::Line(line));
  throw error;
}

void TParser::Refill() {
  std::uint8_t* const buffer = buffer_.get();
  buffer[scan_end_] = held_;

  const std::size_t kept = data_end_ - scan_;
  std::memmove(buffer, buffer + scan_, kept);
  const auto shift = static_cast<std::ptrdiff_t>(scan_);
  buffer_offset_ += shift;
  token_start_ -= shift;
  string_end_ -= shift;
  data_end_ = kept;
  if (kept < kBufferSize) data_end_ += input_.Read(buffer + kept, kBufferSize - kept);
  scan_ = 0;
  scan_end_ = data_end_;

  if (data_end_ == kBufferSize) {
    // A full buffer is scanned only up to just after its last line feed, so
    // that no token straddles two refills. The last byte is not examined: the
    // stop mark must fit behind the line feed.
    std::size_t p = kBufferSize - 2;
    while (p >= 1 && buffer[p] != kLineFeed) --p;
    if (p == 0) {
      // Leave a consistent state (a stop mark at the front) behind the error.
      scan_end_ = 0;
      held_ = buffer[0];
      buffer[0] = kStopMark;
      Fail(messages::kLineTooLong);
    }
    scan_end_ = p + 1;
  }
  held_ = buffer[scan_end_];
  buffer[scan_end_] = kStopMark;
}

std::size_t TParser::SkipOtherBlanks(const std::uint8_t* buffer, std::size_t p,
                                     std::int32_t& line) {
  for (; static_cast<std::uint8_t>(buffer[p] - 1) < kLastBlank; ++p)
    if (buffer[p] == kLineFeed) line = NextLine(line);
  return p;
}

void TParser::PassBlanks() {
  const std::uint8_t* const buffer = buffer_.get();
  for (;;) {
    scan_ = SkipBlanks(buffer, scan_, line_);
    if (buffer[scan_] != kStopMark) return;
    Refill();
    // Zero again: the end of the input, or a zero byte inside the text.
    if (buffer[scan_] == kStopMark) return;
  }
}

TokenKind TParser::ScanToken(std::size_t p) {
  const std::uint8_t* const buffer = buffer_.get();
  if (buffer[p] <= kLastBlank) {
    scan_ = p;
    PassBlanks();
    p = scan_;
  }
  token_start_ = static_cast<std::ptrdiff_t>(p);
  switch (kTokenStarts[buffer[p]]) {
    case TokenStart::Name:
      scan_ = NameEnd(p + 1);  // with its characters outside ASCII in a later version's text
      kind_ = TokenKind::NameToken;
      break;
    case TokenStart::Character:
      if (buffer[p] >= 0x80 && later_) {
        if (const std::size_t length = Utf8SequenceAt(buffer + p); length != 0) {
          scan_ = NameEnd(p + length);
          kind_ = TokenKind::NameToken;
          break;
        }
      }
      TakeCharacter(p);
      break;
    case TokenStart::Number:
      ScanNumber(p);
      break;
    case TokenStart::String:
      scan_ = p;
      ScanString();
      kind_ = TokenKind::StringToken;
      break;
    case TokenStart::HexNumber:
      ++p;
      while (kHexDigitValues[buffer[p]] != kNotHexDigit) ++p;
      scan_ = p;
      kind_ = TokenKind::IntegerToken;
      short_decimal_ = false;
      break;
    case TokenStart::End:
      // The scan position stays on the zero byte, so every later Advance
      // yields EndOfInput again.
      scan_ = p;
      kind_ = TokenKind::EndOfInput;
      break;
  }
  return kind_;
}

std::size_t TParser::Utf8NameEnd(std::size_t p) const {
  const std::uint8_t* const buffer = buffer_.get();
  while (const std::size_t length = Utf8SequenceAt(buffer + p))
    p += length + NameRun(buffer + p + length);
  return p;
}

std::size_t TParser::NameStartAt(std::size_t p) const {
  const std::uint8_t* const buffer = buffer_.get();
  if (IsLetter(buffer[p])) return 1;
  return buffer[p] >= 0x80 && later_ ? Utf8SequenceAt(buffer + p) : 0;
}

void TParser::MovePlainStretch(std::size_t& out) {
  std::uint8_t* const buffer = buffer_.get();
  // The stop mark ends every stretch, and the buffer has room behind it.
  const std::size_t count = PlainStretch(buffer + scan_);
  std::memmove(buffer + out, buffer + scan_, count);
  out += count;
  scan_ += count;
}

unsigned TParser::ScanCharCode() {
  const std::uint8_t* const buffer = buffer_.get();
  ++scan_;
  // A code above the limit is refused rather than cut to its low bits. The
  // value stops growing past the limit, so long digit runs cannot overflow.
  unsigned code = 0;
  while (tokenchars::Is(buffer[scan_], tokenchars::kDigit)) {
    code = code * 10 + static_cast<unsigned>(buffer[scan_++] - '0');
    if (code > max_char_code_) Fail(messages::kCharCodeOutOfRange);
  }
  return code;
}

// Quoted runs and "#" codes written without anything between them form one
// token. The value never grows longer than its text, so it is written over
// the buffer from the token start on, unless a code above 255 makes it
// wide (ScanWideString).
void TParser::ScanString() {
  std::uint8_t* const buffer = buffer_.get();
  auto out = static_cast<std::size_t>(token_start_);
  string_wide_ = false;
  if (utf8_text_) {
    BeginWideString(out);
    ScanWideRest();
    return;
  }
  for (;;) {
    if (buffer[scan_] == '#') {
      const unsigned code = ScanCharCode();
      if (code > 0xFF) {
        BeginWideString(out);
        wide_text_.push_back(static_cast<char16_t>(code));
        ScanWideRest();
        return;
      }
      buffer[out++] = static_cast<std::uint8_t>(code);
    } else if (buffer[scan_] == '\'') {
      MoveQuotedRun(out);
    } else {
      break;
    }
  }
  string_end_ = static_cast<std::ptrdiff_t>(out);
}

inline void TParser::MoveQuotedRun(std::size_t& out) {
  std::uint8_t* const buffer = buffer_.get();
  ++scan_;
  for (;;) {
    MovePlainStretch(out);
    const std::uint8_t c = buffer[scan_];
    if (c == kStopMark || c == kLineFeed || c == kCarriageReturn) Fail(messages::kInvalidString);
    if (c == '\'') {
      // The byte after an apostrophe is at most the stop mark.
      if (buffer[scan_ + 1] != '\'') {
        ++scan_;
        return;
      }
      scan_ += 2;
      buffer[out++] = '\'';
      continue;
    }
    buffer[out++] = c;
    ++scan_;
  }
}

void TParser::BeginWideString(std::size_t out) {
  const std::uint8_t* const buffer = buffer_.get();
  string_end_ = static_cast<std::ptrdiff_t>(out);
  string_wide_ = true;
  wide_text_.assign(buffer + token_start_, buffer + out);
}

void TParser::ScanWideRest() {
  const std::uint8_t* const buffer = buffer_.get();
  for (;;) {
    if (buffer[scan_] == '#') {
      wide_text_.push_back(static_cast<char16_t>(ScanCharCode()));
    } else if (buffer[scan_] == '\'') {
      // The run's bytes, decoded in place where its text began.
      const std::size_t start = scan_;
      std::size_t end = start;
      MoveQuotedRun(end);
      const std::string_view run(reinterpret_cast<const char*>(buffer + start), end - start);
      if (!utf8_text_) {
        // Each byte a unit, into room made at once.
        const std::size_t have = wide_text_.size();
        wide_text_.resize(have + run.size());
        for (std::size_t k = 0; k < run.size(); ++k) wide_text_[have + k] = buffer[start + k];
      } else if (AppendUtf16FromUtf8(run, wide_text_) != kValidText) {
        Fail(messages::kInvalidUtf8);
      }
    } else {
      return;
    }
  }
}

std::string_view TParser::TokenText() const {
  const auto* const buffer = reinterpret_cast<const char*>(buffer_.get());
  switch (kind_) {
    case TokenKind::EndOfInput:
      return {};
    case TokenKind::StringToken:
    case TokenKind::NameToken:
    case TokenKind::IntegerToken:
    case TokenKind::FloatToken:
    case TokenKind::SuffixedNumberToken: {
      // Only after a failed refill has a token of these kinds left the buffer.
      if (token_start_ < 0) return {};
      const auto start = static_cast<std::size_t>(token_start_);
      const std::size_t end =
          kind_ == TokenKind::StringToken ? static_cast<std::size_t>(string_end_) : scan_;
      return std::string_view(buffer + start, end - start);
    }
  }
  // A character token is its own byte; the token may have left the buffer.
  static constexpr std::array<char, 256> kEveryByte = [] {
    std::array<char, 256> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    return bytes;
  }();
  return std::string_view(&kEveryByte[static_cast<std::uint8_t>(kind_)], 1);
}

std::string TParser::CurrentText() const { return std::string(CurrentTextView()); }

std::int32_t TParser::ParseCurrentInteger() const { return ParseInteger(TokenText()); }

// A short float's digits were taken while it was scanned. Within
// kMaxExactPowerOfTen places its value is a single rounding, which is what
// the exact reading gives as well.
Extended TParser::CurrentFloat(bool exact) const {
  const int places = short_float_scale_ < 0 ? -short_float_scale_ : short_float_scale_;
  if (kind_ == TokenKind::FloatToken && short_float_ && (!exact || places <= kMaxExactPowerOfTen)) {
    const Extended value = ScaledByPowerOfTen(short_float_digits_, short_float_scale_);
    return short_float_negative_ ? value.Negated() : value;
  }
  return exact ? ParseFloatExact(CurrentTextView()) : ParseFloat(CurrentTextView());
}

void TParser::FailExpecting(TokenKind kind) const {
  switch (kind) {
    case TokenKind::NameToken:
      Fail(messages::kIdentifierExpected);
    case TokenKind::StringToken:
      Fail(messages::kStringExpected);
    case TokenKind::IntegerToken:
    case TokenKind::FloatToken:
    case TokenKind::SuffixedNumberToken:
      Fail(messages::kNumberExpected);
    default: {
      const char expected = static_cast<char>(kind);
      Fail(FormatMessage(messages::kCharExpected, std::string_view(&expected, 1)));
    }
  }
}

void TParser::FailExpectingKeyword(std::string_view word) const {
  Fail(FormatMessage(messages::kSymbolExpected, word));
}

std::string_view TParser::TakeDottedName() {
  ExpectKind(TokenKind::NameToken);
  const std::uint8_t* const buffer = buffer_.get();
  while (buffer[scan_] == '.') {
    ++scan_;
    const std::size_t first = NameStartAt(scan_);
    if (first == 0) Fail(messages::kIdentifierExpected);
    scan_ = NameEnd(scan_ + first);
  }
  return CurrentTextView();
}

void TParser::ReadHexBlock(TStream& sink) {
  std::uint8_t chunk[kHexChunk];
  PassBlanks();
  while (buffer_[scan_] != '}') {
    // The stop mark ends the digits, and the buffer has room behind it.
    const std::size_t count = BytesFromPaddedHex(buffer_.get() + scan_, chunk, kHexChunk);
    if (count == 0) Fail(messages::kInvalidBinary);
    sink.WriteBuffer(chunk, count);
    scan_ += 2 * count;
    PassBlanks();
  }
  Advance();
}

std::size_t TParser::BytesFromHex(const std::uint8_t* text, std::uint8_t* output,
                                  std::size_t maximum) {
  return formfile::BytesFromHex(text, output, maximum);
}

}  // namespace formfile

#include "parser.h"

#include <cstring>

#include "asciitext.h"
#include "formfile/errors.h"
#include "hexdigits.h"
#include "namechars.h"
#include "numbertext.h"

namespace formfile {

namespace {

constexpr std::uint8_t kStopMark = 0;
constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';
constexpr std::uint8_t kLastBlank = ' ';

// What may follow the first character of a number and still belong to it;
// anything but digits among them makes the number a float token.
bool IsNumberTail(std::uint8_t c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

}  // namespace

TParser::TParser(TStream& input) : input_(input), buffer_(new std::uint8_t[kBufferSize]()) {
  // The buffer starts empty: its first byte is a stop mark, so the first
  // PassBlanks goes straight to the first refill.
  try {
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

void TParser::PassBlanks() {
  const std::uint8_t* const buffer = buffer_.get();
  for (;;) {
    const std::uint8_t c = buffer[scan_];
    if (c == kStopMark) {
      Refill();
      // Zero again: the end of the input, or a zero byte inside the text.
      if (buffer[scan_] == kStopMark) return;
      continue;
    }
    if (c > kLastBlank) return;
    // Wraps instead of overflowing on absurd inputs of 2^31 line feeds.
    if (c == kLineFeed) line_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(line_) + 1u);
    ++scan_;
  }
}

TokenKind TParser::Advance() {
  PassBlanks();
  const std::uint8_t* const buffer = buffer_.get();
  token_start_ = static_cast<std::ptrdiff_t>(scan_);
  const std::uint8_t c = buffer[scan_];
  if (c == '\'' || c == '#') {
    ScanString();
    kind_ = TokenKind::StringToken;
  } else if (c == '$') {
    ++scan_;
    while (kHexDigitValues[buffer[scan_]] != kNotHexDigit) ++scan_;
    kind_ = TokenKind::IntegerToken;
  } else if (c == '-' || IsDigit(c)) {
    ++scan_;
    while (IsDigit(buffer[scan_])) ++scan_;
    kind_ = TokenKind::IntegerToken;
    // Delimited by the character set alone: "5-3" and "1.2.3" are single
    // float tokens that ParseFloat rejects later.
    while (IsNumberTail(buffer[scan_])) {
      ++scan_;
      kind_ = TokenKind::FloatToken;
    }
  } else if (IsLetter(c)) {
    ++scan_;
    while (IsNameChar(buffer[scan_])) ++scan_;
    kind_ = TokenKind::NameToken;
  } else if (c == kStopMark) {
    // The scan position stays on the zero byte, so every later Advance
    // yields EndOfInput again.
    kind_ = TokenKind::EndOfInput;
  } else {
    ++scan_;
    kind_ = static_cast<TokenKind>(c);
  }
  return kind_;
}

// Quoted runs and "#" codes written without anything between them form one
// token. The value never grows longer than its text, so it is written over
// the buffer from the token start on.
void TParser::ScanString() {
  std::uint8_t* const buffer = buffer_.get();
  auto out = static_cast<std::size_t>(token_start_);
  for (;;) {
    if (buffer[scan_] == '#') {
      ++scan_;
      // A code that no byte holds is refused rather than cut to its low byte
      // (later versions write Unicode codes this way). The value stops
      // growing past the limit, so long digit runs cannot overflow.
      unsigned code = 0;
      while (IsDigit(buffer[scan_])) {
        code = code * 10 + static_cast<unsigned>(buffer[scan_++] - '0');
        if (code > 255) Fail(messages::kCharCodeOutOfRange);
      }
      buffer[out++] = static_cast<std::uint8_t>(code);
    } else if (buffer[scan_] == '\'') {
      ++scan_;
      for (;;) {
        const std::uint8_t c = buffer[scan_];
        if (c == kStopMark || c == kLineFeed || c == kCarriageReturn)
          Fail(messages::kInvalidString);
        if (c == '\'') {
          // The byte after an apostrophe is at most the stop mark.
          if (buffer[scan_ + 1] != '\'') {
            ++scan_;
            break;
          }
          scan_ += 2;
          buffer[out++] = '\'';
          continue;
        }
        buffer[out++] = c;
        ++scan_;
      }
    } else {
      break;
    }
  }
  string_end_ = static_cast<std::ptrdiff_t>(out);
}

std::string TParser::CurrentText() const {
  const auto* const buffer = reinterpret_cast<const char*>(buffer_.get());
  switch (kind_) {
    case TokenKind::EndOfInput:
      return std::string();
    case TokenKind::StringToken:
    case TokenKind::NameToken:
    case TokenKind::IntegerToken:
    case TokenKind::FloatToken: {
      // Only after a failed refill has a token of these kinds left the buffer.
      if (token_start_ < 0) return std::string();
      const auto start = static_cast<std::size_t>(token_start_);
      const std::size_t end =
          kind_ == TokenKind::StringToken ? static_cast<std::size_t>(string_end_) : scan_;
      return std::string(buffer + start, end - start);
    }
  }
  return std::string(1, static_cast<char>(kind_));
}

std::int32_t TParser::CurrentInteger() const { return ParseInteger(CurrentText()); }

Extended TParser::CurrentFloat() const { return ParseFloat(CurrentText()); }

bool TParser::IsKeyword(std::string_view word) const {
  if (kind_ != TokenKind::NameToken) return false;
  const auto start = static_cast<std::size_t>(token_start_);
  const std::string_view name(reinterpret_cast<const char*>(buffer_.get()) + start, scan_ - start);
  return SameText(name, word);
}

void TParser::ExpectKind(TokenKind kind) const {
  if (kind_ == kind) return;
  switch (kind) {
    case TokenKind::NameToken:
      Fail(messages::kIdentifierExpected);
    case TokenKind::StringToken:
      Fail(messages::kStringExpected);
    case TokenKind::IntegerToken:
    case TokenKind::FloatToken:
      Fail(messages::kNumberExpected);
    default: {
      const char expected = static_cast<char>(kind);
      Fail(FormatMessage(messages::kCharExpected, std::string_view(&expected, 1)));
    }
  }
}

void TParser::ExpectKeyword(std::string_view word) const {
  if (!IsKeyword(word)) Fail(FormatMessage(messages::kSymbolExpected, word));
}

std::string TParser::TakeDottedName() {
  ExpectKind(TokenKind::NameToken);
  const std::uint8_t* const buffer = buffer_.get();
  while (buffer[scan_] == '.') {
    ++scan_;
    if (!IsLetter(buffer[scan_])) Fail(messages::kIdentifierExpected);
    ++scan_;
    while (IsNameChar(buffer[scan_])) ++scan_;
  }
  return CurrentText();
}

void TParser::ReadHexBlock(TStream& sink) {
  std::uint8_t chunk[kHexChunk];
  PassBlanks();
  while (buffer_[scan_] != '}') {
    const std::size_t count = BytesFromHex(buffer_.get() + scan_, chunk, kHexChunk);
    if (count == 0) Fail(messages::kInvalidBinary);
    sink.WriteBuffer(chunk, count);
    scan_ += 2 * count;
    PassBlanks();
  }
  Advance();
}

std::size_t TParser::BytesFromHex(const std::uint8_t* text, std::uint8_t* output,
                                  std::size_t maximum) {
  std::size_t count = 0;
  while (count < maximum) {
    const std::uint8_t high = kHexDigitValues[text[0]];
    if (high == kNotHexDigit) break;
    const std::uint8_t low = kHexDigitValues[text[1]];
    if (low == kNotHexDigit) break;
    output[count++] = static_cast<std::uint8_t>(high << 4 | low);
    text += 2;
  }
  return count;
}

}  // namespace formfile

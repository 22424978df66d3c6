// TParser splits a text form into tokens. The text streams through one
// 4096-byte buffer as single bytes (no character encoding): blanks are skipped,
// line feeds counted, tokens classified and delimited, string tokens decoded in
// place, and every lexical or syntactic error raised as EParserError with the
// line number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "bytescan.h"
#include "extended.h"
#include "formfile/asciitext.h"
#include "formfile/stream.h"
#include "namechars.h"

namespace formfile {

namespace tokenchars {

// What may follow the first character of a number and still belong to it;
// anything but digits among them makes the number a float token.
constexpr bool IsNumberTail(std::uint8_t c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// The letters that may end a decimal number and give it a type, in either
// letter case: s (Single), c (Currency), d (Date), as later versions write.
constexpr bool IsNumberSuffix(std::uint8_t c) {
  return c == 's' || c == 'S' || c == 'c' || c == 'C' || c == 'd' || c == 'D';
}

// The ASCII characters that are tokens of their own: every byte above the
// blanks and below 128 that begins no name, number or string.
constexpr bool IsCharacterToken(std::uint8_t c) {
  return c > ' ' && c < 0x80 && !IsLetter(c) && !IsDigit(c) && c != '-' && c != '\'' && c != '#' &&
         c != '$';
}

// The same by table, for the loops over the digits and tails of numbers and
// for the character tokens.
enum CharClass : std::uint8_t { kDigit = 1, kNumberTail = 2, kNumberSuffix = 4, kCharacter = 8 };

inline constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    classes[byte] = static_cast<std::uint8_t>(
        (IsDigit(byte) ? kDigit : 0) | (IsNumberTail(byte) ? kNumberTail : 0) |
        (IsNumberSuffix(byte) ? kNumberSuffix : 0) | (IsCharacterToken(byte) ? kCharacter : 0));
  }
  return classes;
}();

constexpr bool Is(std::uint8_t c, CharClass what) { return (kCharClasses[c] & what) != 0; }

}  // namespace tokenchars

// The kind of a token. Besides the named kinds, every byte value from 33 to
// 255 is the kind of the one-byte character token it stands for ("=", "(",
// 0xE9, ...); bytes 1 to 32 are blanks, so they never collide with 1 to 5.
enum class TokenKind : std::uint8_t {
  EndOfInput = 0,
  NameToken = 1,
  StringToken = 2,
  IntegerToken = 3,
  FloatToken = 4,
  // A decimal number directly followed by s, c or d (either letter case)
  // and no other name character: "1.5s", "12.5c", "37622d". Its text holds
  // the letter.
  SuffixedNumberToken = 5,
};

// The kind of the character token made of the byte `c`.
constexpr TokenKind CharToken(char c) {
  return static_cast<TokenKind>(static_cast<unsigned char>(c));
}

class TParser {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // Hex data goes to the sink in chunks of at most this many bytes.
  static constexpr std::size_t kHexChunk = 256;

  // Allocates the buffer, starts at line 1 and scans the first token, so the
  // first buffer is read and an error in the first token surfaces here. The
  // input is not owned and must outlive the tokenizer. With `later`, the
  // text may have the shapes of later versions' texts: "#" codes up to 65535
  // (IsWideString; else a code above 255 fails with "Character code out of
  // range", and above 65535 it always does), names with characters outside
  // ASCII in UTF-8, and a UTF-8 byte-order mark at its start, which is
  // passed over and makes the bytes of its quoted runs UTF-8 as well.
  // With `utf8_text`, the bytes of quoted runs are UTF-8 from the start, as
  // in a stretch taken from the middle of a later version's text that began
  // with the mark.
  explicit TParser(TStream& input, bool later = false, bool utf8_text = false);
  // Releases when Release has not run; never throws.
  ~TParser();
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  // Scans the next token, which becomes the current one, and returns its kind.
  // At the end of the input (or at a zero byte) it keeps returning EndOfInput.
  TokenKind Advance() {
    const std::uint8_t* const buffer = buffer_.get();
    const std::size_t p = SkipBlanks(buffer, scan_, line_);
    // A name, as most tokens are, is taken here, at each caller's own place:
    // there the machine learns to foresee whether one comes, where a single
    // choice among every kind of token would often be foreseen wrong.
    if (IsLetter(buffer[p])) {
      token_start_ = static_cast<std::ptrdiff_t>(p);
      scan_ = NameEnd(p + 1);
      kind_ = TokenKind::NameToken;
      return kind_;
    }
    // So is a character of its own (",", ":", "]", ">", ...).
    if (tokenchars::Is(buffer[p], tokenchars::kCharacter)) return TakeCharacter(p);
    return ScanToken(p);
  }
  // Advance where a value begins, after "=": the kinds most values have
  // (a name, a quoted string, a decimal number) are told apart here by their
  // first byte, so that a caller that goes on to choose by the kind returned
  // makes that choice once, in the same place, instead of once more after a
  // choice among every kind of token.
  TokenKind AdvanceToValue() {
    const std::uint8_t* const buffer = buffer_.get();
    const std::size_t p = SkipBlanks(buffer, scan_, line_);
    const std::uint8_t first = buffer[p];
    if (IsLetter(first)) {
      token_start_ = static_cast<std::ptrdiff_t>(p);
      scan_ = NameEnd(p + 1);
      kind_ = TokenKind::NameToken;
      return TokenKind::NameToken;
    }
    if (first == '\'') {
      token_start_ = static_cast<std::ptrdiff_t>(p);
      scan_ = p;
      ScanString();
      kind_ = TokenKind::StringToken;
      return TokenKind::StringToken;
    }
    if (IsDigit(first) || first == '-') {
      token_start_ = static_cast<std::ptrdiff_t>(p);
      return ScanNumber(p);
    }
    if (tokenchars::Is(first, tokenchars::kCharacter)) return TakeCharacter(p);  // "[", "(", ...
    return ScanToken(p);
  }
  TokenKind CurrentKind() const { return kind_; }
  // Names, numbers: the characters as written (a dotted name whole after
  // TakeDottedName); strings: the decoded value (for a wide one, its bytes
  // before its first code above 255); character tokens: the byte;
  // EndOfInput: empty.
  std::string CurrentText() const;
  // The same as a view into the buffer, valid until the next Advance.
  std::string_view CurrentTextView() const {
    if (kind_ == TokenKind::NameToken && token_start_ >= 0) {
      const auto start = static_cast<std::size_t>(token_start_);
      return std::string_view(reinterpret_cast<const char*>(buffer_.get()) + start, scan_ - start);
    }
    return TokenText();
  }
  // Whether the current string token holds a "#" code above 255; its value
  // is then WideText, as UTF-16 units (bytes as the units 0 to 255), valid
  // until the next Advance.
  bool IsWideString() const { return kind_ == TokenKind::StringToken && string_wide_; }
  std::u16string_view WideText() const { return wide_text_; }
  // The first byte of the next token, as far as the buffer shows it without
  // a refill: a zero byte when it lies beyond.
  std::uint8_t PeekNextByte() const {
    std::int32_t line = line_;
    return buffer_[SkipBlanks(buffer_.get(), scan_, line)];
  }
  // For a name token that a "=" follows, after blanks if any, and before it
  // directly ".name" parts, if any ("Font.Style ="), all as far as the buffer
  // shows them: makes the "=" the current token, as Advance would over the
  // same tokens, and returns the whole dotted name, valid until the next
  // Advance. Empty, with nothing moved, for any other text after the name,
  // which the caller then takes token by token.
  std::string_view TakeNameBeforeEquals() {
    const std::uint8_t* const buffer = buffer_.get();
    std::size_t p = scan_;
    // The stop mark ends every name run, and the buffer has room behind it.
    while (buffer[p] == '.' && IsLetter(buffer[p + 1])) p += 2 + NameRun(buffer + p + 2);
    const std::size_t name_end = p;
    std::int32_t line = line_;
    p = SkipBlanks(buffer, p, line);
    if (buffer[p] != '=') return {};
    const auto name_start = static_cast<std::size_t>(token_start_);
    line_ = line;
    token_start_ = static_cast<std::ptrdiff_t>(p);
    scan_ = p + 1;
    kind_ = CharToken('=');
    return std::string_view(reinterpret_cast<const char*>(buffer) + name_start,
                            name_end - name_start);
  }
  // Whether the current token is a decimal integer of ten digits at most,
  // with or without a minus, that lies within 32 bits, as most integers are:
  // one whose value was taken while it was scanned. The others ("-" alone,
  // longer ones, those beyond 32 bits, "$" and hex digits) go to ParseInteger.
  bool IsShortDecimal() const { return kind_ == TokenKind::IntegerToken && short_decimal_; }
  // ParseInteger / ParseFloat of the whole current text; EConvertError when
  // it does not convert.
  std::int32_t CurrentInteger() const {
    return IsShortDecimal() ? static_cast<std::int32_t>(decimal_value_) : ParseCurrentInteger();
  }
  // With `exact`, ParseFloatExact of the current text instead.
  Extended CurrentFloat(bool exact = false) const;
  // True when the current token is a name equal to `word`, a keyword of
  // letters only, folding only the ASCII letters a to z.
  bool IsKeyword(std::string_view word) const {
    if (kind_ != TokenKind::NameToken) return false;
    const auto start = static_cast<std::size_t>(token_start_);
    return SameAsKeyword(
        std::string_view(reinterpret_cast<const char*>(buffer_.get()) + start, scan_ - start),
        word);
  }
  // Returns when the current token has the given kind; fails otherwise with
  // "Identifier expected", "String expected", "Number expected" or
  // "''c'' expected".
  void ExpectKind(TokenKind kind) const {
    if (kind_ != kind) FailExpecting(kind);
  }
  // Returns when IsKeyword(word); fails with "<word> expected" otherwise.
  void ExpectKeyword(std::string_view word) const {
    if (!IsKeyword(word)) FailExpectingKeyword(word);
  }
  // For a name token: extends it over directly following ".name" parts (no
  // blanks around the dots) and returns the whole text, valid until the next
  // Advance.
  std::string_view TakeDottedName();
  // While the current token is "{": writes the bytes of the hex pairs up to
  // the closing "}" to `sink` and makes the "}" current. Blanks and line breaks
  // may stand between pairs; anything else fails with "Invalid binary value".
  void ReadHexBlock(TStream& sink);
  // Raises EParserError "<message> on line <n>" with the current line number,
  // or with the given one for a token that is no longer the current one.
  [[noreturn]] void Fail(std::string_view message) const { Fail(message, line_); }
  [[noreturn]] void Fail(std::string_view message, std::int32_t line) const;
  // The line on which the current token begins, counted from 1.
  std::int32_t LineNumber() const { return line_; }
  // Where the current token begins, in bytes from where the tokenizer began
  // to read its input.
  std::int64_t TokenOffset() const { return buffer_offset_ + token_start_; }
  // Whether the text's quoted runs are UTF-8 (it began with the mark).
  bool Utf8Text() const { return utf8_text_; }
  // Goes on at `offset` (counted as TokenOffset counts, after the current
  // token), a line start, as line `line`: the bytes before it are passed
  // over unscanned, the input moved there, and the token there scanned.
  void SkipTo(std::int64_t offset, std::int32_t line);
  // Moves the input back to the first byte of the current token and frees
  // the buffer. Runs once; after a failure it is the only thing left to do.
  void Release();

  // Converts pairs of hex digits at `text` into `output`, stopping at the
  // first pair that is not two hex digits or after `maximum` bytes; returns
  // the count. `text` must hold a byte that is not a hex digit before its end.
  static std::size_t BytesFromHex(const std::uint8_t* text, std::uint8_t* output,
                                  std::size_t maximum);

 private:
  // Bytes a word-wide read may reach behind the stop mark.
  static constexpr std::size_t kWordSlack = 16;

  // The one way blanks are passed: from `p` over every byte from 1 to 32 as
  // far as the buffer shows them, counting the line feeds in `line`; returns
  // where the next token begins, or the stop mark (a zero byte), where a
  // refill may be due (PassBlanks). The blanks between most tokens, one space
  // or a line break and the next line's indentation, are taken first without
  // a loop; a byte that is no blank then ends it at one look.
  static std::size_t SkipBlanks(const std::uint8_t* buffer, std::size_t p, std::int32_t& line) {
    if (buffer[p] == ' ') {
      ++p;
    } else if (buffer[p] == '\r' && buffer[p + 1] == '\n') {
      line = NextLine(line);
      p += 2;
      p += SpaceRun(buffer + p);  // the stop mark ends it at the latest
    }
    // Bytes 1 to 32: any other blank, seldom seen.
    if (static_cast<std::uint8_t>(buffer[p] - 1) < ' ') p = SkipOtherBlanks(buffer, p, line);
    return p;
  }
  // The rest of SkipBlanks, out of the way of the usual case.
  static std::size_t SkipOtherBlanks(const std::uint8_t* buffer, std::size_t p, std::int32_t& line);
  // Where a name that goes on at `p` ends: after its name characters and,
  // in a later version's text, its characters outside ASCII.
  std::size_t NameEnd(std::size_t p) const {
    const std::uint8_t* const buffer = buffer_.get();
    p += NameRun(buffer + p);  // the stop mark ends it at the latest
    if (buffer[p] >= 0x80 && later_) p = Utf8NameEnd(p);
    return p;
  }
  // The rest of NameEnd from a byte above 127 on.
  std::size_t Utf8NameEnd(std::size_t p) const;
  // The length of the character at `p` if a name may start with it (a
  // letter, or in a later version's text a character outside ASCII), else 0.
  std::size_t NameStartAt(std::size_t p) const;

  // Wraps instead of overflowing on absurd inputs of 2^31 line feeds.
  static std::int32_t NextLine(std::int32_t line) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(line) + 1u);
  }

  std::string_view TokenText() const;        // CurrentTextView for any kind
  std::int32_t ParseCurrentInteger() const;  // CurrentInteger for tokens not short
  // A float token whose digits make an integer below 2^64 and whose exponent
  // has four digits at most, scaled by no more than kMaxScaledPlaces: its
  // value is ScaledByPowerOfTen of the digits, as ParseFloat's quick way
  // takes it, so the digits go on into the value the scan of its whole part
  // began (`value`, at `p`: the first character after the whole part) and
  // the text need not be read a second time. Passes what it reads; the rest
  // of the token is left to ScanNumber.
  void TakeShortFloat(std::size_t& p, std::uint64_t value, bool negative) {
    const std::uint8_t* const buffer = buffer_.get();
    constexpr std::size_t kMaxDigits = 19;
    auto digit = [&] { return static_cast<unsigned>(buffer[p] - '0'); };
    std::size_t digits = p - static_cast<std::size_t>(token_start_) - (negative ? 1 : 0);
    int scale = 0;
    if (buffer[p] == '.') {
      const std::size_t first = ++p;
      for (; digit() < 10; ++p) value = value * 10u + digit();
      digits += p - first;
      scale = -static_cast<int>(p - first);
    }
    if ((buffer[p] | 0x20) == 'e') {
      ++p;
      const bool exponent_negative = buffer[p] == '-';
      if (buffer[p] == '-' || buffer[p] == '+') ++p;
      const std::size_t first = p;
      int exponent = 0;
      for (; digit() < 10 && p - first < 5; ++p)
        exponent = exponent * 10 + static_cast<int>(digit());
      if (p == first || p - first > 4) return;
      scale += exponent_negative ? -exponent : exponent;
    }
    if (tokenchars::Is(buffer[p], tokenchars::kNumberTail) || digits == 0 || digits > kMaxDigits ||
        scale < -kMaxScaledPlaces || scale > kMaxScaledPlaces)
      return;
    short_float_ = true;
    short_float_negative_ = negative;
    short_float_digits_ = value;
    short_float_scale_ = scale;
  }
  [[noreturn]] void FailExpecting(TokenKind kind) const;
  [[noreturn]] void FailExpectingKeyword(std::string_view word) const;
  // Advance from `p` on, for any token: the blanks that Advance leaves to it
  // first.
  TokenKind ScanToken(std::size_t p);
  // The token of the character at `p` that is a token of its own (an ASCII
  // one such as "[" or "=", or a byte above 127 that begins no name).
  TokenKind TakeCharacter(std::size_t p) {
    token_start_ = static_cast<std::ptrdiff_t>(p);
    scan_ = p + 1;
    kind_ = static_cast<TokenKind>(buffer_[p]);
    return kind_;
  }
  // The rest of ScanToken for a number that begins at `p`, the token's start:
  // an integer token, a float token when other characters of numbers follow
  // its digits, and a suffixed number token when a suffix ends it.
  TokenKind ScanNumber(std::size_t p) {
    const std::uint8_t* const buffer = buffer_.get();
    // The value of the digits is taken as they are passed over; a token of
    // "-" or ten digits at most cannot overflow it (see CurrentInteger).
    std::uint64_t value = 0;
    ++p;
    if (buffer[p - 1] != '-') value = buffer[p - 1] - '0';
    while (tokenchars::Is(buffer[p], tokenchars::kDigit)) {
      value = value * 10u + static_cast<std::uint64_t>(buffer[p] - '0');
      ++p;
    }
    const bool negative = buffer[token_start_] == '-';
    // Delimited by the character set alone: "5-3" and "1.2.3" are single
    // float tokens that ParseFloat rejects later.
    const bool is_float = tokenchars::Is(buffer[p], tokenchars::kNumberTail);
    if (is_float) {
      short_float_ = false;
      TakeShortFloat(p, value, negative);
    } else {
      // Negated without overflow: the value of a long token is not used.
      decimal_value_ = static_cast<std::int64_t>(negative ? 0u - value : value);
      const std::size_t digits = p - static_cast<std::size_t>(token_start_) - (negative ? 1 : 0);
      short_decimal_ = digits >= 1 && digits <= 10 &&
                       decimal_value_ >= std::numeric_limits<std::int32_t>::min() &&
                       decimal_value_ <= std::numeric_limits<std::int32_t>::max();
    }
    while (tokenchars::Is(buffer[p], tokenchars::kNumberTail)) ++p;
    kind_ = is_float ? TokenKind::FloatToken : TokenKind::IntegerToken;
    // A suffix only where no name goes on ("5dx" stays 5 and dx), and not
    // after a minus alone.
    if (tokenchars::Is(buffer[p], tokenchars::kNumberSuffix) && !kNameChars[buffer[p + 1]] &&
        p - static_cast<std::size_t>(token_start_) > (negative ? 1u : 0u)) {
      ++p;
      kind_ = TokenKind::SuffixedNumberToken;
    }
    scan_ = p;
    return kind_;
  }
  void PassBlanks();
  void Refill();
  void ScanString();
  // Makes the string token wide: its value so far, the bytes from the token
  // start up to `out`, becomes units.
  void BeginWideString(std::size_t out);
  // The rest of a wide string token, as units: codes as they are, the bytes
  // of quoted runs as the units 0 to 255, or decoded from UTF-8 in a text
  // that says it is UTF-8.
  void ScanWideRest();
  // Reads the digits of a "#" code at the scan position; fails on a code
  // above the limit.
  unsigned ScanCharCode();
  // Inside a quoted run: moves the bytes up to the next zero, CR, LF or
  // apostrophe down to `out`, where the decoded value is written.
  void MovePlainStretch(std::size_t& out);
  // The quoted run at the scan position (its opening apostrophe), decoded
  // down to `out` (a doubled apostrophe as one); fails on a run that a line
  // end or the end of the input cuts off.
  void MoveQuotedRun(std::size_t& out);

  TStream& input_;
  TWorkBlock buffer_;               // from this thread's keep (workblocks.h)
  std::int64_t buffer_offset_ = 0;  // where the buffer's first byte lies in the text
  std::size_t data_end_ = 0;        // end of the bytes read into the buffer
  std::size_t scan_end_ = 0;        // where the stop mark (a zero byte) stands
  std::uint8_t held_ = 0;           // the byte that the stop mark hides
  std::size_t scan_ = 0;            // next byte to examine
  // Where the current token begins. Signed: a refill moves the unread bytes
  // to the front, and a token that lay before them (the "{" of a hex block)
  // then begins before the buffer; Release still finds it in the input.
  std::ptrdiff_t token_start_ = 0;
  std::ptrdiff_t string_end_ = 0;  // end of a string token's decoded value
  std::int32_t line_ = 1;
  std::int64_t decimal_value_ = 0;  // of a decimal integer token, if short
  bool short_decimal_ = false;      // whether it is (IsShortDecimal)
  // Whether the last number token was a short float (TakeShortFloat), and
  // its value: -1^negative * digits * 10^scale.
  bool short_float_ = false;
  bool short_float_negative_ = false;
  std::uint64_t short_float_digits_ = 0;
  int short_float_scale_ = 0;
  TokenKind kind_ = TokenKind::EndOfInput;
  bool later_;                // a later version's text may come
  unsigned max_char_code_;    // 255, or 65535 in a later version's text
  bool utf8_text_;            // the text began with a UTF-8 byte-order mark
  bool string_wide_ = false;  // the current string token has WideText
  std::u16string wide_text_;  // its value, when it has
};

}  // namespace formfile

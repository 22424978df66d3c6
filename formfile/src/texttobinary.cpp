#include "formfile/texttobinary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "exactnumber.h"
#include "formfile/asciitext.h"
#include "formfile/errors.h"
#include "nesting.h"
#include "numbertext.h"
#include "parser.h"
#include "resourceheader.h"
#include "segmentrelay.h"
#include "textname.h"
#include "textsegments.h"
#include "unicodetext.h"
#include "valuetag.h"
#include "writer.h"

namespace formfile {

namespace {

// A name token's text kept after the tokenizer has moved on. A token never
// outgrows the tokenizer's buffer, so neither does the room here; a short
// name, as most are, is copied inline.
class TKeptName {
 public:
  void Assign(std::string_view name) {
    size_ = std::min(name.size(), bytes_.size());
    const auto* const from = reinterpret_cast<const std::uint8_t*>(name.data());
    if (size_ <= TByteSink::kSmallPiece) {
      TByteSink::CopySmallPiece(bytes_.data(), from, size_);
    } else {
      std::memcpy(bytes_.data(), from, size_);
    }
  }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), size_}; }

 private:
  std::size_t size_ = 0;
  std::array<std::uint8_t, TParser::kBufferSize> bytes_;
};

// Where the loop over the objects stands: how many objects are open, and
// whether the innermost one is still in its properties.
struct TObjectsAt {
  int open = 0;
  bool in_properties = false;
};

// One method per grammar rule. Each rule starts at the current token and
// leaves the first token after what it read as the current one. What is
// written for a value that more than one tag can hold follows the encoding
// (see valuetag.h).
class TextConverter {
 public:
  TextConverter(TParser& parser, TWriter& writer, const TConvertOptions& options)
      : parser_(parser),
        writer_(writer),
        encoding_(options.encoding),
        exact_numbers_(options.exact_numbers) {}

  // OBJECT or INHERITED, header, properties, child objects, END; then one
  // more token is scanned. With a relay, segments of objects that another
  // thread converted are taken from it where they fit.
  void ConvertObject(TSegmentRelay* relay = nullptr);
  // A segment of a text on its own, from its first token, which stands
  // between two objects with `open` objects open, up to the end of its
  // input, which must stand between two objects as well; returns the count
  // of objects open there (0: the root ended in it).
  int ConvertSegment(int open);

 private:
  // The objects, as one loop over headers, properties and ends, with the
  // open objects counted in `at` instead of held on the call stack, so that
  // it can begin and end between any two objects. Returns when the root
  // ends, or in a segment at the end of the input.
  void ConvertObjects(TObjectsAt& at);
  // OBJECT, INHERITED or INLINE and the header after it.
  void OpenObject(TObjectsAt& at);
  // At or past the first object of the relay's next segment: the segment's
  // bytes in place of its text, where they fit.
  void TakeSegment(TObjectsAt& at);

  // One more level of objects, lists, collections and collection items for
  // as long as the guard lives; a level beyond kMaxNestingDepth fails on the
  // current line, so that no text can drive the recursion into the stack's
  // limit.
  NestingGuard Level() {
    return NestingGuard(depth_, [this] { parser_.Fail(messages::kNestingTooDeep); });
  }

  bool AtCharacter(char c) const { return parser_.CurrentKind() == CharToken(c); }
  // Whether the current token is END, OBJECT, INHERITED or INLINE, which end
  // the properties of an object.
  bool AtPropertyListEnd() const {
    return parser_.CurrentKind() == TokenKind::NameToken &&
           EndsPropertyList(parser_.CurrentTextView(), NameRole::ObjectProperty);
  }

  void ConvertHeader(std::uint8_t flags);
  std::optional<std::int32_t> ConvertPosition();
  void ConvertProperty();
  void ConvertValue();
  // ConvertValue for a current token of the given kind; `of_property` when
  // the value is a property's own (not an item of a list).
  void ConvertValueOf(TokenKind kind, bool of_property);
  void ConvertInteger();
  Extended CurrentFloat() const;
  void ConvertSuffixedNumber();
  void ConvertString();
  // One string value, of bytes or (with a code above 255 in it) of UTF-16
  // units, by the encoding; `line` is where it began.
  void EmitStringValue(std::string_view bytes, std::int32_t line);
  void EmitWideValue(std::u16string_view units, std::int32_t line);
  void ConvertList();
  void ConvertSet();
  void ConvertCollection();
  void ConvertItem();

  TParser& parser_;
  TWriter& writer_;
  Encoding encoding_;
  bool exact_numbers_;  // decimal numbers rounded once to the nearest Extended
  int depth_ = 0;
  TSegmentRelay* relay_ = nullptr;
  bool in_segment_ = false;    // converting a segment on its own
  std::string property_name_;  // of the property being converted
  TKeptName first_name_;       // of the object header being converted
  TKeptName second_name_;      // its class name, when the first is the object's
  std::string string_value_;   // of the string value being converted
  std::u16string wide_value_;  // of the string value, when it is wide
  std::string utf8_value_;     // of the string value, as a UTF8String
};

void TextConverter::ConvertObject(TSegmentRelay* relay) {
  relay_ = relay;
  TObjectsAt at;
  ConvertObjects(at);
}

int TextConverter::ConvertSegment(int open) {
  in_segment_ = true;
  depth_ = open;
  TObjectsAt at{open, false};
  ConvertObjects(at);
  return at.open;
}

void TextConverter::ConvertObjects(TObjectsAt& at) {
  for (;;) {
    if (at.in_properties) {
      // All properties come before the first child: a name that is a
      // keyword ends the property list.
      while (!AtPropertyListEnd()) ConvertProperty();
      writer_.EmitEndMarker();
      at.in_properties = false;
    }
    // Between two objects.
    if (in_segment_ && parser_.CurrentKind() == TokenKind::EndOfInput) return;
    if (relay_ != nullptr && parser_.TokenOffset() >= relay_->NextStart()) {
      TakeSegment(at);
      continue;
    }
    if (at.open > 0 && parser_.IsKeyword(kEndKeyword)) {
      writer_.EmitEndMarker();
      parser_.Advance();
      --depth_;
      if (--at.open == 0) return;
      continue;
    }
    OpenObject(at);
  }
}

void TextConverter::TakeSegment(TObjectsAt& at) {
  const std::optional<TSegmentRelay::TTaken> taken = relay_->Take(parser_.TokenOffset(), at.open);
  if (!taken) return;
  writer_.EmitMadeBytes(taken->bytes.data(), taken->bytes.size());
  at.open = taken->open;
  depth_ = taken->open;
  parser_.SkipTo(taken->end, parser_.LineNumber() + taken->lines);
}

void TextConverter::OpenObject(TObjectsAt& at) {
  std::uint8_t flags = 0;
  if (parser_.IsKeyword(kInheritedKeyword)) {
    flags = InheritedFlag;
  } else if (parser_.IsKeyword(kInlineKeyword)) {
    flags = InlineFlag;
  } else {
    parser_.ExpectKeyword(kObjectKeyword);
  }
  // One level more, as Level() counts it, for as long as the object is open.
  if (depth_ >= kMaxNestingDepth) parser_.Fail(messages::kNestingTooDeep);
  ++depth_;
  parser_.Advance();
  ConvertHeader(flags);
  ++at.open;
  at.in_properties = true;
}

// "name", or "object name: class name", then an optional position.
void TextConverter::ConvertHeader(std::uint8_t flags) {
  parser_.ExpectKind(TokenKind::NameToken);
  // Kept while the tokens after them are taken, in room of the converter's
  // own: no allocation for each header.
  first_name_.Assign(parser_.CurrentTextView());
  std::string_view class_name = first_name_.View();
  std::string_view object_name;
  std::int32_t class_line = parser_.LineNumber();
  if (parser_.Advance() == CharToken(':')) {
    parser_.Advance();
    parser_.ExpectKind(TokenKind::NameToken);
    second_name_.Assign(parser_.CurrentTextView());
    object_name = class_name;
    class_name = second_name_.View();
    class_line = parser_.LineNumber();
    parser_.Advance();
  }
  // A length byte of 240 or more would be read back as an object prefix; a
  // stream holding it would be damaged from there on.
  if (class_name.size() >= kPrefixMark)
    parser_.Fail(messages::kClassNameTooLongForStream, class_line);
  const std::optional<std::int32_t> position = ConvertPosition();
  // The classic encoding reads a position of 0 or less and drops it; the
  // later ones keep every position as written, as later versions write [0].
  if (position && (*position > 0 || encoding_ != Encoding::Classic)) flags |= PositionFlag;
  writer_.EmitObjectPrefix(flags, position.value_or(0));
  writer_.EmitName(class_name);
  writer_.EmitName(object_name);
}

// "[n]" after an object header or the keyword item; none when there is none.
std::optional<std::int32_t> TextConverter::ConvertPosition() {
  if (!AtCharacter('[')) return std::nullopt;
  parser_.Advance();
  parser_.ExpectKind(TokenKind::IntegerToken);
  const std::int32_t position = parser_.CurrentInteger();
  parser_.Advance();
  parser_.ExpectKind(CharToken(']'));
  parser_.Advance();
  return position;
}

// A dotted name (blanks allowed around the dots), "=", a value.
void TextConverter::ConvertProperty() {
  parser_.ExpectKind(TokenKind::NameToken);
  // Most names, dotted ones too, stand whole before their "=" in the
  // tokenizer's buffer: they go out from where they stand there.
  if (const std::string_view whole = parser_.TakeNameBeforeEquals(); !whole.empty()) {
    writer_.EmitName(whole);
  } else {
    // Token by token, in a string kept from property to property: no
    // allocation for each.
    property_name_.assign(parser_.CurrentTextView());
    parser_.Advance();
    while (AtCharacter('.')) {
      parser_.Advance();
      parser_.ExpectKind(TokenKind::NameToken);
      property_name_ += '.';
      property_name_ += parser_.CurrentTextView();
      parser_.Advance();
    }
    writer_.EmitName(property_name_);
  }
  parser_.ExpectKind(CharToken('='));
  // The value's first token is told by its first byte, and the choice among
  // the values made on the kind that comes out of that, in one place.
  ConvertValueOf(parser_.AdvanceToValue(), true);
}

void TextConverter::ConvertValue() { ConvertValueOf(parser_.CurrentKind(), false); }

inline void TextConverter::ConvertValueOf(TokenKind kind, bool of_property) {
  switch (kind) {
    case TokenKind::StringToken:
      ConvertString();
      return;  // the token after the sequence is current already
    case TokenKind::NameToken: {
      const std::string_view name = parser_.TakeDottedName();
      // Null is a value of its own only as a property's: in a list its tag
      // would end the list.
      if (of_property && Writes(encoding_, ValueTag::Null) && SameText(name, kNullWord)) {
        writer_.EmitTag(ValueTag::Null);
      } else {
        writer_.EmitIdentifier(name);
      }
      break;
    }
    case TokenKind::IntegerToken:
      ConvertInteger();
      break;
    case TokenKind::FloatToken:
      writer_.EmitFloat(CurrentFloat());
      break;
    case TokenKind::SuffixedNumberToken:
      ConvertSuffixedNumber();
      break;
    default:
      if (AtCharacter('(')) {
        ConvertList();
      } else if (AtCharacter('[')) {
        ConvertSet();
      } else if (AtCharacter('<')) {
        ConvertCollection();
      } else if (AtCharacter('{')) {
        writer_.EmitBinary([this](TStream& bytes) { parser_.ReadHexBlock(bytes); });
      } else {
        parser_.Fail(messages::kInvalidPropertyValue);
      }
  }
  // Over the last token of the value: the name, the number or the closing
  // ")", "]", ">" or "}".
  parser_.Advance();
}

// An integer within 32 bits in the smallest integer value; a decimal one
// beyond them as an Int64 where the encoding writes those and it fits, else
// as the Extended value of that number, because whole floats are written as
// digits alone ("24439645447816").
void TextConverter::ConvertInteger() {
  if (!parser_.IsShortDecimal() && IsDecimalBeyond32Bits(parser_.CurrentTextView())) {
    std::int64_t value = 0;
    if (Writes(encoding_, ValueTag::Int64) && ParseDecimalInt64(parser_.CurrentTextView(), value)) {
      writer_.EmitInt64(ValueTag::Int64, value);
    } else {
      writer_.EmitFloat(CurrentFloat());
    }
  } else {
    writer_.EmitInteger(parser_.CurrentInteger());
  }
}

// The current number token as an Extended: read as the classic reading
// does, or with exact numbers rounded once to the nearest value.
Extended TextConverter::CurrentFloat() const { return parser_.CurrentFloat(exact_numbers_); }

// "1.5s", "12.5c", "37622d": a Single, Currency or Date value, each read
// correctly rounded to its type (a Currency exactly); where the encoding
// has no such tag, the Extended of that value (of a Currency, the nearest).
void TextConverter::ConvertSuffixedNumber() {
  // Valid until the next Advance, which comes after the value.
  const std::string_view token = parser_.CurrentTextView();
  const std::string_view number = token.substr(0, token.size() - 1);
  try {
    switch (token.back() | 0x20) {  // the suffix in small letters
      case 's': {
        const float value = ParseSingle(number);
        if (Writes(encoding_, ValueTag::Single)) {
          writer_.EmitSingle(value);
        } else {
          writer_.EmitFloat(Extended::FromDouble(value));
        }
        break;
      }
      case 'd': {
        const double value = ParseDouble(number);
        if (Writes(encoding_, ValueTag::Date)) {
          writer_.EmitDouble(ValueTag::Date, value);
        } else {
          writer_.EmitFloat(Extended::FromDouble(value));
        }
        break;
      }
      default: {  // 'c'
        const std::int64_t value = ParseCurrency(number);
        if (Writes(encoding_, ValueTag::Currency)) {
          writer_.EmitInt64(ValueTag::Currency, value);
        } else {
          writer_.EmitFloat(ParseFloatExact(number));
        }
        break;
      }
    }
  } catch (const EConvertError&) {
    // The message shows the number as written, suffix and all.
    throw EConvertError(FormatMessage(messages::kInvalidFloat, token));
  }
}

// String tokens joined by "+", written as one value.
void TextConverter::ConvertString() {
  const std::int32_t line = parser_.LineNumber();
  const std::uint8_t next = parser_.PeekNextByte();
  if (next != 0 && next != '+' && !parser_.IsWideString()) {
    // One string token, as most values are, and the next token begins in the
    // buffer: taking it leaves the value where it stands, to go out from there.
    const std::string_view value = parser_.CurrentTextView();
    parser_.Advance();
    EmitStringValue(value, line);
    return;
  }
  // The pieces as bytes until one is wide, then all as units.
  bool wide = false;
  string_value_.clear();
  wide_value_.clear();
  for (bool first = true;; first = false) {
    if (!first) {
      parser_.Advance();
      parser_.ExpectKind(TokenKind::StringToken);
    }
    if (parser_.IsWideString() && !wide) {
      wide = true;
      wide_value_.assign(string_value_.begin(), string_value_.end());
      for (char16_t& unit : wide_value_) unit &= 0xFF;  // bytes, not signed chars
    }
    if (parser_.IsWideString()) {
      wide_value_ += parser_.WideText();
    } else if (wide) {
      for (const char c : parser_.CurrentTextView()) wide_value_ += static_cast<unsigned char>(c);
    } else {
      string_value_ += parser_.CurrentTextView();
    }
    if (parser_.Advance() != CharToken('+')) break;
  }
  if (wide) {
    EmitWideValue(wide_value_, line);
  } else {
    EmitStringValue(string_value_, line);
  }
}

// A ShortString up to 255 bytes, a LongString beyond; in the UTF-8
// encoding a string with a byte above 127 is a UTF8String, its bytes taken
// as the characters U+0080 to U+00FF (the text carries no code page).
void TextConverter::EmitStringValue(std::string_view bytes, std::int32_t line) {
  if (Writes(encoding_, ValueTag::Utf8String) &&
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; })) {
    wide_value_.assign(bytes.begin(), bytes.end());
    for (char16_t& unit : wide_value_) unit &= 0xFF;
    EmitWideValue(wide_value_, line);
    return;
  }
  writer_.EmitString(bytes);
}

// A string of UTF-16 units (it had a code above 255, or came from a UTF-8
// text): in the UTF-8 encoding a UTF8String where a character is above 127
// (a surrogate pair as the one character it stands for; half of one fails);
// else a WString where a unit is above 255, which keeps every unit; else the
// bytes of the units. The classic encoding never has a unit above 255 here:
// its tokenizer refuses such codes.
void TextConverter::EmitWideValue(std::u16string_view units, std::int32_t line) {
  const char16_t widest = units.empty() ? 0 : *std::max_element(units.begin(), units.end());
  if (widest > 0x7F && Writes(encoding_, ValueTag::Utf8String)) {
    utf8_value_.clear();
    if (AppendUtf8FromUtf16(units, utf8_value_) != kValidText)
      parser_.Fail(messages::kUnpairedSurrogate, line);
    writer_.EmitUtf8String(utf8_value_);
  } else if (widest > 0xFF) {
    writer_.EmitWideString(units);
  } else {
    utf8_value_.assign(units.begin(), units.end());  // each unit a byte
    writer_.EmitString(utf8_value_);
  }
}

// "(" values separated by blanks ")". Leaves the ")" current.
void TextConverter::ConvertList() {
  const NestingGuard level = Level();
  parser_.Advance();
  writer_.EmitListStart();
  while (!AtCharacter(')')) ConvertValue();
  writer_.EmitEndMarker();
}

// "[" names separated by "," "]", possibly none. Leaves the "]" current.
void TextConverter::ConvertSet() {
  parser_.Advance();
  writer_.EmitTag(ValueTag::Set);
  if (!AtCharacter(']')) {
    for (;;) {
      parser_.ExpectKind(TokenKind::NameToken);
      writer_.EmitName(parser_.CurrentTextView());
      if (parser_.Advance() == CharToken(']')) break;
      parser_.ExpectKind(CharToken(','));
      parser_.Advance();
    }
  }
  writer_.EmitName("");
}

// "<" items ">". Leaves the ">" current.
void TextConverter::ConvertCollection() {
  const NestingGuard level = Level();
  parser_.Advance();
  writer_.EmitTag(ValueTag::Collection);
  while (!AtCharacter('>')) ConvertItem();
  writer_.EmitEndMarker();
}

// item, an optional index, properties, end. Only "end" ends the properties
// here, so a property named object or inherited is taken as one.
void TextConverter::ConvertItem() {
  parser_.ExpectKeyword(kItemKeyword);
  const NestingGuard level = Level();
  parser_.Advance();
  // Unlike an object's position, an index of 0 (or below) is kept; the
  // classic encoding drops -1, the later ones keep it too.
  const std::optional<std::int32_t> index = ConvertPosition();
  if (index && (*index != -1 || encoding_ != Encoding::Classic)) writer_.EmitInteger(*index);
  writer_.EmitListStart();
  while (!parser_.IsKeyword(kItemEndKeyword)) ConvertProperty();
  writer_.EmitEndMarker();
  parser_.Advance();
}

}  // namespace

namespace {

// The conversion of the text that `parser` reads, with a relay when one
// is given.
void ConvertText(TParser& parser, TStream& output, const TConvertOptions& options,
                 TSegmentRelay* relay) {
  // The writer goes before the tokenizer: its bytes reach the output also
  // when a failure passes.
  TWriter writer(output);
  try {
    writer.EmitSignature();
    TextConverter(parser, writer, options).ConvertObject(relay);
  } catch (Exception& error) {
    // Number errors and the like are placed on the line of the token; a
    // write that failed is the output's failure, at no place of the input.
    if (!error.Place().Known() && dynamic_cast<const EWriteError*>(&error) == nullptr)
      error.SetPlace(TFailurePlace::Line(parser.LineNumber()));
    throw;
  }
  // Explicitly on success, so that a failing flush is reported; the
  // destructor swallows it while another failure passes.
  writer.Release();
}

// One segment on its own, on either thread (see TSegmentRelay).
TSegmentDone ConvertAlone(const TSegment& segment, TMemoryStream& output,
                          const TConvertOptions& options, bool utf8_text) noexcept {
  TSegmentDone done;
  try {
    // A zero byte ends a text: the segment would end there.
    if (segment.Bytes().find('\0') != std::string_view::npos) return done;
    TSegmentInput input(segment.Bytes());
    TParser parser(input, options.encoding != Encoding::Classic, utf8_text);
    TWriter writer(output);
    done.open = TextConverter(parser, writer, options).ConvertSegment(segment.open);
    writer.Release();
    done.lines = parser.LineNumber() - 1;
    done.ok = done.open > 0;
  } catch (...) {
    // Converted again by the thread that meets it, which reports what fails.
    done.ok = false;
  }
  return done;
}

}  // namespace

std::size_t TextToBinaryInSegments(TStream& input, TStream& output, const TConvertOptions& options,
                                   std::size_t segment_bytes, bool wait_always) {
  TTextSegments segments(input, segment_bytes);
  std::size_t taken = 0;
  try {
    // The tokenizer releases the segments (moves them back to its last
    // token) before they release the input; the relay ends its thread first.
    TParser parser(segments, options.encoding != Encoding::Classic);
    TSegmentRelay relay(
        segments,
        [&options, utf8 = parser.Utf8Text()](const TSegment& segment, TMemoryStream& bytes) {
          return ConvertAlone(segment, bytes, options, utf8);
        },
        wait_always);
    ConvertText(parser, output, options, &relay);
    taken = relay.Taken();
  } catch (...) {
    segments.Release();
    throw;
  }
  segments.Release();
  return taken;
}

// Floats always have ".", whatever the options say; the encoding chooses the
// tags.
void TextToBinary(TStream& input, TStream& output, const TConvertOptions& options) {
  if (options.second_thread && HasAtLeast(input, kTwoThreadsFrom)) {
    TextToBinaryInSegments(input, output, options, kSegmentBytes);
    return;
  }
  TParser parser(input, options.encoding != Encoding::Classic);
  ConvertText(parser, output, options, nullptr);
}

void TextToResource(TStream& input, TStream& output, const TConvertOptions& options) {
  // The header needs the root class name and the size of the whole stream.
  // An output that cannot be written over (a pipe) sees no byte before the
  // stream is complete in memory.
  if (!output.CanRewrite() || output.Position() != output.Size()) {
    TMemoryStream form;
    TextToBinary(input, form, options);
    WriteFormResource(form, output);
    return;
  }
  // Otherwise the stream goes out as it is made, behind room for the header,
  // and a failure cuts the output back to where it was.
  const std::int64_t start = output.Position();
  try {
    TFormResourceStream resource(output);
    TextToBinary(input, resource, options);
    resource.Finish();
  } catch (...) {
    try {
      output.SetSize(start);
      output.Seek(start, SeekOrigin::Begin);
    } catch (const Exception&) {
      // The conversion's failure is the one to report; the room at the front
      // still holds zeros, so what is left is no form resource file.
    }
    throw;
  }
}

}  // namespace formfile

#include "formfile/texttobinary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "formfile/asciitext.h"
#include "formfile/errors.h"
#include "nesting.h"
#include "numbertext.h"
#include "parser.h"
#include "resourceheader.h"
#include "textname.h"
#include "valuetag.h"
#include "writer.h"

namespace formfile {

namespace {

// One method per grammar rule. Each rule starts at the current token and
// leaves the first token after what it read as the current one.
class TextConverter {
 public:
  TextConverter(TParser& parser, TWriter& writer) : parser_(parser), writer_(writer) {}

  // OBJECT or INHERITED, header, properties, child objects, END; then one
  // more token is scanned.
  void ConvertObject();

 private:
  // One more level of objects, lists, collections and collection items for
  // as long as the guard lives; a level beyond kMaxNestingDepth fails on the
  // current line, so that no text can drive the recursion into the stack's
  // limit.
  NestingGuard Level() {
    return NestingGuard(depth_, [this] { parser_.Fail(messages::kNestingTooDeep); });
  }

  bool AtCharacter(char c) const { return parser_.CurrentKind() == CharToken(c); }
  // Whether the current token is END, OBJECT or INHERITED, which end the
  // properties of an object; the length of the word picks the one to compare.
  bool AtPropertyListEnd() const {
    if (parser_.CurrentKind() != TokenKind::NameToken) return false;
    const std::string_view word = parser_.CurrentTextView();
    switch (word.size()) {
      case kEndKeyword.size():
        return SameText(word, kEndKeyword);
      case kObjectKeyword.size():
        return SameText(word, kObjectKeyword);
      case kInheritedKeyword.size():
        return SameText(word, kInheritedKeyword);
      default:
        return false;
    }
  }

  void ConvertHeader(bool inherited);
  std::int32_t ConvertPosition();
  void ConvertProperty();
  void ConvertValue();
  // ConvertValue for a current token of the given kind.
  void ConvertValueOf(TokenKind kind);
  void ConvertInteger();
  void ConvertString();
  void ConvertList();
  void ConvertSet();
  void ConvertCollection();
  void ConvertItem();

  TParser& parser_;
  TWriter& writer_;
  int depth_ = 0;
  std::string property_name_;  // of the property being converted
  std::string string_value_;   // of the string value being converted
};

void TextConverter::ConvertObject() {
  const bool inherited = parser_.IsKeyword(kInheritedKeyword);
  if (!inherited) parser_.ExpectKeyword(kObjectKeyword);
  const NestingGuard level = Level();
  parser_.Advance();
  ConvertHeader(inherited);
  // All properties come before the first child: a name that is a keyword
  // ends the property list.
  while (!AtPropertyListEnd()) ConvertProperty();
  writer_.EmitEndMarker();
  while (!parser_.IsKeyword(kEndKeyword)) ConvertObject();
  writer_.EmitEndMarker();
  parser_.Advance();
}

// "name", or "object name: class name", then an optional position.
void TextConverter::ConvertHeader(bool inherited) {
  parser_.ExpectKind(TokenKind::NameToken);
  std::string class_name = parser_.CurrentText();
  std::int32_t class_line = parser_.LineNumber();
  std::string object_name;
  if (parser_.Advance() == CharToken(':')) {
    parser_.Advance();
    parser_.ExpectKind(TokenKind::NameToken);
    object_name = std::move(class_name);
    class_name = parser_.CurrentText();
    class_line = parser_.LineNumber();
    parser_.Advance();
  }
  // A length byte of 240 or more would be read back as an object prefix; a
  // stream holding it would be damaged from there on.
  if (class_name.size() >= kPrefixMark)
    parser_.Fail(messages::kClassNameTooLongForStream, class_line);
  const std::int32_t position = ConvertPosition();
  // A position of 0 or less is read and dropped: only a positive one is kept.
  const auto flags = static_cast<std::uint8_t>((inherited ? InheritedFlag : 0) |
                                               (position > 0 ? PositionFlag : 0));
  writer_.EmitObjectPrefix(flags, position);
  writer_.EmitName(class_name);
  writer_.EmitName(object_name);
}

// "[n]" after an object header or the keyword item; -1 when there is none.
std::int32_t TextConverter::ConvertPosition() {
  if (!AtCharacter('[')) return -1;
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
  ConvertValueOf(parser_.AdvanceToValue());
}

void TextConverter::ConvertValue() { ConvertValueOf(parser_.CurrentKind()); }

inline void TextConverter::ConvertValueOf(TokenKind kind) {
  switch (kind) {
    case TokenKind::StringToken:
      ConvertString();
      return;  // the token after the sequence is current already
    case TokenKind::NameToken:
      writer_.EmitIdentifier(parser_.TakeDottedName());
      break;
    case TokenKind::IntegerToken:
      ConvertInteger();
      break;
    case TokenKind::FloatToken:
      writer_.EmitFloat(parser_.CurrentFloat());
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
// beyond them as the Extended value of that number, because whole floats
// are written as digits alone ("24439645447816").
void TextConverter::ConvertInteger() {
  if (!parser_.IsShortDecimal() && IsDecimalBeyond32Bits(parser_.CurrentTextView())) {
    writer_.EmitFloat(parser_.CurrentFloat());
  } else {
    writer_.EmitInteger(parser_.CurrentInteger());
  }
}

// String tokens joined by "+", written as one value.
void TextConverter::ConvertString() {
  const std::uint8_t next = parser_.PeekNextByte();
  if (next != 0 && next != '+') {
    // One string token, as most values are, and the next token begins in the
    // buffer: taking it leaves the value where it stands, to go out from there.
    const std::string_view value = parser_.CurrentTextView();
    parser_.Advance();
    writer_.EmitString(value);
    return;
  }
  string_value_.assign(parser_.CurrentTextView());
  while (parser_.Advance() == CharToken('+')) {
    parser_.Advance();
    parser_.ExpectKind(TokenKind::StringToken);
    string_value_ += parser_.CurrentTextView();
  }
  // A ShortString up to 255 bytes, a LongString beyond.
  writer_.EmitString(string_value_);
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
  // Unlike an object's position, an index of 0 (or below) is kept.
  const std::int32_t index = ConvertPosition();
  if (index != -1) writer_.EmitInteger(index);
  writer_.EmitListStart();
  while (!parser_.IsKeyword(kItemEndKeyword)) ConvertProperty();
  writer_.EmitEndMarker();
  parser_.Advance();
}

}  // namespace

// The text form reads the same whatever the options say so far: floats always
// have ".", and every value has one encoding.
void TextToBinary(TStream& input, TStream& output, const TConvertOptions& /*options*/) {
  // Declared in this order so that they go in the reverse one: the writer is
  // released first (its bytes reach the output also when a failure passes),
  // then the tokenizer releases the input.
  TParser parser(input);
  TWriter writer(output);
  try {
    writer.EmitSignature();
    TextConverter(parser, writer).ConvertObject();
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

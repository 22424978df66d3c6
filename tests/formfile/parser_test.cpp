/*
 * Checks the form text parser from outside, by feeding it short or generated texts and comparing
 * the tokens, converted values, error messages and stream positions it gives back. A parser scans
 * its first token when it is constructed, so the tests look at the current token first and call
 * Advance afterwards. Most tests are tables of rows run through one loop, with a trace that names
 * the failing row. The input is a stream that also records the size of each read and write, which
 * lets some tests pin the 4096-byte buffer and its refills as well as the results.
 */
#include "parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "exactnumber.h"
#include "failure_place.h"
#include "formfile/errors.h"
#include "numbertext.h"
#include "test_streams.h"

namespace formfile {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::StreamBytes;
using testing_support::ToHex;

// What the parser shows for one token: its kind, its text and the line it reports while that token
// is current. The defaulted equality lets whole vectors of tokens be compared in one expectation,
// so a wrong line number fails a row just as a wrong text does.
struct Token {
  TokenKind kind;
  std::string text;
  std::int32_t line;
  bool operator==(const Token&) const = default;
};

// Found by GoogleTest through the argument's namespace when a comparison fails. The text goes out
// as hex because many rows hold control bytes, zero bytes or bytes above 127 that would not show
// in a log.
void PrintTo(const Token& token, std::ostream* out) {
  *out << "{kind " << static_cast<int>(token.kind) << ", \"" << ToHex(token.text) << "\", line "
       << token.line << "}";
}

Token Name(std::string text, std::int32_t line = 1) {
  return {TokenKind::NameToken, std::move(text), line};
}
Token Str(std::string value, std::int32_t line = 1) {
  return {TokenKind::StringToken, std::move(value), line};
}
// Takes the digits as text, not as a number, because the scanner keeps them as written: "007", "$"
// and a lone "-" are integer tokens too, and a bad one fails only when it is converted.
Token Int(std::string text, std::int32_t line = 1) {
  return {TokenKind::IntegerToken, std::move(text), line};
}
Token Flt(std::string text, std::int32_t line = 1) {
  return {TokenKind::FloatToken, std::move(text), line};
}
// A character token has a kind made from the character itself, and its text is that one byte.
Token Chr(char c, std::int32_t line = 1) { return {CharToken(c), std::string(1, c), line}; }
Token End(std::int32_t line = 1) { return {TokenKind::EndOfInput, "", line}; }

Token Current(const TParser& parser) {
  return {parser.CurrentKind(), parser.CurrentText(), parser.LineNumber()};
}

// Every token of `text` up to and including the first EndOfInput.
std::vector<Token> ScanAll(const std::string& text) {
  CountingStream input(text);
  TParser parser(input);
  // The constructor has already scanned the first token, so it is recorded before the first
  // Advance; advancing first would lose it. The vector is therefore never empty when back() is
  // called.
  std::vector<Token> tokens{Current(parser)};
  while (tokens.back().kind != TokenKind::EndOfInput) {
    parser.Advance();
    tokens.push_back(Current(parser));
  }
  return tokens;
}

// Parser errors end with the line they were found on, so the tables keep message and line apart
// and join them here.
std::string OnLine(const std::string& message, int line) {
  return message + " on line " + std::to_string(line);
}

TEST(Parser, ClassifiesAndDelimitsTokens) {
  struct Row {
    std::string text;
    std::vector<Token> tokens;
  };
  const Row rows[] = {
      // Blanks and line counting.
      {"", {End(1)}},
      {" \t\r\n\x01 \n  ", {End(3)}},
      {"a\n\nb", {Name("a", 1), Name("b", 3), End(3)}},
      {"a\rb\rc", {Name("a"), Name("b"), Name("c"), End(1)}},
      {"a\r\nb\r\n", {Name("a", 1), Name("b", 2), End(3)}},
      // Names.
      {"abc _x1 A_b9 z", {Name("abc"), Name("_x1"), Name("A_b9"), Name("z"), End()}},
      {"a.b", {Name("a"), Chr('.'), Name("b"), End()}},
      // Strings: runs, doubled apostrophes, codes, joining.
      {"'it''s'", {Str("it's"), End()}},
      {"''", {Str(""), End()}},
      {"''''", {Str("'"), End()}},
      {"#65#66'C'", {Str("ABC"), End()}},
      {"#65#66 'C'", {Str("AB"), Str("C"), End()}},
      {"'a'#13#10'b'", {Str("a\r\nb"), End()}},
      {"'a''b'", {Str("a'b"), End()}},
      {"'a' 'b'", {Str("a"), Str("b"), End()}},
      {"#", {Str("\0"s), End()}},
      {"#255", {Str("\xFF"), End()}},
      {"#00065", {Str("A"), End()}},
      {"#65x", {Str("A"), Name("x"), End()}},
      {"'a\tb\x7F\x80"
       "\xE9\xFF'",
       {Str("a\tb\x7F\x80\xE9\xFF"), End()}},
      {"' x '", {Str(" x "), End()}},
      // Numbers: delimited by their character set alone.
      {"-5", {Int("-5"), End()}},
      {"- 5", {Int("-"), Int("5"), End()}},
      {"-", {Int("-"), End()}},
      {"-x", {Int("-"), Name("x"), End()}},
      {"007 12abc", {Int("007"), Int("12"), Name("abc"), End()}},
      {"1.5 1e3 1E+3 1. 1e", {Flt("1.5"), Flt("1e3"), Flt("1E+3"), Flt("1."), Flt("1e"), End()}},
      {".5", {Chr('.'), Int("5"), End()}},
      {"5-3 1.2.3 --5 -E5", {Flt("5-3"), Flt("1.2.3"), Flt("--5"), Flt("-E5"), End()}},
      {"1e3x", {Flt("1e3"), Name("x"), End()}},
      {"+5", {Chr('+'), Int("5"), End()}},
      {"5+", {Flt("5+"), End()}},
      {"$ $7G $FFffFF $0", {Int("$"), Int("$7"), Name("G"), Int("$FFffFF"), Int("$0"), End()}},
      {"$1.5", {Int("$1"), Chr('.'), Int("5"), End()}},
      {"99999999999", {Int("99999999999"), End()}},
      // Character tokens, bytes of 128 and more included.
      {"=:,+.()[]<>{}",
       {Chr('='), Chr(':'), Chr(','), Chr('+'), Chr('.'), Chr('('), Chr(')'), Chr('['), Chr(']'),
        Chr('<'), Chr('>'), Chr('{'), Chr('}'), End()}},
      {"\x80\xFF!~", {Chr('\x80'), Chr('\xFF'), Chr('!'), Chr('~'), End()}},
      {"\xEF\xBB\xBFobject", {Chr('\xEF'), Chr('\xBB'), Chr('\xBF'), Name("object"), End()}},
      // A zero byte ends the input.
      {"a\0b"s, {Name("a"), End()}},
      {"a \0 'unterminated"s, {Name("a"), End()}},
      {"\0"s, {End()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToHex(row.text));
    EXPECT_EQ(ScanAll(row.text), row.tokens);
  }
}

// A string's value is written over its text, each stretch of plain bytes
// moved down by what the apostrophes and codes before it took: stretches of
// every length up to several pieces, each byte telling where it came from.
TEST(Parser, StringStretchesOfEveryLengthMoveDownWhole) {
  // Repeats 26 letters from the given start, so a byte that lands in the wrong place differs from
  // the one expected there, unless it is off by a multiple of 26.
  auto stretch = [](std::size_t length, char first) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
      bytes += static_cast<char>(first + static_cast<char>(i % 26));
    return bytes;
  };
  for (std::size_t a = 0; a <= 40; ++a) {
    for (const std::size_t b : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 33u}) {
      const std::string first = stretch(a, 'a');
      const std::string second = stretch(b, 'A');
      // With a = 2 and b = 1 the text is 'ab''A'#9'ab' x. The first stretch moves down by 1 for
      // the opening apostrophe, the second by 2 after the doubled one, and the last by 5, since
      // the four characters '#9' leave a single tab. The trailing x shows that scanning goes on at
      // the right place after the string.
      const std::string text = "'" + first + "''" + second + "'#9'" + first + "' x";
      SCOPED_TRACE(text);
      EXPECT_EQ(ScanAll(text),
                (std::vector<Token>{Str(first + "'" + second + "\t" + first), Name("x"), End()}));
    }
  }
}

// A code that no byte holds is refused, not cut to its low byte; the error
// is placed on its line.
TEST(Parser, CharacterCodesAboveTheByteRangeFail) {
  // The twenty-digit code is larger than 64 bits hold, so a sum that wrapped round could come out
  // as a small code and be accepted. "#000256" shows that the value counts and not the number of
  // digits, and 'a'#1055#1088 that a bad code is also refused after a good part.
  for (const std::string text : {"#256", "'a'#1055#1088", "#99999999999999999999", "#000256"}) {
    SCOPED_TRACE(text);
    EXPECT_THAT([&] { ScanAll("x\n" + text); },
                ThrowsMessage<EParserError>(StrEq("Character code out of range on line 2")));
  }
  // The line is also carried by the exception as a value, apart from the message text, so callers
  // need not parse the message.
  try {
    ScanAll("\n\n#300");
    ADD_FAILURE() << "no error";
  } catch (const EParserError& error) {
    EXPECT_EQ(error.Place(), TFailurePlace::Line(3));
  }
}

TEST(Parser, EndOfInputStaysAndReadsAgain) {
  CountingStream input("a\0b"s);
  TParser parser(input);
  // The constructor already took the name a, and the zero byte after it ends the input for good:
  // repeated calls stay at the end and never reach the b.
  EXPECT_EQ(parser.Advance(), TokenKind::EndOfInput);
  EXPECT_EQ(parser.Advance(), TokenKind::EndOfInput);
  EXPECT_EQ(parser.Advance(), TokenKind::EndOfInput);
  EXPECT_EQ(parser.CurrentText(), "");

  CountingStream empty("");
  TParser at_end(empty);
  at_end.Advance();
  // Each Advance at the end refills once more: the whole buffer is asked for.
  EXPECT_THAT(empty.reads, ElementsAre(4096, 4096));
}

TEST(Parser, BrokenStringConstants) {
  struct Row {
    std::string text;
    int line;
  };
  const Row rows[] = {
      {"'abc", 1},   {"x\n'abc\ndef'", 2}, {"'ab\rc'", 1}, {"'a\0b'"s, 1},
      {"#1'abc", 1}, {"'ok' 'broken", 1},  {"\n\n'", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToHex(row.text));
    EXPECT_THAT([&] { ScanAll(row.text); },
                ThrowsMessage<EParserError>(StrEq(OnLine("Invalid string constant", row.line))));
  }
}

// Where a refill must cut a full buffer: after the last line feed at offsets
// 1 to 4094. A line that leaves no such line feed in a full buffer is too long.
TEST(Parser, LineTooLongBoundaries) {
  auto run = [](std::size_t n, char c) { return std::string(n, c); };
  struct Row {
    const char* what;
    std::string text;
    std::vector<Token> tokens;  // empty: fails
    int fail_line;
  };
  // A first line of 4094 bytes has its line feed at offset 4094, the last place where a cut is
  // allowed; one byte more puts it at 4095 and fails. A carriage return takes room as well, so
  // 4094 bytes with CR LF fail too. The 4095 bytes without a line feed pass because they do not
  // fill the buffer, and a buffer that is not full needs no cut. For a later line the count starts
  // again, since the refill moves that line to offset 0.
  const Row rows[] = {
      {"first line of 4093",
       run(4093, 'a') + "\nnext",
       {Name(run(4093, 'a'), 1), Name("next", 2), End(2)},
       0},
      {"first line of 4094",
       run(4094, 'a') + "\nnext",
       {Name(run(4094, 'a'), 1), Name("next", 2), End(2)},
       0},
      {"first line of 4095", run(4095, 'a') + "\nnext", {}, 1},
      {"first line of 4095, input of exactly 4096", run(4095, 'a') + "\n", {}, 1},
      {"4095 bytes without a line feed", run(4095, 'a'), {Name(run(4095, 'a'), 1), End(1)}, 0},
      {"4096 bytes without a line feed", run(4096, 'a'), {}, 1},
      {"CR counts: 4093 + CR",
       run(4093, 'a') + "\r\nnext",
       {Name(run(4093, 'a'), 1), Name("next", 2), End(2)},
       0},
      {"CR counts: 4094 + CR", run(4094, 'a') + "\r\nnext", {}, 1},
      {"empty first line, then 4093",
       "\n" + run(4093, 'a') + "\nnext",
       {Name(run(4093, 'a'), 2), Name("next", 3), End(3)},
       0},
      {"empty first line, then 4094", "\n" + run(4094, 'a') + "\nnext", {}, 1},
      {"later line of 4094",
       run(100, 'a') + "\n" + run(4094, 'b') + "\nnext",
       {Name(run(100, 'a'), 1), Name(run(4094, 'b'), 2), Name("next", 3), End(3)},
       0},
      {"later line of 4095", run(100, 'a') + "\n" + run(4095, 'b') + "\nnext", {}, 2},
      // The refill after line 1 keeps the empty line 2 at offset 0, where no
      // line feed is looked for; the refill began on line 2.
      {"4093 after an empty line that begins a refill",
       run(4094, 'a') + "\n\n" + run(4093, 'b') + "\nnext",
       {Name(run(4094, 'a'), 1), Name(run(4093, 'b'), 3), Name("next", 4), End(4)},
       0},
      {"4094 after an empty line that begins a refill",
       run(4094, 'a') + "\n\n" + run(4094, 'b') + "\nnext",
       {},
       2},
      {"last line of 4095, less than a buffer from its start",
       run(100, 'a') + "\n" + run(4095, 'b'),
       {Name(run(100, 'a'), 1), Name(run(4095, 'b'), 2), End(2)},
       0},
      {"lines ended by CR alone are one line",
       [&] {
         std::string text;
         // Makes 4200 bytes, more than one buffer, without a single line feed to cut at.
         for (int i = 0; i < 2100; ++i) text += "x\r";
         return text;
       }(),
       {},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An empty list can stand for failure because a text that scans always gives at least the
    // EndOfInput token.
    if (row.tokens.empty()) {
      EXPECT_THAT([&] { ScanAll(row.text); },
                  ThrowsMessage<EParserError>(StrEq(OnLine("Line too long", row.fail_line))));
    } else {
      EXPECT_EQ(ScanAll(row.text), row.tokens);
    }
  }
}

TEST(Parser, RefillAsksForTheFreeRoom) {
  // 5103 bytes; the first buffer is cut after the line feed at offset 3101,
  // so 994 bytes are kept and 3102 asked for.
  CountingStream input(std::string(100, 'a') + "\n" + std::string(3000, 'b') + "\n" +
                       std::string(2000, 'c') + "\n");
  TParser parser(input);
  EXPECT_EQ(parser.Advance(), TokenKind::NameToken);
  EXPECT_EQ(parser.Advance(), TokenKind::NameToken);
  EXPECT_EQ(parser.CurrentText(), std::string(2000, 'c'));
  EXPECT_EQ(parser.LineNumber(), 3);
  EXPECT_EQ(parser.Advance(), TokenKind::EndOfInput);
  // The second read brings the last 1007 bytes, which with the 994 kept make up the whole third
  // line. The third read comes at the end of the data, when nothing is left to keep, so the full
  // 4096 are asked for again.
  EXPECT_THAT(input.reads, ElementsAre(4096, 3102, 4096));
}

// In a later version's text a name goes on with characters outside ASCII
// wherever it stands, as the first token after a refill too.
TEST(Parser, LaterNamesAreWholeAfterARefill) {
  // The name starts at offset 3102, right after the cut, so only its first 994 bytes are in the
  // first buffer and it becomes the first token after the refill. It holds two bytes above 127
  // that must not split it there.
  const std::string name = "Font\xD2\xB7" + std::string(2000, 'h');
  CountingStream input(std::string(100, 'a') + "\n" + std::string(3000, 'b') + "\n" + name + "\n");
  // The second argument switches on names with characters outside ASCII. Without it, bytes of 128
  // and more come out as character tokens, as the rows of the first test show.
  TParser parser(input, true);
  EXPECT_EQ(parser.Advance(), TokenKind::NameToken);
  EXPECT_EQ(parser.Advance(), TokenKind::NameToken);
  EXPECT_EQ(parser.CurrentText(), name);
  EXPECT_EQ(parser.LineNumber(), 3);
  EXPECT_EQ(parser.Advance(), TokenKind::EndOfInput);
}

TEST(Parser, TokensAcrossManyRefills) {
  std::string text;
  // Gives lines such as n12 'v''12' and about 48,000 bytes in all, so the buffer is refilled many
  // times, with cuts at changing distances from the line ends. The doubled apostrophe makes each
  // string shrink in place.
  for (int i = 0; i < 3000; ++i)
    text.append("n")
        .append(std::to_string(i))
        .append(" 'v''")
        .append(std::to_string(i))
        .append("'\r\n");
  CountingStream input(text);
  TParser parser(input);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    // These assertions stop at the first mismatch, since one lost token would make every later
    // line fail as well.
    ASSERT_EQ(Current(parser), Name("n" + std::to_string(i), i + 1));
    parser.Advance();
    ASSERT_EQ(Current(parser), Str("v'" + std::to_string(i), i + 1));
    parser.Advance();
  }
  // The last line ends with a line feed, so the end of the input is on the line after it.
  EXPECT_EQ(Current(parser), End(3001));
}

TEST(Parser, Keywords) {
  struct Row {
    std::string text;
    const char* word;
    bool match;
  };
  // The comparison ignores case on both sides and needs the whole word, so "objects" and "objec"
  // both fail. Only a name token can match: the quoted 'object' and the bracket do not, though
  // their texts are equal to the word.
  const Row rows[] = {
      {"object", "OBJECT", true},    {"OBJECT", "OBJECT", true},   {"Object", "OBJECT", true},
      {"oBjEcT", "object", true},    {"objects", "OBJECT", false}, {"objec", "OBJECT", false},
      {"'object'", "OBJECT", false}, {"_a1", "_A1", true},         {"item", "ITEM", true},
      {"end", "END", true},          {"END", "end", true},         {"[", "[", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + " / " + row.word);
    CountingStream input(row.text);
    TParser parser(input);
    EXPECT_EQ(parser.IsKeyword(row.word), row.match);
    if (row.match) {
      EXPECT_NO_THROW(parser.ExpectKeyword(row.word));
    } else {
      // The message repeats the word as the caller wrote it, not the text that was found.
      EXPECT_THAT(
          [&] { parser.ExpectKeyword(row.word); },
          ThrowsMessage<EParserError>(StrEq(std::string(row.word) + " expected on line 1")));
    }
  }
}

TEST(Parser, ExpectKindMessages) {
  struct Row {
    std::string text;
    TokenKind expected;
    const char* message;  // nullptr: passes
  };
  // Integer and float tokens do not stand in for each other, although both mismatches give the
  // same "Number expected". For a character token the message shows the character between two
  // apostrophes on each side.
  const Row rows[] = {
      {"x", TokenKind::NameToken, nullptr},
      {"'x'", TokenKind::StringToken, nullptr},
      {"5", TokenKind::IntegerToken, nullptr},
      {"5.5", TokenKind::FloatToken, nullptr},
      {"=", CharToken('='), nullptr},
      {"5", TokenKind::NameToken, "Identifier expected on line 1"},
      {"", TokenKind::NameToken, "Identifier expected on line 1"},
      {"\n\nx", TokenKind::StringToken, "String expected on line 3"},
      {"x", TokenKind::IntegerToken, "Number expected on line 1"},
      {"5", TokenKind::FloatToken, "Number expected on line 1"},
      {"5.5", TokenKind::IntegerToken, "Number expected on line 1"},
      {"x", CharToken('='), "''='' expected on line 1"},
      {"\n]", CharToken(','), "'','' expected on line 2"},
      {"x", CharToken(']'), "'']'' expected on line 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CountingStream input(row.text);
    TParser parser(input);
    if (row.message == nullptr) {
      EXPECT_NO_THROW(parser.ExpectKind(row.expected));
    } else {
      EXPECT_THAT([&] { parser.ExpectKind(row.expected); },
                  ThrowsMessage<EParserError>(StrEq(row.message)));
    }
  }
}

TEST(Parser, FailAddsTheCurrentLine) {
  CountingStream input("a\n\n  b\n");
  TParser parser(input);
  parser.Advance();
  // The %d must come out untouched, so the message is plain text and not a format string. The line
  // is that of the current token b, not that of the last line feed read.
  EXPECT_THAT([&] { parser.Fail("Something %d odd"); },
              ThrowsMessage<EParserError>(StrEq("Something %d odd on line 3")));
}

TEST(Parser, DottedNames) {
  struct Row {
    std::string text;
    const char* name;  // nullptr: fails with "Identifier expected"
    // The token that one Advance gives after the dotted name; not looked at in rows that fail.
    Token next;
  };
  // The parts and dots must touch. In "a .b" the blank ends the name at a and leaves the dot as
  // the next token, while in "a. b" the dot already belongs to the name and the missing part after
  // it is an error.
  const Row rows[] = {
      {"Font.Caption x", "Font.Caption", Name("x")},
      {"a.b.c=", "a.b.c", Chr('=')},
      {"a._x", "a._x", End()},
      {"a .b", "a", Chr('.')},
      {"plain", "plain", End()},
      {"a. b", nullptr, End()},
      {"a.1", nullptr, End()},
      {"a.", nullptr, End()},
      {"a.b.", nullptr, End()},
      {"5", nullptr, End()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CountingStream input(row.text);
    TParser parser(input);
    if (row.name == nullptr) {
      EXPECT_THAT([&] { parser.TakeDottedName(); },
                  ThrowsMessage<EParserError>(StrEq("Identifier expected on line 1")));
      continue;
    }
    EXPECT_EQ(parser.TakeDottedName(), row.name);
    // The joined name has become the current token and still counts as a name, so the caller must
    // Advance to get past it.
    EXPECT_EQ(parser.CurrentText(), row.name);
    EXPECT_TRUE(parser.IsKeyword(row.name));
    parser.Advance();
    EXPECT_EQ(Current(parser), row.next);
  }
}

// A property's name, dotted or not, taken whole when its "=" follows after
// any blanks in the buffer, line breaks counted as Advance counts them; else
// nothing moves. The next token's first byte shows beforehand.
TEST(Parser, NamesBeforeEquals) {
  struct Row {
    std::string text;
    char peeked;       // PeekNextByte after the first name
    const char* name;  // "" when not taken
    Token current;     // afterwards
  };
  const Row rows[] = {
      {"Left = 5", '=', "Left", Chr('=')},
      {"Font.Style=[]", '.', "Font.Style", Chr('=')},
      {"Left\t\t= 5", '=', "Left", Chr('=')},
      {"Left\r\n  = 5", '=', "Left", Chr('=', 2)},
      {"Left\n\r\n \r= 5", '=', "Left", Chr('=', 3)},
      {"Left .X = 5", '.', "", Name("Left")},
      {"Left. X = 5", '.', "", Name("Left")},
      {"Left )", ')', "", Name("Left")},
      {"a.b", '.', "", Name("a")},
      {"Left", '\0', "", Name("Left")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CountingStream input(row.text);
    TParser parser(input);
    // Peeking comes first because taking the name moves the parser on. The peek skips blanks and
    // gives 0 when nothing follows.
    EXPECT_EQ(parser.PeekNextByte(), static_cast<std::uint8_t>(row.peeked));
    // Unlike TakeDottedName, success leaves the "=" as the current token, and an empty result is
    // how a refusal shows, without an exception.
    EXPECT_EQ(parser.TakeNameBeforeEquals(), row.name);
    EXPECT_EQ(Current(parser), row.current);
  }
}

TEST(Parser, IntegersConvertTheWholeText) {
  struct Row {
    const char* text;
    std::int32_t value;
  };
  // Hex digits fill the 32 bits directly, so $FFFFFFFF is -1 and $80000000 is the lowest value.
  // Decimal texts must lie within the signed range instead. The lowest value is written as a
  // subtraction because 2147483648 by itself does not fit a 32-bit int.
  const Row rows[] = {
      {"0", 0},
      {"-5", -5},
      {"$FF", 255},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"007", 7},
      {"0000000007", 7},  // ten digits: taken as they are scanned, too
      {"-0000000007", -7},
      {"-1999999999", -1999999999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CountingStream input(row.text);
    TParser parser(input);
    EXPECT_EQ(parser.CurrentInteger(), row.value);
  }
  // All of these scan as integer tokens and fail only on conversion, with an error that quotes the
  // text and carries no line. 4294967296 and -4294967297 would become 0 and -1 if the sum were cut
  // to 32 bits, so they catch an overflow that looks like a good value.
  for (const char* text : {"-", "$", "2147483648", "-2147483649", "$100000000", "99999999999",
                           "9999999999", "4294967296", "-4294967297"}) {
    SCOPED_TRACE(text);
    CountingStream input(text);
    TParser parser(input);
    EXPECT_THAT([&] { parser.CurrentInteger(); },
                ThrowsMessage<EConvertError>(
                    StrEq(std::string("'") + text + "' is not a valid integer value")));
  }
}

TEST(Parser, FloatsConvertTheWholeText) {
  struct Row {
    const char* text;
    const char* bytes;  // the 10 bytes of the extended value
  };
  // Comparing the stored bytes checks every bit of the result, which a comparison through a double
  // would not. "1." and "1e" must give the same bytes: an empty fraction or exponent adds nothing.
  const Row rows[] = {
      {"1.5", "00 00 00 00 00 00 00 C0 FF 3F"},  {"1.", "00 00 00 00 00 00 00 80 FF 3F"},
      {"1e", "00 00 00 00 00 00 00 80 FF 3F"},   {"1e3", "00 00 00 00 00 00 00 FA 08 40"},
      {"1E+3", "00 00 00 00 00 00 00 FA 08 40"}, {"-2.0", "00 00 00 00 00 00 00 80 00 C0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CountingStream input(row.text);
    TParser parser(input);
    const auto bytes = parser.CurrentFloat().Bytes();
    EXPECT_EQ(ToHex(std::string(bytes.begin(), bytes.end())), row.bytes);
  }
  // The scanner accepts these as single float tokens because it looks only at the character set;
  // the conversion is what refuses them.
  for (const char* text : {"5-3", "1.2.3", "--5"}) {
    SCOPED_TRACE(text);
    CountingStream input(text);
    TParser parser(input);
    EXPECT_THAT([&] { parser.CurrentFloat(); },
                ThrowsMessage<EConvertError>(
                    StrEq(std::string("'") + text + "' is not a valid floating point value")));
  }
}

// The digits of most floats are taken while they are scanned; whatever the
// shape, the value must be the one that reading the token's whole text
// gives, classic and exact, failures included. The texts run over several
// buffers, some on lines of their own and some after other tokens.
TEST(Parser, FloatsTakenWhileScannedReadAsTheirText) {
  // Shapes picked to sit on both sides of likely limits: 18446744073709551615 is the largest
  // number 64 bits hold, the rows of zeros differ by one digit, and exponents come in pairs such
  // as 27 and 28 or 63 and 64. The malformed ones must fail with the same message on both paths.
  std::vector<std::string> texts = {"0.3",
                                    "-2.125",
                                    "5.",
                                    "-0.",
                                    "-0.0",
                                    "0.0000000000000000001",
                                    "-.5",
                                    "1844674407370955161.5",
                                    "18446744073709551615.",
                                    "9999999999999999999.9",
                                    "0000000000000000000.5",
                                    "000000000000000000.5",
                                    "1.2340625E-26",
                                    "1E27",
                                    "1e28",
                                    "1E-27",
                                    "-1e-28",
                                    "1E63",
                                    "1e64",
                                    "1E-63",
                                    "1e-64",
                                    "1E0063",
                                    "1E00063",
                                    "1E",
                                    "1e+",
                                    "1E-",
                                    "-E5",
                                    "5-3",
                                    "1.2.3",
                                    "1.5.E5",
                                    "1E+-5",
                                    "1Ee5",
                                    "1E12345",
                                    "1.5E3.5",
                                    "9999999999999999999E-44"};
  // A fixed seed, so that a text that fails turns up again on the next run.
  std::mt19937_64 random(20261218);
  for (int n = 0; n < 20000; ++n) {
    // The random shift of 0 to 63 bits spreads the numbers over all lengths from 1 to 20 digits;
    // without it nearly all would have 19 or 20.
    std::string digits = std::to_string(random() >> (random() % 64));
    // The dot goes anywhere from after the first digit to the very end: 123 can become 1.23, 12.3
    // or 123. with nothing behind the dot.
    digits.insert(1 + random() % digits.size(), ".");  // a number token begins with a digit
    if (random() % 8 == 0) digits.insert(0, std::string(random() % 4, '0'));
    std::string text = (random() % 2 != 0 ? "-" : "") + digits;
    if (random() % 2 != 0) {
      const std::string signs[] = {"", "-", "+"};
      // Exponents run from 0 to 79, which covers both sides of the pairs in the fixed list.
      std::string exponent = std::to_string(random() % 80);
      if (random() % 8 == 0) exponent.insert(0, std::string(random() % 3, '0'));
      text += (random() % 2 != 0 ? "E" : "e") + signs[random() % 3] + exponent;
    }
    texts.push_back(text);
  }
  std::string form;
  // The first three texts give "x = 0.3 -2.125 5." and a line break. The blank or break after each
  // text is needed, or neighbouring numbers would run together into one token.
  for (std::size_t i = 0; i < texts.size(); ++i)
    form += (i % 3 == 0 ? "x = " : "") + texts[i] + (i % 3 == 2 ? "\r\n" : " ");
  CountingStream input(form);
  TParser parser(input);
  // Turns either outcome into a string, the bytes in hex or the error message, so one comparison
  // covers values and failures alike.
  auto read = [](auto&& parse) -> std::string {
    try {
      const auto bytes = parse().Bytes();
      return ToHex(std::string(bytes.begin(), bytes.end()));
    } catch (const EConvertError& error) {
      return error.what();
    }
  };
  std::size_t floats = 0;
  for (; parser.CurrentKind() != TokenKind::EndOfInput; parser.Advance()) {
    if (parser.CurrentKind() != TokenKind::FloatToken) continue;
    const std::string text(parser.CurrentTextView());
    SCOPED_TRACE(text);
    // Stops the test if a token was split or joined, because the index would then pair every later
    // float with the wrong text.
    ASSERT_EQ(text, texts[floats]);
    // Asking for the value does not move the parser, so the same token can be converted twice,
    // first the classic way and then exactly.
    EXPECT_EQ(read([&] { return parser.CurrentFloat(); }), read([&] { return ParseFloat(text); }));
    EXPECT_EQ(read([&] { return parser.CurrentFloat(true); }),
              read([&] { return ParseFloatExact(text); }));
    ++floats;
  }
  // Catches a text that came out as something other than a float token, which the loop would have
  // skipped.
  EXPECT_EQ(floats, texts.size());
}

TEST(Parser, HexBlocks) {
  struct Row {
    std::string text;  // from the "{" on
    std::string bytes;
    Token after;  // the current token after the block: its "}"
  };
  const Row rows[] = {
      {"{0A 0B}", Hex("0A 0B"), Chr('}')},
      {"{0a0B ff}", Hex("0A 0B FF"), Chr('}')},
      {"{}", "", Chr('}')},
      {"{ }", "", Chr('}')},
      {"{\r\n  0A0B\r\n  0C\r\n}", Hex("0A 0B 0C"), Chr('}', 4)},
      {"{\n0102\n\n0304}", Hex("01 02 03 04"), Chr('}', 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CountingStream input(row.text + " tail");
    TParser parser(input);
    // The block is read from the raw text behind the "{", so the brace must still be the current
    // token. An Advance past it would scan the hex digits as numbers and names.
    ASSERT_EQ(parser.CurrentKind(), CharToken('{'));
    TMemoryStream sink;
    parser.ReadHexBlock(sink);
    EXPECT_EQ(ToHex(StreamBytes(sink)), ToHex(row.bytes));
    EXPECT_EQ(Current(parser), row.after);
    parser.Advance();
    EXPECT_EQ(parser.CurrentText(), "tail");
  }
}

TEST(Parser, BrokenHexBlocks) {
  struct Row {
    std::string text;
    int line;
  };
  const Row rows[] = {
      {"{0A0}", 1},  {"{0A 0 B}", 1}, {"{0G}", 1},    {"{G0}", 1},        {"{0A", 1},
      {"{0A\n0", 2}, {"{0A\n\n", 3},  {"{0A,0B}", 1}, {"{\n0A\n$0B}", 3}, {"{0A\0 0B}"s, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToHex(row.text));
    CountingStream input(row.text);
    TParser parser(input);
    TMemoryStream sink;
    EXPECT_THAT([&] { parser.ReadHexBlock(sink); },
                ThrowsMessage<EParserError>(StrEq(OnLine("Invalid binary value", row.line))));
  }
}

TEST(Parser, HexGoesToTheSinkInChunksOf256) {
  std::string data;
  // Steps of 7 pass through all 256 byte values before repeating, so no value is left untested.
  for (int i = 0; i < 600; ++i) data.push_back(static_cast<char>(i * 7));
  // The blanks that ToHex puts between bytes are removed, which makes one run of 1200 digits.
  std::string packed = ToHex(data);
  std::erase(packed, ' ');

  CountingStream input("{" + packed + "}");
  TParser parser(input);
  CountingStream sink;
  parser.ReadHexBlock(sink);
  EXPECT_EQ(sink.Bytes(), data);
  // 600 bytes are two full chunks of 256 and a last one of 88; the sink is not written byte by
  // byte.
  EXPECT_THAT(sink.writes, ElementsAre(256, 256, 88));
}

TEST(Parser, HexBlockAcrossRefills) {
  // 3000 bytes in lines of 32, which takes the text over two refills.
  std::string data, text = "{";
  // The pattern repeats every 251 bytes, which fits neither the 32-byte lines nor the 256-byte
  // chunks, so a lost or repeated piece shows up in the data.
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<char>(i % 251));
  for (std::size_t i = 0; i < data.size(); i += 32) {
    std::string line = ToHex(data.substr(i, 32));
    std::erase(line, ' ');
    text += "\r\n    " + line;
  }
  text += "}\r\nend";
  CountingStream input(text);
  TParser parser(input);
  TMemoryStream sink;
  parser.ReadHexBlock(sink);
  EXPECT_EQ(StreamBytes(sink), data);
  EXPECT_EQ(Current(parser), Chr('}', 95));
  parser.Advance();
  EXPECT_EQ(Current(parser), Name("end", 96));
}

TEST(Parser, BytesFromHex) {
  struct Row {
    const char* text;
    std::size_t maximum;
    const char* bytes;
  };
  // Conversion stops without an error at the first pair that is not two hex digits, or at the
  // maximum, and returns the bytes written so far. A single digit left over is dropped: "0a1"
  // gives one byte. The last rows use the characters just outside 0-9, A-F and a-f.
  const Row rows[] = {
      {"0a1B", 10, "0A 1B"},
      {"0a1", 10, "0A"},
      {"0A0B0C", 2, "0A 0B"},
      {"G0", 10, ""},
      {"", 10, ""},
      {"0A 0B", 10, "0A"},
      {"fF00", 10, "FF 00"},
      {"0A0B", 0, ""},
      // Every edge of the three digit ranges.
      {"09AFaf", 10, "09 AF AF"},
      {"0/", 10, ""},
      {"0:", 10, ""},
      {"@0", 10, ""},
      {"0G", 10, ""},
      {"`0", 10, ""},
      {"0g", 10, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Sixteen bytes are enough because no row asks for more than 10.
    std::uint8_t out[16] = {};
    const std::size_t count =
        TParser::BytesFromHex(reinterpret_cast<const std::uint8_t*>(row.text), out, row.maximum);
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<const char*>(out), count)), row.bytes);
  }
}

// Release leaves the input at the first byte of the current token.
TEST(Parser, ReleasePosition) {
  std::string many_lines;
  for (int i = 0; i < 3000; ++i) many_lines += "x\n";
  struct Row {
    std::string text;
    int advances;
    std::int64_t position;
  };
  // The parser reads ahead by whole buffers, so the stream must be moved back to where the token
  // begins. In many_lines each token takes 2 bytes, so 2500 advances lead to 5000, beyond the
  // first buffer. In the last row the third Advance reaches 'b' at offset 8.
  const Row rows[] = {
      {"abc def", 0, 0},        {"abc def", 1, 4},
      {"abc def", 2, 7},      // EndOfInput: the end of the input
      {"  'it''s' x", 0, 2},  // a string decoded in place still starts there
      {"a\0b"s, 1, 1},        // a zero byte: just before it
      {"a\0b"s, 3, 1},          {"\n\n  a", 0, 4},
      {many_lines, 2500, 5000},  // after several refills
      {"x\n'a' + 'b'\n", 3, 8},
  };
  // Destruction must leave the input at the same place as an explicit Release, so each row is run
  // both ways.
  for (const bool by_destructor : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(ToHex(row.text.substr(0, 16)) + " after " + std::to_string(row.advances));
      CountingStream input(row.text);
      {
        // The inner scope ends the parser's life before the position is checked. After an explicit
        // Release, the second call and the destructor must not move the input again.
        TParser parser(input);
        for (int i = 0; i < row.advances; ++i) parser.Advance();
        if (!by_destructor) {
          parser.Release();
          parser.Release();  // runs once
        }
      }
      EXPECT_EQ(input.Position(), row.position);
    }
  }
}

TEST(Parser, ReleaseCountsFromWhereTheInputStood) {
  CountingStream input("junk abc def");
  input.Seek(5, SeekOrigin::Begin);
  TParser parser(input);
  parser.Advance();
  parser.Release();
  // The stream stood at 5 and def starts 4 bytes further on. A position counted from the start of
  // the stream would give 4.
  EXPECT_EQ(input.Position(), 9);
}

TEST(Parser, ReleaseAfterFailures) {
  // A failing first token: the input stands at its first byte.
  CountingStream broken("  'abc");
  // The exception leaves the constructor, which has already read the whole input to scan the
  // token, so the caller has no parser on which to call Release.
  EXPECT_THROW(TParser{broken}, EParserError);
  EXPECT_EQ(broken.Position(), 2);

  // A hex block that fails after a refill: the "{" has left the buffer, and
  // the input still goes back to it.
  std::string text = "x = {";
  for (int i = 0; i < 600; ++i) text += "\n0A0B0C0D";
  text += "\nG}";
  CountingStream input(text);
  {
    TParser parser(input);
    parser.Advance();
    parser.Advance();
    ASSERT_EQ(parser.CurrentKind(), CharToken('{'));
    TMemoryStream sink;
    EXPECT_THAT([&] { parser.ReadHexBlock(sink); },
                ThrowsMessage<EParserError>(StrEq("Invalid binary value on line 602")));
    // All 600 lines of 4 bytes have arrived. 2400 is nine chunks of 256 and 96 more, so the
    // part-filled chunk is written out before the error is raised.
    EXPECT_EQ(sink.Size(), 2400);
  }
  EXPECT_EQ(input.Position(), 4);
}

}  // namespace
}  // namespace formfile

#include "formfile/binarytotext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "binarysegments.h"
#include "bytescan.h"
#include "bytesink.h"
#include "exactnumber.h"
#include "formfile/errors.h"
#include "formfile/options.h"
#include "hexdigits.h"
#include "littleendian.h"
#include "nesting.h"
#include "numbertext.h"
#include "reader.h"
#include "resourceheader.h"
#include "segmentrelay.h"
#include "segments.h"
#include "textname.h"
#include "valuetag.h"

namespace formfile {

namespace {

constexpr std::size_t kStringLineBytes = 64;  // bytes of a string value per line
constexpr std::size_t kHexLineBytes = 32;     // bytes of a binary value per line
constexpr std::string_view kLineEnd = "\r\n";
// A line end and the spaces of 62 levels of indentation.
constexpr std::string_view kLineStarts =
    "\r\n                                                            "
    "                                                                ";
static_assert(kLineStarts.size() == 2 + 2 * 62);
constexpr std::string_view kPropertyEquals = " = ";
// A set goes on on a new line once its line reaches this column, so that no
// line grows too long for the tokenizer to read back (it takes lines of
// 4093 bytes at least). Real sets stay far below it: only a form stream
// with thousands of elements in one set sees the break.
constexpr std::size_t kSetLineLimit = 2048;

// Answers IsTrailByte for rising positions of one string: the walk over the
// double-byte characters goes on from where the last question left it, so a
// long string costs one walk, not one per line.
class TrailByteWalk {
 public:
  TrailByteWalk(std::string_view text, const LeadBytes& lead_bytes)
      : text_(text), lead_bytes_(lead_bytes) {}

  // Whether 1-based position i holds the second byte of a double-byte
  // character; position L + 1 counts as a zero byte.
  bool IsTrailByte(std::size_t i) {
    if (lead_bytes_.none()) return false;
    while (next_ < i) {
      const std::size_t step = IsLead(next_) ? 2 : 1;
      if (next_ + step > i) break;
      next_ += step;
    }
    return next_ < i;  // a lead byte stands just before i
  }

 private:
  bool IsLead(std::size_t position) const {
    return position <= text_.size() &&
           lead_bytes_.test(static_cast<unsigned char>(text_[position - 1]));
  }

  std::string_view text_;
  const LeadBytes& lead_bytes_;
  std::size_t next_ = 1;  // the first byte of the next character
};

// Raises the indentation depth for a scope and lowers it again on every path.
class IndentLevel {
 public:
  explicit IndentLevel(std::int32_t& depth) : depth_(depth) { ++depth_; }
  ~IndentLevel() { --depth_; }
  IndentLevel(const IndentLevel&) = delete;
  IndentLevel& operator=(const IndentLevel&) = delete;

 private:
  std::int32_t& depth_;
};

class Renderer {
 public:
  // A root class name longer than `max_root_class_name` bytes is refused.
  Renderer(TReader& reader, TByteSink& sink, const TConvertOptions& options,
           std::size_t max_root_class_name)
      : reader_(reader),
        sink_(sink),
        options_(options),
        max_root_class_name_(max_root_class_name) {}

  // One object record: its header line, properties, children and "end".
  // With a relay, segments of objects that another thread rendered are
  // taken from it where they fit.
  void RenderObject(TSegmentRelay* relay = nullptr) {
    relay_ = relay;
    TObjectsAt at;
    RenderObjects(at);
  }
  // A segment of a form stream on its own, from its first byte, where an
  // object begins among its parent's children with `open` objects open, up
  // to the end of its input, which must come between two objects as well;
  // returns the count of objects open there (0: the root ended in it).
  int RenderSegment(int open) {
    in_segment_ = true;
    nesting_ = open;
    indent_depth_ = open;
    TObjectsAt at{open, false};
    RenderObjects(at);
    return at.open;
  }

 private:
  // Where the loop over the objects stands: how many objects are open, and
  // whether the innermost one is still in its properties.
  struct TObjectsAt {
    int open = 0;
    bool in_properties = false;
  };

  // The objects, as one loop over headers, properties and end markers, with
  // the open objects counted in `at` instead of held on the call stack, so
  // that it can begin and end between any two objects. Returns when the
  // root ends, or in a segment at the end of the input.
  void RenderObjects(TObjectsAt& at) {
    for (;;) {
      if (at.in_properties) {
        while (!reader_.AtEndMarker()) RenderProperty(NameRole::ObjectProperty);
        reader_.ExpectEndMarker();
        at.in_properties = false;
      }
      // Among the children of the innermost open object, or before the root.
      if (in_segment_ && reader_.AtInputEnd()) return;
      if (relay_ != nullptr && reader_.Consumed() >= relay_->NextStart()) {
        TakeSegment(at);
        continue;
      }
      if (at.open > 0 && reader_.AtEndMarker()) {
        reader_.ExpectEndMarker();
        --indent_depth_;
        PutIndent();
        PutText("end");
        PutText(kLineEnd);
        --nesting_;
        if (--at.open == 0) return;
        continue;
      }
      // One level more, as Level() counts it, for as long as the object is
      // open; its properties one indentation further in.
      if (nesting_ >= kMaxNestingDepth) throw EReadError(std::string(messages::kNestingTooDeep));
      ++nesting_;
      RenderHeader();
      ++indent_depth_;
      ++at.open;
      at.in_properties = true;
    }
  }

  // At or past the first object of the relay's next segment: the segment's
  // text in place of its bytes, where it fits.
  void TakeSegment(TObjectsAt& at) {
    const std::optional<TSegmentRelay::TTaken> taken = relay_->Take(reader_.Consumed(), at.open);
    if (!taken) return;
    PutText(taken->bytes);
    at.open = taken->open;
    nesting_ = taken->open;
    indent_depth_ = taken->open;
    reader_.SkipTo(taken->end);
  }

  // One more level of objects, lists, collections and items for as long as
  // the guard lives.
  NestingGuard Level() {
    return NestingGuard(nesting_, [] { throw EReadError(std::string(messages::kNestingTooDeep)); });
  }

  void PutText(std::string_view text) { sink_.EmitBytes(text.data(), text.size()); }

  // The name just read, when the text form reads it back as the same name in
  // `role`; else EReadError "Invalid name" at its first byte that it cannot
  // carry (at its length byte when it is empty).
  std::string_view Checked(std::string_view name, NameRole role) const {
    const std::size_t bad = UnreadableNameByte(name, role);
    if (bad != kReadsBack)
      reader_.Fail(messages::kInvalidName, name.empty() ? 1 : name.size() - bad);
    return name;
  }

  // A short text that `lay_out` writes into the room it is given, returning
  // its length, in one piece. The room is as large as a piece the sink copies
  // inline, which compilers cannot see is never read beyond the length.
  template <typename LayOut>
  void PutLaidOut(LayOut lay_out) {
    char text[TByteSink::kSmallPiece];
    static_assert(sizeof text >= kMaxIntegerText + 1 && sizeof text >= kMaxFloatText &&
                  sizeof text >= kMaxExactFloatText + 1);
    PutText(std::string_view(text, lay_out(text)));
  }

  void PutInteger(std::int32_t value) {
    PutLaidOut([value](char* text) { return PutIntegerText(value, text); });
  }

  // The indentation, and a line break with the indentation behind it, each
  // in one piece as far as kLineStarts reaches (62 levels).
  void PutIndent() { PutLineStart(2); }
  void PutNewLine() { PutLineStart(0); }
  void PutLineStart(std::size_t skip) {
    std::size_t left = indent_depth_ > 0 ? 2 * static_cast<std::size_t>(indent_depth_) : 0;
    std::size_t take = std::min(left, kLineStarts.size() - 2);
    PutText(kLineStarts.substr(skip, 2 - skip + take));
    for (left -= take; left > 0; left -= take) {
      take = std::min(left, kLineStarts.size() - 2);
      PutText(kLineStarts.substr(2, take));
    }
  }

  // "object Name: TClass [n]" or "inherited ...", from the prefix and names.
  void RenderHeader() {
    const ObjectPrefix prefix = reader_.FetchObjectPrefix();
    // Kept apart: the next fetch may reuse what the view shows.
    const std::string class_name(Checked(reader_.FetchNameView(), NameRole::ClassName));
    // The resource header holds the root class name; a longer one than it
    // takes would not come back as a form resource file.
    if (nesting_ == 1 && class_name.size() > max_root_class_name_)
      reader_.Fail<EInvalidImage>(messages::kClassNameTooLong, class_name.size() + 1);
    const std::string_view object_name = Checked(reader_.FetchNameView(), NameRole::ObjectName);
    PutIndent();
    // With both flags the object is inherited, and its text says so.
    PutText(prefix.flags & InheritedFlag ? "inherited "
            : prefix.flags & InlineFlag  ? "inline "
                                         : "object ");
    if (!object_name.empty()) {
      PutText(object_name);
      PutText(": ");
    }
    PutText(class_name);
    if (prefix.flags & PositionFlag) {
      PutText(" [");
      PutInteger(prefix.position);
      PutText("]");
    }
    PutText(kLineEnd);
  }

  // "Name = value"; the indentation goes out before anything is read.
  void RenderProperty(NameRole role) {
    const std::size_t indent = 2 * static_cast<std::size_t>(indent_depth_);
    std::uint8_t* const room =
        indent_depth_ >= 0 && indent <= TByteSink::kSmallPiece
            ? sink_.Room(indent + TByteSink::kSmallPiece + kPropertyEquals.size())
            : nullptr;
    std::string_view name;
    if (room != nullptr) {
      // As most lines are: the indentation, a name and " = " in the room
      // that one look at the sink's buffer found for all three.
      TByteSink::CopySmallPiece(room, reinterpret_cast<const std::uint8_t*>(kLineStarts.data()) + 2,
                                indent);
      sink_.Commit(indent);
      name = Checked(reader_.FetchNameView(), role);
      if (name.size() <= TByteSink::kSmallPiece) {
        TByteSink::CopySmallPiece(room + indent, reinterpret_cast<const std::uint8_t*>(name.data()),
                                  name.size());
        std::memcpy(room + indent + name.size(), kPropertyEquals.data(), kPropertyEquals.size());
        sink_.Commit(name.size() + kPropertyEquals.size());
      } else {
        PutText(name);
        PutText(kPropertyEquals);
      }
    } else {
      PutIndent();
      name = Checked(reader_.FetchNameView(), role);
      PutText(name);
      PutText(kPropertyEquals);
    }
    value_column_ = 2 * static_cast<std::size_t>(indent_depth_) + name.size() + 3;
    // An integer or a word, as most values are, goes out with the line end
    // in one piece; RenderValue takes the others.
    const std::uint8_t tag = reader_.PeekTag();
    if (IsIntegerTag(tag)) {
      const std::int32_t value = reader_.FetchInteger();
      if (std::uint8_t* const tail = sink_.Room(kMaxIntegerText + kLineEnd.size())) {
        const std::size_t count = PutIntegerText(value, reinterpret_cast<char*>(tail));
        std::memcpy(tail + count, kLineEnd.data(), kLineEnd.size());
        sink_.Commit(count + kLineEnd.size());
        return;
      }
      PutInteger(value);
    } else if (tag == TagByte(ValueTag::Identifier) || tag == TagByte(ValueTag::False) ||
               tag == TagByte(ValueTag::True) || tag == TagByte(ValueTag::Nil)) {
      // False, True and nil are words of the reader's own (see RenderValue).
      std::string_view word = reader_.FetchIdentifierView();
      if (tag == TagByte(ValueTag::Identifier)) word = Checked(word, NameRole::Identifier);
      std::uint8_t* const tail = word.size() <= TByteSink::kSmallPiece
                                     ? sink_.Room(TByteSink::kSmallPiece + kLineEnd.size())
                                     : nullptr;
      if (tail != nullptr) {
        TByteSink::CopySmallPiece(tail, reinterpret_cast<const std::uint8_t*>(word.data()),
                                  word.size());
        std::memcpy(tail + word.size(), kLineEnd.data(), kLineEnd.size());
        sink_.Commit(word.size() + kLineEnd.size());
        return;
      }
      PutText(word);
    } else {
      RenderValue();
    }
    PutText(kLineEnd);
  }

  // One value chosen by the low seven bits of its tag. A tag that names no
  // value (Null, or one outside the table) fails where it stands, so that a
  // text with a value missing is never written.
  void RenderValue() {
    switch (static_cast<ValueTag>(reader_.PeekTag() & 0x7F)) {
      case ValueTag::List:
        RenderList();
        break;
      case ValueTag::Int8:
      case ValueTag::Int16:
      case ValueTag::Int32:
        PutInteger(reader_.FetchInteger());
        break;
      case ValueTag::Extended: {
        const Extended value = reader_.FetchFloat();
        // Exact: a whole value with ".0", so that it reads back as a float.
        if (options_.exact_numbers) {
          PutText(FloatTextExact(value, WholeFloats::PointZero));
        } else {
          PutLaidOut([&value](char* text) { return PutFloatText(value, '.', text); });
        }
        break;
      }
      case ValueTag::ShortString:
      case ValueTag::LongString:
        RenderString(reader_.FetchStringView());
        break;
      case ValueTag::Identifier:
        PutText(Checked(reader_.FetchIdentifierView(), NameRole::Identifier));
        break;
      case ValueTag::False:
      case ValueTag::True:
      case ValueTag::Nil:
        // Words of the reader's own, which read back as these tags.
        PutText(reader_.FetchIdentifierView());
        break;
      case ValueTag::Binary:
        RenderBinary();
        break;
      case ValueTag::Set:
        RenderSet();
        break;
      case ValueTag::Collection:
        RenderCollection();
        break;
      default:
        RenderLaterValue();
    }
  }

  // Null as a property's value, and the values that later versions of the
  // format added; the whole tag byte must name one (with the high bit set it
  // names none). A Null is read as a value only here, where a property's
  // name has just been read and a value must follow: everywhere else a Null
  // ends a list, and RenderValue is not called for it.
  void RenderLaterValue() {
    const std::uint8_t tag = reader_.PeekTag();
    switch (static_cast<ValueTag>(tag)) {
      case ValueTag::Null:
        reader_.FetchTag();
        PutText("Null");
        break;
      case ValueTag::Single:
        reader_.FetchTag();
        PutIeeeWithSuffix(std::bit_cast<float>(reader_.FetchBits32()), 's');
        break;
      case ValueTag::Currency:
        reader_.FetchTag();
        PutText(CurrencyText(static_cast<std::int64_t>(reader_.FetchBits64())));
        PutText("c");
        break;
      case ValueTag::Date:
        reader_.FetchTag();
        PutIeeeWithSuffix(std::bit_cast<double>(reader_.FetchBits64()), 'd');
        break;
      case ValueTag::Int64:
        reader_.FetchTag();
        PutText(std::to_string(static_cast<std::int64_t>(reader_.FetchBits64())));
        break;
      case ValueTag::Double:
        // It comes back as an Extended: the text of the Extended that holds
        // the double exactly (exact: a whole value with ".0", as an Extended).
        reader_.FetchTag();
        PutText(
            FloatTextExact(Extended::FromDouble(std::bit_cast<double>(reader_.FetchBits64())),
                           options_.exact_numbers ? WholeFloats::PointZero : WholeFloats::Bare));
        break;
      case ValueTag::WString:
      case ValueTag::Utf8String:
        reader_.FetchUnits(units_);
        RenderUnits(units_);
        break;
      default:
        reader_.Fail(messages::kInvalidPropertyValue);
    }
  }

  // A single's or a double's text and its suffix; infinities and NaNs are
  // "INF" and "NAN" alone, as for an Extended, and read back as names.
  template <typename Float>
  void PutIeeeWithSuffix(Float value, char suffix) {
    PutLaidOut([value, suffix](char* text) {
      std::size_t length = 0;
      if constexpr (std::is_same_v<Float, float>) {
        length = PutSingleText(value, WholeFloats::Bare, text);
      } else {
        length = PutDoubleText(value, WholeFloats::Bare, text);
      }
      if (std::isfinite(value)) text[length++] = suffix;
      return length;
    });
  }

  void RenderList() {
    const NestingGuard level = Level();
    reader_.FetchTag();
    PutText("(");
    {
      IndentLevel items(indent_depth_);
      while (!reader_.AtEndMarker()) {
        PutNewLine();
        value_column_ = 2 * static_cast<std::size_t>(indent_depth_);
        RenderValue();
      }
      reader_.ExpectEndMarker();
    }
    PutText(")");
  }

  // Each name goes out as soon as it is read, so that a set cut short leaves
  // the names before the cut in the output. A set too long for one line
  // goes on on the next, one level deeper (see kSetLineLimit).
  void RenderSet() {
    PutText("[");
    std::size_t column = value_column_ + 1;
    bool first = true;
    reader_.FetchSet([&](std::string_view name) {
      Checked(name, NameRole::SetElement);
      if (!first && column + 2 + name.size() > kSetLineLimit) {
        PutText(",");
        const IndentLevel more(indent_depth_);
        PutNewLine();
        column = 2 * static_cast<std::size_t>(indent_depth_);
      } else if (!first) {
        PutText(", ");
        column += 2;
      }
      PutText(name);
      column += name.size();
      first = false;
    });
    PutText("]");
  }

  void RenderCollection() {
    const NestingGuard level = Level();
    reader_.FetchTag();
    PutText("<");
    {
      IndentLevel items(indent_depth_);
      while (!reader_.AtEndMarker()) {
        const NestingGuard item_level = Level();
        PutNewLine();
        PutText("item");
        if (IsIntegerTag(reader_.PeekTag())) {
          PutText(" [");
          RenderValue();
          PutText("]");
        }
        PutText(kLineEnd);
        reader_.ExpectListStart();
        {
          IndentLevel properties(indent_depth_);
          while (!reader_.AtEndMarker()) RenderProperty(NameRole::ItemProperty);
          reader_.ExpectEndMarker();
        }
        PutIndent();
        PutText("end");
      }
      reader_.ExpectEndMarker();
    }
    PutText(">");
  }

  // "{" and the bytes as hex digits, 32 bytes to a line from 32 bytes on; the
  // value passes through in pieces and is never held whole. A line's break
  // and indentation go out before its bytes are read, so that a value cut
  // short leaves them in the output as every other line start does.
  void RenderBinary() {
    reader_.FetchTag();
    PutText("{");
    {
      IndentLevel lines(indent_depth_);
      std::uint8_t count_bytes[4];
      reader_.FetchBytes(count_bytes, 4);
      std::int32_t count = LittleEndian32(count_bytes);
      const bool multi_line = count >= static_cast<std::int32_t>(kHexLineBytes);
      std::string line_start;
      if (multi_line) {
        line_start.assign(kLineEnd);
        line_start.append(2 * static_cast<std::size_t>(indent_depth_), ' ');
      }
      char digits[2 * kHexLineBytes];
      while (count > 0) {
        PutText(line_start);
        const std::size_t n = count < static_cast<std::int32_t>(kHexLineBytes)
                                  ? static_cast<std::size_t>(count)
                                  : kHexLineBytes;
        const auto* const chunk =
            reinterpret_cast<const std::uint8_t*>(reader_.FetchView(n).data());
        // Into the sink's buffer where it has the room, else through it.
        if (std::uint8_t* const room = sink_.Room(2 * n)) {
          HexFromBytes(chunk, n, reinterpret_cast<char*>(room));
          sink_.Commit(2 * n);
        } else {
          HexFromBytes(chunk, n, digits);
          PutText(std::string_view(digits, 2 * n));
        }
        count -= static_cast<std::int32_t>(n);
      }
    }
    PutText("}");
  }

  // Quoted runs and #codes, at most 64 bytes of the value per line (63 when
  // a double-byte character would be cut), " +" where a line goes on.
  // Positions count from 1: byte_at(1) is s[0], and length + 1 is just past
  // the end.
  void RenderString(std::string_view s) {
    const std::size_t length = s.size();
    if (length == 0) {
      PutText("''");
      return;
    }
    IndentLevel continuation(indent_depth_);
    if (length > kStringLineBytes) PutNewLine();
    TrailByteWalk walk(s, options_.lead_bytes);
    // A copy of the pointer, which no store to the output can be taken to change.
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    auto byte_at = [bytes](std::size_t position) { return bytes[position - 1]; };
    auto needs_code = [](unsigned char b) { return b < 32 || b == '\''; };
    std::size_t line_start = 1;  // the first byte of the current line
    std::size_t i = 1;           // the next byte to write
    while (i <= length) {
      bool line_full = false;
      if (needs_code(byte_at(i))) {
        // The bytes that need a code are below 100: two digits at most.
        PutLaidOut([code = byte_at(i)](char* text) -> std::size_t {
          text[0] = '#';
          text[1] = static_cast<char>(code >= 10 ? '0' + code / 10 : '0' + code);
          text[2] = static_cast<char>('0' + code % 10);
          return code >= 10 ? 3 : 2;
        });
        ++i;
        line_full = i - line_start >= kStringLineBytes;
      } else {
        const std::size_t run_start = i;
        // The run ends at a byte that needs a code, at the end of the value or
        // where the line is full.
        const std::size_t stop = std::min(length + 1, line_start + kStringLineBytes);
        i = run_start + 1 + QuotableRun(bytes + run_start, stop - run_start - 1);
        if (i - line_start >= kStringLineBytes) {
          line_full = true;
          if (walk.IsTrailByte(i)) --i;
        }
        // The run between its apostrophes in one piece: it is no longer than
        // a line, which a small piece holds.
        const std::size_t count = i - run_start;
        static_assert(kStringLineBytes <= TByteSink::kSmallPiece);
        if (std::uint8_t* const room = sink_.Room(count + 2)) {
          room[0] = '\'';
          TByteSink::CopySmallPiece(room + 1, bytes + run_start - 1, count);
          room[count + 1] = '\'';
          sink_.Commit(count + 2);
        } else {
          PutText("'");
          PutText(s.substr(run_start - 1, count));
          PutText("'");
        }
      }
      if (line_full && i <= length) {
        PutText(" +");
        PutNewLine();
        line_start = i;
      }
    }
  }

  // The string rule of RenderString over UTF-16 units: every unit below 32,
  // the apostrophe and every unit above 126 as a "#" code ("#1055"), the
  // rest in quoted runs, at most 64 units to a line; no lead bytes apply.
  void RenderUnits(std::u16string_view units) {
    const std::size_t length = units.size();
    if (length == 0) {
      PutText("''");
      return;
    }
    IndentLevel continuation(indent_depth_);
    if (length > kStringLineBytes) PutNewLine();
    auto needs_code = [](char16_t unit) { return unit < 32 || unit == '\'' || unit > 126; };
    std::size_t line_start = 0;  // the first unit of the current line
    std::size_t i = 0;           // the next unit to write
    while (i < length) {
      bool line_full = false;
      if (needs_code(units[i])) {
        PutLaidOut([unit = units[i]](char* text) {
          text[0] = '#';
          return 1 + PutIntegerText(unit, text + 1);
        });
        ++i;
        line_full = i - line_start >= kStringLineBytes;
      } else {
        // A run of printable ASCII, up to where the line is full.
        char run[kStringLineBytes + 2] = {'\''};
        const std::size_t stop = std::min(length, line_start + kStringLineBytes);
        std::size_t count = NarrowQuotableRun(units.data() + i, stop - i, run + 1);
        i += count;
        run[++count] = '\'';
        PutText(std::string_view(run, count + 1));
        line_full = i - line_start >= kStringLineBytes;
      }
      if (line_full && i < length) {
        PutText(" +");
        PutNewLine();
        line_start = i;
      }
    }
  }

  TReader& reader_;
  TByteSink& sink_;
  const TConvertOptions& options_;
  std::size_t max_root_class_name_;
  std::int32_t indent_depth_ = 0;  // two spaces per unit at each line start
  std::size_t value_column_ = 0;   // where on its line the current value starts
  int nesting_ = 0;
  TSegmentRelay* relay_ = nullptr;
  bool in_segment_ = false;  // rendering a segment on its own
  std::u16string units_;     // of the WString or UTF8String value being rendered
};

// The rendering of the form stream that `reader` reads, with a relay when
// one is given, and a bound on the root class name's length.
void RenderWith(TReader& reader, TStream& output, const TConvertOptions& options,
                std::size_t max_root_class_name, TSegmentRelay* relay) {
  TByteSink sink(output, TByteSink::kConversionBuffer);
  try {
    reader.CheckSignature();
    Renderer(reader, sink, options, max_root_class_name).RenderObject(relay);
  } catch (Exception& error) {
    // A write that failed is the output's failure, at no place of the input.
    if (dynamic_cast<const EWriteError*>(&error) == nullptr) reader.PlaceWhereStopped(error);
    // The text rendered so far still goes out; a failure of that last write
    // takes the place of the error that ended the conversion.
    sink.Release();
    throw;
  } catch (...) {
    sink.Release();
    throw;
  }
  sink.Release();
}

// One segment on its own, on either thread (see TSegmentRelay).
TSegmentDone RenderAlone(const TSegment& segment, TMemoryStream& output,
                         const TConvertOptions& options) noexcept {
  TSegmentDone done;
  try {
    TSegmentInput input(segment.Bytes());
    TReader reader(input);
    TByteSink sink(output);
    done.open = Renderer(reader, sink, options, std::string::npos).RenderSegment(segment.open);
    sink.Release();
    done.ok = done.open > 0;
  } catch (...) {
    // Rendered again by the thread that meets it, which reports what fails.
    done.ok = false;
  }
  return done;
}

std::size_t RenderInSegments(TStream& input, TStream& output, const TConvertOptions& options,
                             std::size_t max_root_class_name, std::size_t segment_bytes,
                             bool wait_always) {
  TBinarySegments segments(input, segment_bytes);
  std::size_t taken = 0;
  try {
    // The reader releases the segments (gives back what it read ahead)
    // before they release the input; the relay ends its thread first.
    TReader reader(segments);
    TSegmentRelay relay(
        segments,
        [&options](const TSegment& segment, TMemoryStream& text) {
          return RenderAlone(segment, text, options);
        },
        wait_always);
    RenderWith(reader, output, options, max_root_class_name, &relay);
    taken = relay.Taken();
  } catch (...) {
    segments.Release();
    throw;
  }
  segments.Release();
  return taken;
}

// BinaryToText, with a bound on the root class name's length: a long stream
// by two threads.
void RenderForm(TStream& input, TStream& output, const TConvertOptions& options,
                std::size_t max_root_class_name) {
  if (options.second_thread && HasAtLeast(input, kTwoThreadsFrom)) {
    RenderInSegments(input, output, options, max_root_class_name, kSegmentBytes, false);
    return;
  }
  TReader reader(input);
  RenderWith(reader, output, options, max_root_class_name, nullptr);
}

}  // namespace

std::size_t BinaryToTextInSegments(TStream& input, TStream& output, const TConvertOptions& options,
                                   std::size_t segment_bytes, bool wait_always) {
  return RenderInSegments(input, output, options, std::string::npos, segment_bytes, wait_always);
}

void BinaryToText(TStream& input, TStream& output, const TConvertOptions& options) {
  RenderForm(input, output, options, std::string::npos);
}

void ResourceToText(TStream& input, TStream& output, const TConvertOptions& options) {
  SkipResourceHeader(input);
  // What comes back must fit a resource header again.
  RenderForm(input, output, options, kMaxResourceNameLength);
}

}  // namespace formfile

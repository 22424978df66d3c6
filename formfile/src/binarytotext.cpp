#include "formfile/binarytotext.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "formfile/errors.h"
#include "formfile/settings.h"
#include "littleendian.h"
#include "nesting.h"
#include "numbertext.h"
#include "reader.h"
#include "resourceheader.h"
#include "textname.h"
#include "valuetag.h"
#include "writer.h"

namespace formfile {

namespace {

constexpr std::size_t kStringLineBytes = 64;  // bytes of a string value per line
constexpr std::size_t kHexLineBytes = 32;     // bytes of a binary value per line
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kLineEnd = "\r\n";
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
  explicit TrailByteWalk(std::string_view text) : text_(text), lead_bytes_(LeadByteTable()) {}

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
  Renderer(TReader& reader, TWriter& writer, std::size_t max_root_class_name)
      : reader_(reader), writer_(writer), max_root_class_name_(max_root_class_name) {}

  // One object record: its header line, properties, children and "end".
  void RenderObject() {
    const NestingGuard level = Level();
    RenderHeader();
    {
      IndentLevel body(indent_depth_);
      while (!reader_.AtEndMarker()) RenderProperty(NameRole::ObjectProperty);
      reader_.ExpectEndMarker();
      while (!reader_.AtEndMarker()) RenderObject();
      reader_.ExpectEndMarker();
    }
    PutIndent();
    PutText("end");
    PutText(kLineEnd);
  }

 private:
  // One more level of objects, lists, collections and items for as long as
  // the guard lives.
  NestingGuard Level() {
    return NestingGuard(nesting_, [] { throw EReadError(std::string(messages::kNestingTooDeep)); });
  }

  void PutText(std::string_view text) { writer_.EmitBytes(text.data(), text.size()); }

  // The name just read, when the text form reads it back as the same name in
  // `role`; else EReadError "Invalid name" at its first byte that it cannot
  // carry (at its length byte when it is empty).
  const std::string& Checked(const std::string& name, NameRole role) const {
    const std::size_t bad = UnreadableNameByte(name, role);
    if (bad != kReadsBack)
      reader_.Fail(messages::kInvalidName, name.empty() ? 1 : name.size() - bad);
    return name;
  }

  void PutIndent() {
    static constexpr std::string_view kSpaces =
        "                                                                ";
    for (std::size_t left = indent_depth_ > 0 ? 2 * static_cast<std::size_t>(indent_depth_) : 0;
         left > 0;) {
      const std::size_t take = left < kSpaces.size() ? left : kSpaces.size();
      PutText(kSpaces.substr(0, take));
      left -= take;
    }
  }

  void PutNewLine() {
    PutText(kLineEnd);
    PutIndent();
  }

  // "object Name: TClass [n]" or "inherited ...", from the prefix and names.
  void RenderHeader() {
    const ObjectPrefix prefix = reader_.FetchObjectPrefix();
    const std::string class_name = reader_.FetchName();
    Checked(class_name, NameRole::ClassName);
    // The resource header holds the root class name; a longer one than it
    // takes would not come back as a form resource file.
    if (nesting_ == 1 && class_name.size() > max_root_class_name_)
      reader_.Fail<EInvalidImage>(messages::kClassNameTooLong, class_name.size() + 1);
    const std::string object_name = reader_.FetchName();
    Checked(object_name, NameRole::ObjectName);
    PutIndent();
    PutText(prefix.flags & InheritedFlag ? "inherited " : "object ");
    if (!object_name.empty()) {
      PutText(object_name);
      PutText(": ");
    }
    PutText(class_name);
    if (prefix.flags & PositionFlag) {
      PutText(" [");
      PutText(IntegerText(prefix.position));
      PutText("]");
    }
    PutText(kLineEnd);
  }

  // "Name = value"; the indentation goes out before anything is read.
  void RenderProperty(NameRole role) {
    PutIndent();
    const std::string name = reader_.FetchName();
    PutText(Checked(name, role));
    PutText(" = ");
    value_column_ = 2 * static_cast<std::size_t>(indent_depth_) + name.size() + 3;
    RenderValue();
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
        PutText(IntegerText(reader_.FetchInteger()));
        break;
      case ValueTag::Extended:
        PutText(FloatText(reader_.FetchFloat()));
        break;
      case ValueTag::ShortString:
      case ValueTag::LongString:
        RenderString(reader_.FetchString());
        break;
      case ValueTag::Identifier:
      case ValueTag::False:
      case ValueTag::True:
      case ValueTag::Nil:
        PutText(Checked(reader_.FetchIdentifier(), NameRole::Identifier));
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
        reader_.Fail(messages::kInvalidPropertyValue);
    }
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
    reader_.FetchSet([&](const std::string& name) {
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
      std::uint8_t chunk[kHexLineBytes];
      char digits[2 * kHexLineBytes];
      while (count > 0) {
        PutText(line_start);
        const std::size_t n = count < static_cast<std::int32_t>(kHexLineBytes)
                                  ? static_cast<std::size_t>(count)
                                  : kHexLineBytes;
        reader_.FetchBytes(chunk, n);
        HexText(chunk, n, digits);
        PutText(std::string_view(digits, 2 * n));
        count -= static_cast<std::int32_t>(n);
      }
    }
    PutText("}");
  }

  // Two digits per byte from "0123456789ABCDEF", high nibble first, into
  // `digits` (room for 2 * n). Four bytes at a time: their nibbles are spread
  // to one per byte of a 64-bit word and turned into digits together.
  static void HexText(const std::uint8_t* bytes, std::size_t n, char* digits) {
    constexpr std::uint64_t kLowNibbles = 0x000F000F000F000Full;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      std::uint64_t spread = static_cast<std::uint64_t>(bytes[i]) |
                             static_cast<std::uint64_t>(bytes[i + 1]) << 16 |
                             static_cast<std::uint64_t>(bytes[i + 2]) << 32 |
                             static_cast<std::uint64_t>(bytes[i + 3]) << 48;
      // Byte 2k holds the high nibble of byte k, byte 2k + 1 its low nibble.
      const std::uint64_t nibbles = (spread >> 4 & kLowNibbles) | (spread & kLowNibbles) << 8;
      // '0' + n, and 7 more where n is 10 or above (bit 4 of n + 6).
      const std::uint64_t letters = (nibbles + 6 * kOnes) >> 4 & kOnes;
      spread = nibbles + '0' * kOnes + 7 * letters;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(digits + 2 * i, &spread, 8);  // byte k of the word is digit k
      } else {
        for (std::size_t k = 0; k < 8; ++k)
          digits[2 * i + k] = static_cast<char>(spread >> (8 * k));
      }
    }
    for (; i < n; ++i) {
      digits[2 * i] = kHexDigits[bytes[i] >> 4];
      digits[2 * i + 1] = kHexDigits[bytes[i] & 15];
    }
  }

  // Quoted runs and #codes, at most 64 bytes of the value per line (63 when
  // a double-byte character would be cut), " +" where a line goes on.
  // Positions count from 1: byte_at(1) is s[0], and length + 1 is just past
  // the end.
  void RenderString(const std::string& s) {
    const std::size_t length = s.size();
    if (length == 0) {
      PutText("''");
      return;
    }
    IndentLevel continuation(indent_depth_);
    if (length > kStringLineBytes) PutNewLine();
    TrailByteWalk walk(s);
    auto byte_at = [&](std::size_t position) {
      return static_cast<unsigned char>(s[position - 1]);
    };
    auto needs_code = [](unsigned char b) { return b < 32 || b == '\''; };
    std::size_t line_start = 1;  // the first byte of the current line
    std::size_t i = 1;           // the next byte to write
    while (i <= length) {
      bool line_full = false;
      if (needs_code(byte_at(i))) {
        PutText("#");
        PutText(IntegerText(byte_at(i)));
        ++i;
        line_full = i - line_start >= kStringLineBytes;
      } else {
        const std::size_t run_start = i;
        do {
          ++i;
        } while (i <= length && !needs_code(byte_at(i)) && i - line_start < kStringLineBytes);
        if (i - line_start >= kStringLineBytes) {
          line_full = true;
          if (walk.IsTrailByte(i)) --i;
        }
        PutText("'");
        PutText(std::string_view(s).substr(run_start - 1, i - run_start));
        PutText("'");
      }
      if (line_full && i <= length) {
        PutText(" +");
        PutNewLine();
        line_start = i;
      }
    }
  }

  TReader& reader_;
  TWriter& writer_;
  std::size_t max_root_class_name_;
  std::int32_t indent_depth_ = 0;  // two spaces per unit at each line start
  std::size_t value_column_ = 0;   // where on its line the current value starts
  int nesting_ = 0;
};

// BinaryToText, with a bound on the root class name's length.
void RenderForm(TStream& input, TStream& output, std::size_t max_root_class_name) {
  TReader reader(input);
  DecimalPointGuard decimal_point;
  TWriter writer(output);
  try {
    reader.CheckSignature();
    Renderer(reader, writer, max_root_class_name).RenderObject();
  } catch (Exception& error) {
    reader.PlaceWhereStopped(error);
    // The text rendered so far still goes out; a failure of that last write
    // takes the place of the error that ended the conversion.
    writer.Release();
    throw;
  } catch (...) {
    writer.Release();
    throw;
  }
  writer.Release();
}

}  // namespace

void BinaryToText(TStream& input, TStream& output) { RenderForm(input, output, std::string::npos); }

void ResourceToText(TStream& input, TStream& output) {
  SkipResourceHeader(input);
  // What comes back must fit a resource header again.
  RenderForm(input, output, kMaxResourceNameLength);
}

}  // namespace formfile

// Re-encodes a binary form stream the way its text form comes back: the
// smallest integer tags, ShortString up to 255 bytes, no prefix flags but
// inherited, inline (without inherited) and position, floats as precise as
// their text (whole ones within 32 bits become integers), and each value of
// a later version as the encoding writes its text: in the classic one every
// number as an Extended, Null as an identifier, positions only when greater
// than 0; in the later ones Null, Single, Currency, Date and Int64 with their
// own tags, and strings by their characters (WString where a character is
// above 255, UTF8String in the UTF-8 encoding where one is above 127). With
// exact numbers every float keeps its value and a whole one stays a float
// (its text has ".0", read back rounded once to the nearest value).
// Converting a stream to text and back gives exactly this stream, or fails
// where this says the encoding cannot hold the stream.
#pragma once

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "exactnumber.h"
#include "formfile/asciitext.h"
#include "formfile/options.h"
#include "littleendian.h"
#include "numbertext.h"
#include "reader.h"
#include "unicodetext.h"
#include "writer.h"

namespace testing_support {

class CanonicalStream {
 public:
  CanonicalStream(formfile::TReader& reader, formfile::TWriter& writer,
                  const formfile::TConvertOptions& options = {})
      : reader_(reader), writer_(writer), options_(options) {}

  // False when the text of the stream does not convert back in the
  // options' encoding.
  bool Object() {
    const formfile::ObjectPrefix prefix = reader_.FetchObjectPrefix();
    std::uint8_t flags = prefix.flags & formfile::InheritedFlag;
    if ((prefix.flags & formfile::InlineFlag) && flags == 0) flags |= formfile::InlineFlag;
    if ((prefix.flags & formfile::PositionFlag) && (prefix.position > 0 || Later()))
      flags |= formfile::PositionFlag;
    writer_.EmitObjectPrefix(flags, prefix.position);
    if (!Name(reader_.FetchName()) || !Name(reader_.FetchName())) return false;
    if (!Properties()) return false;
    while (!reader_.AtEndMarker())
      if (!Object()) return false;
    reader_.ExpectEndMarker();
    writer_.EmitEndMarker();
    return true;
  }

 private:
  using ValueTag = formfile::ValueTag;

  bool Later() const { return options_.encoding != formfile::Encoding::Classic; }
  bool Utf8() const { return options_.encoding == formfile::Encoding::Utf8; }

  // Whether the encoding's tokenizer reads the name: the classic one reads
  // no character outside ASCII.
  bool ReadsBack(const std::string& name) const {
    return Later() ||
           std::none_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
  }
  // A name as it stands.
  bool Name(const std::string& name) {
    writer_.EmitName(name);
    return ReadsBack(name);
  }

  bool Properties() {
    while (!reader_.AtEndMarker()) {
      if (!Name(reader_.FetchName()) || !Value(true)) return false;
    }
    reader_.ExpectEndMarker();
    writer_.EmitEndMarker();
    return true;
  }

  // A word of the text: Null where the encoding has it for a property.
  bool Word(const std::string& word, bool of_property) {
    if (of_property && Later() && formfile::SameText(word, "Null")) {
      writer_.EmitTag(ValueTag::Null);
      return true;
    }
    writer_.EmitIdentifier(word);
    return ReadsBack(word);
  }

  // A decimal number's text read back as an Extended, by the options.
  formfile::Extended Read(const std::string& text) const {
    return options_.exact_numbers ? formfile::ParseFloatExact(text) : formfile::ParseFloat(text);
  }
  // How whole floats are written, by the options.
  formfile::WholeFloats Whole() const {
    return options_.exact_numbers ? formfile::WholeFloats::PointZero : formfile::WholeFloats::Bare;
  }

  // A float's text read back: a name, an integer or a float by its shape.
  void FloatText(const std::string& text) {
    if (text == "INF" || text == "NAN") {
      writer_.EmitIdentifier(text);
    } else if (text.find_first_of(".E") != std::string::npos) {
      writer_.EmitFloat(Read(text));
    } else {
      Digits(text);
    }
  }

  // An integer's text read back.
  void Digits(const std::string& text) {
    std::int64_t value = 0;
    if (!formfile::IsDecimalBeyond32Bits(text)) {
      writer_.EmitInteger(formfile::ParseInteger(text));
    } else if (Later() && formfile::ParseDecimalInt64(text, value)) {
      writer_.EmitInt64(ValueTag::Int64, value);
    } else {
      writer_.EmitFloat(Read(text));
    }
  }

  // A string of bytes (characters up to 255) or of units.
  bool Units(const std::u16string& units) {
    const char16_t widest = units.empty() ? 0 : *std::max_element(units.begin(), units.end());
    if (Utf8() && widest > 127) {
      std::string bytes;
      if (formfile::AppendUtf8FromUtf16(units, bytes) != formfile::kValidText) return false;
      writer_.EmitUtf8String(bytes);
    } else if (widest > 255) {
      if (!Later()) return false;
      writer_.EmitWideString(units);
    } else {
      writer_.EmitString(std::string(units.begin(), units.end()));
    }
    return true;
  }

  bool Value(bool of_property) {
    switch (static_cast<ValueTag>(reader_.PeekTag())) {
      case ValueTag::Null:
        reader_.FetchTag();
        return Word("Null", of_property);
      case ValueTag::Single: {
        reader_.FetchTag();
        const auto value = std::bit_cast<float>(reader_.FetchBits32());
        const std::string text = formfile::SingleText(value);
        if (text == "INF" || text == "NAN") {
          writer_.EmitIdentifier(text);
        } else if (Later()) {
          writer_.EmitSingle(value);
        } else {
          writer_.EmitFloat(formfile::Extended::FromDouble(value));
        }
        return true;
      }
      case ValueTag::Date: {
        reader_.FetchTag();
        const auto value = std::bit_cast<double>(reader_.FetchBits64());
        const std::string text = formfile::DoubleText(value);
        if (text == "INF" || text == "NAN") {
          writer_.EmitIdentifier(text);
        } else if (Later()) {
          writer_.EmitDouble(ValueTag::Date, value);
        } else {
          writer_.EmitFloat(formfile::Extended::FromDouble(value));
        }
        return true;
      }
      case ValueTag::Currency: {
        reader_.FetchTag();
        const auto value = static_cast<std::int64_t>(reader_.FetchBits64());
        if (Later()) {
          writer_.EmitInt64(ValueTag::Currency, value);
        } else {
          writer_.EmitFloat(formfile::ParseFloatExact(formfile::CurrencyText(value)));
        }
        return true;
      }
      case ValueTag::Int64:
        reader_.FetchTag();
        Digits(std::to_string(static_cast<std::int64_t>(reader_.FetchBits64())));
        return true;
      case ValueTag::Double:
        reader_.FetchTag();
        FloatText(formfile::FloatTextExact(
            formfile::Extended::FromDouble(std::bit_cast<double>(reader_.FetchBits64())), Whole()));
        return true;
      case ValueTag::WString:
      case ValueTag::Utf8String: {
        std::u16string units;
        reader_.FetchUnits(units);
        return Units(units);
      }
      default:
        break;
    }
    switch (static_cast<ValueTag>(reader_.PeekTag() & 0x7F)) {
      case ValueTag::List:
        reader_.FetchTag();
        writer_.EmitListStart();
        while (!reader_.AtEndMarker())
          if (!Value(false)) return false;
        reader_.ExpectEndMarker();
        writer_.EmitEndMarker();
        return true;
      case ValueTag::Int8:
      case ValueTag::Int16:
      case ValueTag::Int32:
        writer_.EmitInteger(reader_.FetchInteger());
        return true;
      case ValueTag::Extended: {
        const formfile::Extended value = reader_.FetchFloat();
        FloatText(options_.exact_numbers ? formfile::FloatTextExact(value, Whole())
                                         : formfile::FloatText(value));
        return true;
      }
      case ValueTag::ShortString:
      case ValueTag::LongString: {
        const std::string bytes = reader_.FetchString();
        std::u16string units;
        for (const char c : bytes) units += static_cast<unsigned char>(c);
        return Units(units);
      }
      case ValueTag::Identifier:
      case ValueTag::False:
      case ValueTag::True:
      case ValueTag::Nil:
        return Word(reader_.FetchIdentifier(), of_property);
      case ValueTag::Binary: {
        reader_.FetchTag();
        std::uint8_t count_bytes[4];
        reader_.FetchBytes(count_bytes, 4);
        const std::int32_t count = formfile::LittleEndian32(count_bytes);
        std::string data(count > 0 ? static_cast<std::size_t>(count) : 0, '\0');
        reader_.FetchBytes(data.data(), data.size());
        writer_.EmitBinary(
            [&](formfile::TStream& payload) { payload.WriteBuffer(data.data(), data.size()); });
        return true;
      }
      case ValueTag::Set: {
        writer_.EmitTag(ValueTag::Set);
        bool reads_back = true;
        reader_.FetchSet([&](const std::string& name) { reads_back = Name(name) && reads_back; });
        writer_.EmitName("");
        return reads_back;
      }
      case ValueTag::Collection:
        reader_.FetchTag();
        writer_.EmitTag(ValueTag::Collection);
        while (!reader_.AtEndMarker()) {
          if (formfile::IsIntegerTag(reader_.PeekTag())) {
            const std::int32_t index = reader_.FetchInteger();
            if (index != -1 || Later()) writer_.EmitInteger(index);
          }
          reader_.ExpectListStart();
          writer_.EmitListStart();
          if (!Properties()) return false;
        }
        reader_.ExpectEndMarker();
        writer_.EmitEndMarker();
        return true;
      default:
        return true;  // nothing, as the text has nothing for it
    }
  }

  formfile::TReader& reader_;
  formfile::TWriter& writer_;
  formfile::TConvertOptions options_;
};

// The canonical form of a whole form stream ("TPF0" and the root object) in
// the options' encoding and float text; none when its text does not convert
// back in that encoding (a character above 255 in the classic one, half a
// surrogate pair in the UTF-8 one).
inline std::optional<std::string> CanonicalIn(const std::string& stream,
                                              const formfile::TConvertOptions& options) {
  formfile::TMemoryStream input, output;
  input.WriteBuffer(stream.data(), stream.size());
  input.SetPosition(0);
  {
    formfile::TReader reader(input);
    formfile::TWriter writer(output);
    reader.CheckSignature();
    writer.EmitSignature();
    if (!CanonicalStream(reader, writer, options).Object()) return std::nullopt;
    writer.Release();
  }
  return std::string(output.Memory(), static_cast<std::size_t>(output.Size()));
}

// The same in the classic encoding, for a stream of the classic tags.
inline std::string Canonical(const std::string& stream) { return *CanonicalIn(stream, {}); }

}  // namespace testing_support

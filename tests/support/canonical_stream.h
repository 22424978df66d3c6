// Re-encodes a binary form stream the way its text form comes back: the
// smallest integer tags, ShortString up to 255 bytes, positions only when
// greater than 0, no prefix flags but inherited and position, and floats as
// precise as their 15-digit text (whole ones within 32 bits become integers).
// Converting a stream to text and back gives exactly this stream.
#pragma once

#include <string>

#include "littleendian.h"
#include "numbertext.h"
#include "reader.h"
#include "writer.h"

namespace testing_support {

class CanonicalStream {
 public:
  CanonicalStream(formfile::TReader& reader, formfile::TWriter& writer)
      : reader_(reader), writer_(writer) {}

  void Object() {
    const formfile::ObjectPrefix prefix = reader_.FetchObjectPrefix();
    std::uint8_t flags = prefix.flags & formfile::InheritedFlag;
    if ((prefix.flags & formfile::PositionFlag) && prefix.position > 0)
      flags |= formfile::PositionFlag;
    writer_.EmitObjectPrefix(flags, prefix.position);
    writer_.EmitName(reader_.FetchName());
    writer_.EmitName(reader_.FetchName());
    Properties();
    while (!reader_.AtEndMarker()) Object();
    reader_.ExpectEndMarker();
    writer_.EmitEndMarker();
  }

 private:
  void Properties() {
    while (!reader_.AtEndMarker()) {
      writer_.EmitName(reader_.FetchName());
      Value();
    }
    reader_.ExpectEndMarker();
    writer_.EmitEndMarker();
  }

  void Value() {
    using formfile::ValueTag;
    switch (static_cast<ValueTag>(reader_.PeekTag() & 0x7F)) {
      case ValueTag::List:
        reader_.FetchTag();
        writer_.EmitListStart();
        while (!reader_.AtEndMarker()) Value();
        reader_.ExpectEndMarker();
        writer_.EmitEndMarker();
        break;
      case ValueTag::Int8:
      case ValueTag::Int16:
      case ValueTag::Int32:
        writer_.EmitInteger(reader_.FetchInteger());
        break;
      case ValueTag::Extended: {
        const std::string text = formfile::FloatText(reader_.FetchFloat());
        // The text is read back as a name, an integer or a float by its shape.
        if (text == "INF" || text == "NAN") {
          writer_.EmitIdentifier(text);
        } else if (text.find_first_of(".E") == std::string::npos &&
                   !formfile::IsDecimalBeyond32Bits(text)) {
          writer_.EmitInteger(formfile::ParseInteger(text));
        } else {
          writer_.EmitFloat(formfile::ParseFloat(text));
        }
        break;
      }
      case ValueTag::ShortString:
      case ValueTag::LongString:
        writer_.EmitString(reader_.FetchString());
        break;
      case ValueTag::Identifier:
      case ValueTag::False:
      case ValueTag::True:
      case ValueTag::Nil:
        writer_.EmitIdentifier(reader_.FetchIdentifier());
        break;
      case ValueTag::Binary: {
        reader_.FetchTag();
        std::uint8_t count_bytes[4];
        reader_.FetchBytes(count_bytes, 4);
        const std::int32_t count = formfile::LittleEndian32(count_bytes);
        std::string data(count > 0 ? static_cast<std::size_t>(count) : 0, '\0');
        reader_.FetchBytes(data.data(), data.size());
        writer_.EmitBinary(
            [&](formfile::TStream& payload) { payload.WriteBuffer(data.data(), data.size()); });
        break;
      }
      case ValueTag::Set:
        writer_.EmitTag(ValueTag::Set);
        reader_.FetchSet([&](const std::string& name) { writer_.EmitName(name); });
        writer_.EmitName("");
        break;
      case ValueTag::Collection:
        reader_.FetchTag();
        writer_.EmitTag(ValueTag::Collection);
        while (!reader_.AtEndMarker()) {
          if (formfile::IsIntegerTag(reader_.PeekTag()))
            writer_.EmitInteger(reader_.FetchInteger());
          reader_.ExpectListStart();
          writer_.EmitListStart();
          Properties();
        }
        reader_.ExpectEndMarker();
        writer_.EmitEndMarker();
        break;
      default:
        break;  // nothing, as the text has nothing for it
    }
  }

  formfile::TReader& reader_;
  formfile::TWriter& writer_;
};

// The canonical form of a whole form stream ("TPF0" and the root object).
inline std::string Canonical(const std::string& stream) {
  formfile::TMemoryStream input, output;
  input.WriteBuffer(stream.data(), stream.size());
  input.SetPosition(0);
  {
    formfile::TReader reader(input);
    formfile::TWriter writer(output);
    reader.CheckSignature();
    writer.EmitSignature();
    CanonicalStream(reader, writer).Object();
    writer.Release();
  }
  return std::string(output.Memory(), static_cast<std::size_t>(output.Size()));
}

}  // namespace testing_support

// Reading a binary form stream one piece at a time: objects, their
// properties and the properties' typed values, in the order the stream holds
// them, with the failures and failure places of the conversions.
//
//   formfile::TFileStream in("Main.dfm", formfile::TFileStream::Mode::OpenRead);
//   formfile::TFormReader reader(in);
//   for (auto event = reader.Next(); event != formfile::FormEvent::EndOfForm;
//        event = reader.Next()) {
//     if (event == formfile::FormEvent::Object) std::cout << reader.Object().class_name << "\n";
//   }
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formfile/stream.h"

namespace formfile {

// The kinds of value a property holds. False, True and nil are identifiers
// (their own tags in the stream; TFormValue::tag tells them apart, as it
// tells the tags of each kind apart). Later kinds are added at the end, so
// that the numbers here stay as they are.
enum class ValueKind : std::uint8_t {
  Integer,     // Int8, Int16, Int32, and Int64 (tag 19)
  Float,       // Extended: 10 bytes, an 80-bit value; Single (15), Date (17)
               // and Double (21), whose values an 80-bit value holds exactly
  String,      // ShortString, LongString: bytes of the form's code page
  Identifier,  // Identifier, False, True, Nil
  Binary,      // bytes
  Set,         // element names
  List,        // values
  Collection,  // items
  // From later versions of the format (tags 0 and 15 to 21):
  Null,        // a property whose value is Null
  Currency,    // Currency (16): `integer` holds the amount times 10000
  WideString,  // WString (18), UTF8String (20): `units` holds its UTF-16 units
};

// The tags of the stream's values that later versions of the format added,
// 15 to 21.
inline constexpr std::uint8_t kFirstLaterTag = 15;
inline constexpr std::uint8_t kLastLaterTag = 21;

struct TFormProperty;

// One item of a collection: its index when the stream gives one, and its
// properties.
struct TCollectionItem {
  std::optional<std::int64_t> index;
  std::vector<TFormProperty> properties;
  bool operator==(const TCollectionItem&) const = default;
};

// One value. The fields that its kind does not use stay empty.
struct TFormValue {
  ValueKind kind = ValueKind::Integer;
  std::uint8_t tag = 0;                     // the tag byte as the stream holds it
  std::int64_t integer = 0;                 // Integer, Currency
  std::array<std::uint8_t, 10> extended{};  // Float: the 80-bit value (as stored for Extended)
  std::string bytes;                        // String, Identifier, Binary
  std::u16string units;                     // WideString
  std::vector<std::string> elements;        // Set
  std::vector<TFormValue> items;            // List
  std::vector<TCollectionItem> collection;  // Collection

  // A Float as the nearest double (infinity beyond its range, a NaN for a
  // NaN; a Date or a Double exactly); an Integer as the nearest double; a
  // Currency as the double nearest to its amount.
  double Double() const;
  bool operator==(const TFormValue&) const = default;
};

struct TFormProperty {
  std::string name;
  TFormValue value;
  bool operator==(const TFormProperty&) const = default;
};

// The head of an object record.
struct TObjectHeader {
  // The prefix's flags (0 when the record has none); `position` is set only
  // when they hold kPositionFlag.
  static constexpr std::uint8_t kInheritedFlag = 1;
  static constexpr std::uint8_t kPositionFlag = 2;
  // An inline object (a frame), as later versions write.
  static constexpr std::uint8_t kInlineFlag = 4;
  std::uint8_t flags = 0;
  std::int32_t position = 0;
  std::string class_name;
  std::string object_name;  // empty for an object without a name

  bool Inherited() const { return (flags & kInheritedFlag) != 0; }
  bool HasPosition() const { return (flags & kPositionFlag) != 0; }
  bool Inline() const { return (flags & kInlineFlag) != 0; }
};

// What TFormReader::Next found.
enum class FormEvent : std::uint8_t {
  Object,       // an object's head (Object()); its properties and children follow
  Property,     // a property's name (PropertyName()); Value() reads its value
  EndOfObject,  // the end of the object opened last
  EndOfForm,    // the end of the root object: nothing more is read
};

class TFormReader {
 public:
  enum class Start : std::uint8_t {
    ResourceFile,  // a 16-bit resource header, then the form stream
    FormStream,    // the form stream itself, from "TPF0"
  };

  // Starts at the input's position: checks the resource header (EInvalidImage
  // "Invalid stream format") when there is one, then the signature
  // (EReadError "Invalid stream format"). The input is not owned and must
  // outlive the reader.
  explicit TFormReader(TStream& input, Start start = Start::ResourceFile);
  // Gives what was read ahead back to the input.
  ~TFormReader();
  TFormReader(const TFormReader&) = delete;
  TFormReader& operator=(const TFormReader&) = delete;

  // Reads up to the next event. A property whose value was not read is
  // skipped first. Failures are those of the conversions, with their places
  // (Exception::Place, byte offsets in the input): EReadError "Invalid
  // property value" at a tag that is no value there, "Stream read error" where
  // the input ran out, "Nesting too deep" past the levels the conversions
  // take, "Invalid UTF-8 string" at the first byte of a UTF8String value that
  // goes wrong; EOutOfMemory for a string that does not fit in memory. After
  // a failure the reader can only be dropped. After EndOfForm the input
  // stands just after the form stream.
  FormEvent Next();

  // The head of the object of the last Object event.
  const TObjectHeader& Object() const;
  // The name of the property of the last Property event.
  const std::string& PropertyName() const;
  // The value of that property, read whole; once per property.
  TFormValue Value();
  // The objects open: 1 inside the root's properties.
  int Depth() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace formfile

/*
 * Builds a tree of objects from a form stream and converts the stored values on demand.
 * ReadStoredForm puts the bytes in a memory stream and starts the reader, and ReadObject then
 * follows the reader's events, calling itself for each child. Values keep their stored kind in a
 * variant, so a wrong kind or word shows up only when an accessor asks for it. Such errors go
 * through Invalid, which names the property by its where text.
 */
#include "app/core/storedform.h"

#include <algorithm>
#include <iterator>

#include "formfile/formreader.h"
#include "formfile/stream.h"

namespace vormflip {

namespace {

using formfile::FormEvent;
using formfile::TFormReader;
using formfile::TFormValue;
using formfile::ValueKind;

// One property value, of the kinds a window stores.
TStoredValue StoredValue(TFormValue value, const std::string& where) {
  // Strings and identifiers both arrive in bytes; the TStoredIdent wrapper keeps them apart in the
  // variant, so the string 'True' is not accepted as a Boolean.
  switch (value.kind) {
    case ValueKind::Integer:
      return static_cast<std::int32_t>(value.integer);
    case ValueKind::String:
      return std::move(value.bytes);
    case ValueKind::Identifier:
      return TStoredIdent{std::move(value.bytes)};
    case ValueKind::Set:
      return std::move(value.elements);
    default:
      throw EFormError("Unsupported kind of value for " + where);
  }
}

// The object whose head the reader has just given, with its properties and,
// recursively, its children; the reader bounds the depth.
TStoredObject ReadObject(TFormReader& reader) {
  // On entry the reader stands on this object's head, and on return its end event has been
  // consumed. A nested call therefore takes its own child's end, and the loop below stops only at
  // the end that belongs to this object.
  TStoredObject object;
  object.class_name = reader.Object().class_name;
  object.name = reader.Object().object_name;
  if (reader.Object().flags != 0)
    throw EFormError("Inherited or ordered object " + object.name + " not supported");
  for (FormEvent event = reader.Next(); event != FormEvent::EndOfObject; event = reader.Next()) {
    if (event == FormEvent::Object) {
      object.children.push_back(ReadObject(reader));
      continue;
    }
    TStoredProperty property;
    property.name = reader.PropertyName();
    // The path holds just the object's own name, not those of its parents, as in "Label1.Caption".
    property.where = object.name + "." + property.name;
    property.value = StoredValue(reader.Value(), property.where);
    object.properties.push_back(std::move(property));
  }
  return object;
}

// The colours a form names, as 0x00BBGGRR, or 0x800000NN for system colour NN.
constexpr std::uint32_t kSystemColour = 0x80000000u;

struct TColourName {
  std::string_view name;
  std::uint32_t value;
};
// Red is the lowest byte, so clMaroon is 0x000080 and clNavy 0x800000. The system entries also
// decide which system colours Colour accepts by number, so adding one here admits both its name
// and its number.
constexpr TColourName kColourNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clWindow", kSystemColour | 5},
    {"clWindowText", kSystemColour | 8},
    {"clBtnFace", kSystemColour | 15},
    {"clBtnText", kSystemColour | 18},
    {"clInfoText", kSystemColour | 23},
    {"clInfoBk", kSystemColour | 24},
};

// The system colours a window may name: those of the table above.
bool IsKnownSystemColour(std::uint32_t number) {
  return std::any_of(std::begin(kColourNames), std::end(kColourNames),
                     [&](const TColourName& c) { return c.value == (kSystemColour | number); });
}

}  // namespace

// It never returns, which is why the accessors can end with this call and no return value.
void TStoredProperty::Invalid() const { throw EFormError("Invalid value for " + where); }

std::int32_t TStoredProperty::Integer() const {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
  Invalid();
}

const std::string& TStoredProperty::String() const {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  Invalid();
}

const std::string& TStoredProperty::Ident() const {
  if (const auto* ident = std::get_if<TStoredIdent>(&value)) return ident->word;
  Invalid();
}

// The order of the words matters: "True" has position 1. Any other identifier, one in different
// case included, raises the error.
bool TStoredProperty::Boolean() const { return Choice({"False", "True"}) == 1; }

const TStoredSet& TStoredProperty::Set() const {
  if (const auto* set = std::get_if<TStoredSet>(&value)) return *set;
  Invalid();
}

// The comparison is exact and the result counts from 0, so callers must list the words in the
// order of the values they map them to.
std::size_t TStoredProperty::Choice(std::initializer_list<std::string_view> words) const {
  const std::string& word = Ident();
  const auto* const found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) Invalid();
  return static_cast<std::size_t>(found - words.begin());
}

TColour TStoredProperty::Colour() const {
  std::uint32_t colour = 0;
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    // The cast keeps the bits: a system colour is stored as a negative integer, and -2147483640
    // becomes 0x80000008, system colour 8.
    colour = static_cast<std::uint32_t>(*number);
  } else {
    const std::string& word = Ident();
    const auto* known = std::find_if(std::begin(kColourNames), std::end(kColourNames),
                                     [&](const TColourName& c) { return c.name == word; });
    if (known == std::end(kColourNames)) Invalid();
    colour = known->value;
  }
  TColour result;
  if ((colour & kSystemColour) != 0) {
    // Between the top bit and the number all bits must be zero, and the number must be in the
    // table: 0x80000005 passes, 0x80000001 does not.
    if ((colour & 0x7FFFFF00u) != 0 || !IsKnownSystemColour(colour & 0xFF)) Invalid();
    result.system = true;
    result.number = static_cast<std::uint8_t>(colour);
    return result;
  }
  // A plain colour has only three bytes, so 0x01000000 is refused rather than cut down to black.
  if ((colour & 0xFF000000u) != 0) Invalid();
  // Each cast keeps the lowest byte of what is left after the shift: clTeal, 0x808000, gives red
  // 0, green 128 and blue 128.
  result.red = static_cast<std::uint8_t>(colour);
  result.green = static_cast<std::uint8_t>(colour >> 8);
  result.blue = static_cast<std::uint8_t>(colour >> 16);
  return result;
}

// The first match wins if a name occurs twice. The pointer leads into the properties vector, so it
// holds only while the object lives and that vector is unchanged.
const TStoredProperty* TStoredObject::Find(std::string_view property) const {
  const auto found = std::find_if(properties.begin(), properties.end(),
                                  [&](const TStoredProperty& p) { return p.name == property; });
  return found == properties.end() ? nullptr : &*found;
}

// Looks among the direct children only, not deeper; the pointer has the same limits as the one
// from Find.
const TStoredObject* TStoredObject::Child(std::string_view child) const {
  const auto found = std::find_if(children.begin(), children.end(),
                                  [&](const TStoredObject& c) { return c.name == child; });
  return found == children.end() ? nullptr : &*found;
}

TStoredObject ReadStoredForm(std::string_view resource) {
  formfile::TMemoryStream stream;
  stream.WriteBuffer(resource.data(), resource.size());
  // Writing leaves the position behind the last byte, so the stream must go back to its start
  // before the reader takes it.
  stream.SetPosition(0);
  TFormReader reader(stream);
  // ReadObject expects the head of its object to have been read already, so this step must come
  // before it.
  reader.Next();  // the root object
  return ReadObject(reader);
}

}  // namespace vormflip

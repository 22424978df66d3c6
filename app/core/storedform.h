// A window's stored settings: the form stream of one of the program's form
// resources read into a tree of objects and properties, with typed accessors
// for the values a window takes. No toolkit is involved; each toolkit port
// applies the tree to its own widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formfile/errors.h"

namespace vormflip {

// A stored setting that cannot be applied: an unknown class, property, value,
// field or handler, or a kind of value a window has no use for.
class EFormError : public formfile::Exception {
 public:
  using Exception::Exception;
};

// An identifier value (bsDialog, True, clRed, ...), apart from strings.
struct TStoredIdent {
  std::string word;
  bool operator==(const TStoredIdent&) const = default;
};
using TStoredSet = std::vector<std::string>;
using TStoredValue = std::variant<std::int32_t, TStoredIdent, std::string, TStoredSet>;

// A colour as forms store it: an RGB value, or one of the system's colours by
// its number (clWindowText is system colour 8, clInfoBk 24).
struct TColour {
  bool system = false;
  std::uint8_t number = 0;  // the system colour's number
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const TColour&) const = default;
};

// One property: its name, its value, and where it stands ("Label1.Caption"),
// which names it in errors. The accessors raise EFormError "Invalid value for
// WHERE" when the value is of another kind or a word the property does not know.
struct TStoredProperty {
  std::string name;
  TStoredValue value;
  std::string where;

  std::int32_t Integer() const;
  const std::string& String() const;
  const std::string& Ident() const;
  bool Boolean() const;  // True or False
  const TStoredSet& Set() const;
  // The position of the identifier among `words`.
  std::size_t Choice(std::initializer_list<std::string_view> words) const;
  // A colour by name (clRed, clWindowText, ...) or by number: 0x00BBGGRR, or
  // 0x800000NN for the known system colour NN.
  TColour Colour() const;

  [[noreturn]] void Invalid() const;
};

// One object of a form: its class, its name, its properties in stored order
// and its children.
struct TStoredObject {
  std::string class_name;
  std::string name;
  std::vector<TStoredProperty> properties;
  std::vector<TStoredObject> children;

  // The property of that name, or nullptr.
  const TStoredProperty* Find(std::string_view property) const;
  // The child object of that name, or nullptr.
  const TStoredObject* Child(std::string_view child) const;
};

// Reads a form resource file (resource header, then the form stream). Stream
// errors come from the library's reader; floats, binary data, lists,
// collections and inherited or ordered objects raise EFormError, since no
// window of the program stores them.
TStoredObject ReadStoredForm(std::string_view resource);

// The bytes of one of the program's form resources, by its name ("mainform",
// "ureport"), built from app/forms/NAME.txt and embedded at build time;
// EFormError "No form resource NAME" for any other name.
std::string_view FormResource(std::string_view name);

}  // namespace vormflip

// The stored settings of the program's two windows, written as form streams
// and walked back value by value.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "bytes.h"
#include "reader.h"
#include "test_streams.h"
#include "window_forms.h"
#include "writer.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::Hex;
using testing_support::StreamBytes;
using testing_support::ToHex;

// Its own type, because a plain std::string would make a word and a quoted string the same
// alternative of Value. Booleans travel as words too: Ident{"False"} goes through EmitIdentifier,
// which picks the tag.
struct Ident {
  std::string word;
  bool operator==(const Ident&) const = default;
};
using SetValue = std::vector<std::string>;
using Value = std::variant<std::int32_t, Ident, std::string, SetValue>;

// Kept in vectors rather than a map, since the order of properties is part of the stream and both
// the writing and the walking follow it.
struct Property {
  std::string name;
  Value value;
};

// The vector of its own, still incomplete, type is allowed since C++17 and makes the whole window
// one value that owns its tree.
struct Object {
  std::string class_name;
  std::string name;
  std::vector<Property> properties;
  std::vector<Object> children;
};

// Leaves out Font.Style, which differs between the users of this list; each adds it directly
// afterwards, so that it follows Font.Name in the stream.
std::vector<Property> FontOf(const char* color) {
  return {{"Font.Charset", Ident{"DEFAULT_CHARSET"}},
          {"Font.Color", Ident{color}},
          {"Font.Height", -11},
          {"Font.Name", std::string("MS Sans Serif")}};
}

// The caption is "Label1" for all four labels, whatever their name; only name and top vary.
Object Label(const char* name, std::int32_t top) {
  Object label{"TLabel",
               name,
               {{"Left", 56},
                {"Top", top},
                {"Width", 32},
                {"Height", 13},
                {"Alignment", Ident{"taCenter"}},
                {"AutoSize", Ident{"False"}},
                {"Caption", std::string("Label1")}},
               {}};
  for (auto& p : FontOf("clRed")) label.properties.push_back(p);
  label.properties.push_back({"Font.Style", SetValue{"fsBold"}});
  label.properties.push_back({"ParentFont", Ident{"False"}});
  return label;
}

// The order and values here decide the bytes that the byte-exact test compares, so moving a
// property breaks that test even though the walk back would still pass.
Object MainWindow() {
  Object form{"TForm1",
              "Form1",
              {{"Left", 263},
               {"Top", 98},
               {"BorderStyle", Ident{"bsDialog"}},
               {"Caption", std::string("Vormflip")},
               {"ClientHeight", 110},
               {"ClientWidth", 179},
               {"Color", Ident{"clInfoBk"}}},
              {}};
  for (auto& p : FontOf("clWindowText")) form.properties.push_back(p);
  // The empty set is still a property with a value: its tag followed at once by the empty name
  // that ends it.
  for (Property p : std::vector<Property>{{"Font.Style", SetValue{}},
                                          {"FormStyle", Ident{"fsStayOnTop"}},
                                          {"OnCreate", Ident{"FormCreate"}},
                                          {"OnShow", Ident{"FormShow"}},
                                          {"PixelsPerInch", 96},
                                          {"TextHeight", 13}})
    form.properties.push_back(p);
  form.children = {Label("Label1", 8), Label("Label2", 32), Label("Label3", 56),
                   Label("Label4", 80)};
  return form;
}

// Covers what the main window lacks: children of different classes, integers such as 400 and 716
// that need two bytes, and the word True. It is checked by the walk back only.
Object ReportWindow() {
  Object form{"TReportForm",
              "ReportForm",
              {{"Left", 272},
               {"Top", 108},
               {"ActiveControl", Ident{"CloseBtn"}},
               {"BorderStyle", Ident{"bsDialog"}},
               {"Caption", std::string("Resultaten")},
               {"ClientHeight", 433},
               {"ClientWidth", 716}},
              {}};
  for (auto& p : FontOf("clWindowText")) form.properties.push_back(p);
  form.properties.push_back({"Font.Style", SetValue{}});
  form.properties.push_back({"FormStyle", Ident{"fsStayOnTop"}});
  form.properties.push_back({"PixelsPerInch", 96});
  form.properties.push_back({"TextHeight", 13});
  form.children = {
      {"TRichEdit",
       "Editor",
       {{"Left", 0},
        {"Top", 0},
        {"Width", 716},
        {"Height", 393},
        {"Align", Ident{"alTop"}},
        {"ReadOnly", Ident{"True"}},
        {"ScrollBars", Ident{"ssBoth"}},
        {"TabOrder", 0},
        {"WordWrap", Ident{"False"}}},
       {}},
      {"TButton",
       "ClearBtn",
       {{"Left", 8},
        {"Top", 400},
        {"Width", 121},
        {"Height", 25},
        {"Caption", std::string("Resultaten wissen")},
        {"TabOrder", 1},
        {"OnClick", Ident{"ClearBtnClick"}}},
       {}},
      {"TButton",
       "CloseBtn",
       {{"Left", 592},
        {"Top", 400},
        {"Width", 121},
        {"Height", 25},
        {"Caption", std::string("Resultaten &sluiten")},
        {"TabOrder", 2},
        {"OnClick", Ident{"CloseBtnClick"}}},
       {}},
  };
  return form;
}

// Writes an object depth first: prefix, class, name, properties, an end marker, the children, a
// second end marker. A label without children therefore ends in two markers in a row.
void Emit(TWriter& writer, const Object& object) {
  // With flags 0 no prefix byte is written at all, so the object starts directly with the length
  // byte of its class name.
  writer.EmitObjectPrefix(0, 0);
  writer.EmitName(object.class_name);
  writer.EmitName(object.name);
  for (const Property& p : object.properties) {
    writer.EmitName(p.name);
    // A variant holds one alternative at a time, so just one of these four tests succeeds. A new
    // alternative in Value needs a branch here and in WalkAndCompare, or its property would be
    // written as a name without a value.
    if (auto* n = std::get_if<std::int32_t>(&p.value)) writer.EmitInteger(*n);
    if (auto* i = std::get_if<Ident>(&p.value)) writer.EmitIdentifier(i->word);
    if (auto* s = std::get_if<std::string>(&p.value)) writer.EmitString(*s);
    if (auto* set = std::get_if<SetValue>(&p.value)) {
      // A set has no count: {"fsBold"} becomes the tag, the counted name and a zero length byte.
      // An element that is itself empty would end the set early.
      writer.EmitTag(ValueTag::Set);
      for (const auto& element : *set) writer.EmitName(element);
      writer.EmitName("");
    }
  }
  writer.EmitEndMarker();
  for (const Object& child : object.children) Emit(writer, child);
  writer.EmitEndMarker();
}

// Mirrors Emit step for step. The reader only moves forward, so each value must be fetched by the
// call that matches its kind before the next name can be read.
void WalkAndCompare(TReader& reader, const Object& object) {
  EXPECT_EQ(reader.FetchObjectPrefix().flags, 0);
  EXPECT_EQ(reader.FetchName(), object.class_name);
  EXPECT_EQ(reader.FetchName(), object.name);
  for (const Property& p : object.properties) {
    SCOPED_TRACE(object.name + "." + p.name);
    // A missing property stops the walk of this object before its marker is read as a name. The
    // assertion returns from this call only, so the walk of a parent goes on and may report
    // further failures.
    ASSERT_FALSE(reader.AtEndMarker());
    EXPECT_EQ(reader.FetchName(), p.name);
    if (auto* n = std::get_if<std::int32_t>(&p.value)) {
      EXPECT_EQ(reader.FetchInteger(), *n);
    }
    if (auto* i = std::get_if<Ident>(&p.value)) {
      EXPECT_EQ(reader.FetchIdentifier(), i->word);
    }
    if (auto* s = std::get_if<std::string>(&p.value)) {
      EXPECT_EQ(reader.FetchString(), *s);
    }
    if (auto* set = std::get_if<SetValue>(&p.value)) {
      EXPECT_EQ(reader.FetchTag(), TagByte(ValueTag::Set));
      SetValue elements;
      // The fetch that returns the empty name also consumes the set's terminator, which leaves the
      // reader at the next property name or the end marker.
      for (std::string e = reader.FetchName(); !e.empty(); e = reader.FetchName())
        elements.push_back(e);
      EXPECT_EQ(elements, *set);
    }
  }
  // Closes the property list; a property in the stream beyond the expected ones would be met here.
  // The marker after the children closes the object itself.
  reader.ExpectEndMarker();
  for (const Object& child : object.children) WalkAndCompare(reader, child);
  reader.ExpectEndMarker();
}

// Release has to come before the bytes are read, because the writer buffers and hands on its last
// part only then.
std::string Written(const Object& form) {
  TMemoryStream stream;
  TWriter writer(stream);
  writer.EmitSignature();
  Emit(writer, form);
  writer.Release();
  return StreamBytes(stream);
}

TEST(WindowForms, BothWindowsWriteAndWalkBack) {
  for (const Object& form : {MainWindow(), ReportWindow()}) {
    SCOPED_TRACE(form.class_name);
    const std::string bytes = Written(form);
    testing_support::CountingStream input(bytes);
    TReader reader(input);
    reader.CheckSignature();
    WalkAndCompare(reader, form);
    reader.Release();
    // Equality with the size shows that the walk used up the whole stream, with nothing left after
    // the root's last marker.
    EXPECT_EQ(input.Position(), static_cast<std::int64_t>(bytes.size()));
  }
}

// The walk back alone would miss an error that writer and reader share, so this compares with
// fixed bytes. Both sides are turned into hex to keep a failure readable.
TEST(WindowForms, MainWindowStreamIsByteExact) {
  EXPECT_EQ(ToHex(Written(MainWindow())), ToHex(testing_support::MainWindowBytes()));
}

}  // namespace
}  // namespace formfile

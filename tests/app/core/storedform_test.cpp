// The stored settings of a window read as a tree, without any toolkit: the
// program's own two forms, the typed accessors and what the reader refuses.
#include "app/core/storedform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"
#include "stored_text.h"
#include "test_streams.h"
#include "valuetag.h"
#include "window_forms.h"
#include "writer.h"

namespace vormflip {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::ResourceOf;

// A form with one property of the given value.
TStoredProperty PropertyOf(const std::string& value) {
  // The value is pasted into the text of a small form, which is converted to a resource and read
  // back. The accessors are therefore tried on values as the reader makes them, and a refusal
  // names the property by its place, F.P.
  const TStoredObject form =
      ReadStoredForm(ResourceOf("object F: TF\r\n  P = " + value + "\r\nend\r\n"));
  return form.properties.at(0);
}

TEST(StoredForm, TheProgramsFormsAsTrees) {
  // The embedded log window stands for forms in general here: a flat list of properties on each
  // object, with the controls as children. Find and Child answer with a pointer, null for a name
  // that is not there, so a result that is used at once must exist.
  const TStoredObject report = ReadStoredForm(FormResource("ureport"));
  EXPECT_EQ(report.class_name, "TReportForm");
  EXPECT_EQ(report.name, "ReportForm");
  ASSERT_NE(report.Find("ActiveControl"), nullptr);
  EXPECT_EQ(report.Find("ActiveControl")->Ident(), "CloseBtn");
  // Font.Height is one property whose name contains a dot, not a property of a nested font object,
  // so it is looked up by its full name.
  EXPECT_EQ(report.Find("Font.Height")->Integer(), -11);
  EXPECT_EQ(report.Find("Font.Style")->Set(), TStoredSet{});
  EXPECT_EQ(report.Find("ClientWidth")->where, "ReportForm.ClientWidth");
  ASSERT_EQ(report.children.size(), 3u);
  EXPECT_EQ(report.Child("CloseBtn")->Find("Caption")->String(), "Resultaten &sluiten");
  // The place of a property starts at the object that directly holds it. A property of a button
  // reads CloseBtn.Caption, without the name of the form in front.
  EXPECT_EQ(report.Child("CloseBtn")->Find("Caption")->where, "CloseBtn.Caption");
  EXPECT_EQ(report.Child("Nobody"), nullptr);
  EXPECT_EQ(report.Find("Nothing"), nullptr);

  const TStoredObject main = ReadStoredForm(FormResource("mainform"));
  EXPECT_EQ(main.class_name, "TForm1");
  ASSERT_EQ(main.children.size(), 4u);
  EXPECT_EQ(main.Child("Label4")->Find("Font.Style")->Set(), TStoredSet{"fsBold"});
  EXPECT_TRUE(main.Find("Color")->Colour().system);

  EXPECT_THAT([] { FormResource("nothing"); },
              ThrowsMessage<EFormError>(StrEq("No form resource nothing")));
}

// Writes a stored object back as a form stream value by value.
void Emit(formfile::TWriter& writer, const TStoredObject& object) {
  // The reader refuses inherited and ordered objects, so a zero prefix fits each object of a tree
  // it returned.
  writer.EmitObjectPrefix(0, 0);
  writer.EmitName(object.class_name);
  writer.EmitName(object.name);
  for (const TStoredProperty& p : object.properties) {
    writer.EmitName(p.name);
    // A stored value is of one kind at a time, so at most one of these branches writes. A kind
    // without a branch would leave a name with no value behind it, which the comparison of the
    // bytes would show.
    if (const auto* n = std::get_if<std::int32_t>(&p.value)) writer.EmitInteger(*n);
    if (const auto* i = std::get_if<TStoredIdent>(&p.value)) writer.EmitIdentifier(i->word);
    if (const auto* s = std::get_if<std::string>(&p.value)) writer.EmitString(*s);
    if (const auto* set = std::get_if<TStoredSet>(&p.value)) {
      // A set is its tag, the names of its elements and an empty name that ends them. [fsBold]
      // becomes the tag, fsBold and the empty name; an empty set still needs the tag and the empty
      // name.
      writer.EmitTag(formfile::ValueTag::Set);
      for (const auto& element : *set) writer.EmitName(element);
      writer.EmitName("");
    }
  }
  // This marker closes the properties and the one after the loop closes the children. An object
  // without children gets two in a row.
  writer.EmitEndMarker();
  for (const TStoredObject& child : object.children) Emit(writer, child);
  writer.EmitEndMarker();
}

// The embedded forms are built from app/forms/*.txt by the project's own
// conversion; the main window's must be the stream assembled by hand field
// by field, and both must come back byte for byte from their trees through
// the writer.
TEST(StoredForm, TheWindowsFormsWriteBackByteForByte) {
  EXPECT_EQ(testing_support::ToHex(std::string(FormResource("mainform"))),
            testing_support::ToHex(testing_support::MainWindowResource()));
  for (const char* name : {"mainform", "ureport"}) {
    SCOPED_TRACE(name);
    const std::string_view resource = FormResource(name);
    formfile::TMemoryStream stream;
    formfile::TWriter writer(stream);
    // The signature stands once, in front of the outermost object. Emit calls itself for the
    // children, so it cannot write the signature itself.
    writer.EmitSignature();
    Emit(writer, ReadStoredForm(resource));
    writer.Release();
    // The resource carries a header in front of the signature that the writer here does not make,
    // so the comparison starts at TPF0.
    const std::string stream_bytes(resource.substr(resource.find("TPF0")));
    EXPECT_EQ(testing_support::ToHex(testing_support::StreamBytes(stream)),
              testing_support::ToHex(stream_bytes));
  }
}

TEST(StoredForm, TypedAccessors) {
  EXPECT_EQ(PropertyOf("-11").Integer(), -11);
  EXPECT_EQ(PropertyOf("'x'#9").String(), "x\t");
  EXPECT_EQ(PropertyOf("bsDialog").Ident(), "bsDialog");
  EXPECT_TRUE(PropertyOf("True").Boolean());
  EXPECT_FALSE(PropertyOf("false").Boolean());
  EXPECT_EQ(PropertyOf("[fsBold, fsItalic]").Set(), (TStoredSet{"fsBold", "fsItalic"}));
  // Choice gives the position of the word in the list it is handed, counted from zero: ssBoth is
  // the fourth word, so 3. The order of the list is part of the caller's meaning.
  EXPECT_EQ(PropertyOf("ssBoth").Choice({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}), 3u);

  // A value of another kind, or a word the property does not know.
  const auto invalid = ThrowsMessage<EFormError>(StrEq("Invalid value for F.P"));
  // Nothing is converted between kinds: digits between quotes remain a string, and a quoted word
  // is no identifier.
  EXPECT_THAT([] { PropertyOf("'12'").Integer(); }, invalid);
  EXPECT_THAT([] { PropertyOf("12").String(); }, invalid);
  EXPECT_THAT([] { PropertyOf("'bsDialog'").Ident(); }, invalid);
  EXPECT_THAT([] { PropertyOf("bsDialog").Set(); }, invalid);
  EXPECT_THAT([] { PropertyOf("[]").Boolean(); }, invalid);
  EXPECT_THAT([] { PropertyOf("Yes").Boolean(); }, invalid);
  EXPECT_THAT([] { PropertyOf("bsNone").Choice({"bsDialog"}); }, invalid);
}

TEST(StoredForm, Colours) {
  struct Row {
    const char* value;
    // The expected fields are, in order, whether it is a system colour, the number of that system
    // colour, and then red, green and blue. The lowest byte of a stored number is red, so 255 is
    // pure red.
    TColour colour;
  };
  const Row rows[] = {
      {"clRed", {false, 0, 255, 0, 0}},
      {"clGreen", {false, 0, 0, 128, 0}},
      {"clNavy", {false, 0, 0, 0, 128}},
      {"255", {false, 0, 255, 0, 0}},
      {"16744448", {false, 0, 0, 128, 255}},  // 0x00FF8000: blue, green, red
      {"clInfoBk", {true, 24, 0, 0, 0}},
      {"-2147483624", {true, 24, 0, 0, 0}},  // 0x80000018, system colour 24
      {"clWindowText", {true, 8, 0, 0, 0}},
      {"clBtnFace", {true, 15, 0, 0, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(PropertyOf(row.value).Colour(), row.colour) << row.value;
  // The numbers lie just outside what is known: 16777216 is 0x01000000, one more than three bytes
  // can hold, and -2147483548 is 0x80000064, a system colour numbered 100.
  const char* const invalid[] = {"clPlaid", "16777216", "-2147483548", "'clRed'"};
  for (const char* value : invalid) {
    EXPECT_THAT([&] { PropertyOf(value).Colour(); },
                ThrowsMessage<EFormError>(StrEq("Invalid value for F.P")))
        << value;
  }
}

TEST(StoredForm, WhatNoWindowStoresIsRefused) {
  struct Row {
    const char* text;
    const char* message;
  };
  // These texts do convert to a resource; it is the reading as a tree that refuses them. The
  // message names the property or the object at fault, and for an inner object its own name, L,
  // not that of the form.
  const Row rows[] = {
      {"object F: TF\r\n  Tag = 1.5\r\nend\r\n", "Unsupported kind of value for F.Tag"},
      {"object F: TF\r\n  Data = {00}\r\nend\r\n", "Unsupported kind of value for F.Data"},
      {"object F: TF\r\n  L = (1)\r\nend\r\n", "Unsupported kind of value for F.L"},
      {"object F: TF\r\n  C = <>\r\nend\r\n", "Unsupported kind of value for F.C"},
      {"inherited F: TF\r\nend\r\n", "Inherited or ordered object F not supported"},
      {"object F: TF\r\n  object L: TLabel [2]\r\n  end\r\nend\r\n",
       "Inherited or ordered object L not supported"},
  };
  for (const Row& row : rows) {
    EXPECT_THAT([&] { ReadStoredForm(ResourceOf(row.text)); },
                ThrowsMessage<EFormError>(StrEq(row.message)))
        << row.text;
  }
  // A damaged form fails as the library's reader says.
  EXPECT_THROW(ReadStoredForm(FormResource("mainform").substr(0, 40)), formfile::EReadError);
}

}  // namespace
}  // namespace vormflip

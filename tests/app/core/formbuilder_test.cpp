// Building a window from its stored form, the part every toolkit shares:
// binding controls to fields, gathering settings, binding handlers by name,
// and refusing loudly what it does not know.
#include "app/core/formbuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_toolkit.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"
#include "stored_text.h"
#include "test_streams.h"

namespace vormflip {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::FakeButton;
using testing_support::FakeFormPort;
using testing_support::FakeLabel;
using testing_support::FakeRichEdit;
using testing_support::FakeWindow;
using testing_support::Replaced;
using testing_support::StoredOf;

// Both extras go in as whole lines, each ending in \r\n: form_extra after the form's own
// properties and before the first control, label_extra as the last properties of Label. With both
// empty the text builds without error. Memo is stored before the buttons but has the higher
// TabOrder, so the tab order can't simply follow the stored order.
std::string TestFormText(const std::string& form_extra = "", const std::string& label_extra = "") {
  return "object TestForm: TTestForm\r\n"
         "  Left = 40\r\n"
         "  Top = 30\r\n"
         "  Caption = 'Test'\r\n"
         "  ClientHeight = 200\r\n"
         "  ClientWidth = 300\r\n"
         "  OnCreate = Created\r\n" +
         form_extra +
         "  object Label: TLabel\r\n"
         "    Left = 5\r\n"
         "    Top = 150\r\n"
         "    Width = 90\r\n"
         "    Height = 13\r\n"
         "    Caption = 'Hello'\r\n" +
         label_extra +
         "  end\r\n"
         "  object Memo: TRichEdit\r\n"
         "    Align = alTop\r\n"
         "    TabOrder = 1\r\n"
         "  end\r\n"
         "  object Button: TButton\r\n"
         "    Caption = '&Go'\r\n"
         "    TabOrder = 0\r\n"
         "    OnClick = Clicked\r\n"
         "  end\r\n"
         "  object Other: TButton\r\n"
         "    TabOrder = 0\r\n"
         "  end\r\n"
         "end\r\n";
}

// A window class with one control of each kind, its fields and its handlers.
struct TestForm {
  // Builds the form in the constructor, so text that is refused surfaces as an exception from
  // creating a TestForm. The handlers capture this, so they are good only while this very object
  // lives.
  explicit TestForm(const std::string& text) : window("TestForm", events, {}) {
    TPublished published("TTestForm");
    // The members are registered while still null; BuildForm fills them by matching these names
    // with the object names in the text. All four have to be matched, or the build fails.
    published.Field("Label", Label);
    published.Field("Memo", Memo);
    published.Field("Button", Button);
    published.Field("Other", Other);
    published.Method("Created", [this] { calls.emplace_back("Created"); });
    // Published in every form, though the base text has no OnShow: a method that no event names is
    // no error, unlike an event that names no method.
    published.Method("Shown", [this] { calls.emplace_back("Shown"); });
    published.Method("Clicked", [this] { calls.emplace_back("Clicked"); });
    FakeFormPort port(window, published);
    settings = BuildForm(StoredOf(text), published, port);
    // The port is local to the constructor, so what it gathered is copied into members for the
    // tests to read afterwards.
    tab_order = port.tab_order;
    control_settings = port.control_settings;
  }

  // Declared before window, whose initialiser uses it: members are constructed in order of
  // declaration and destroyed in reverse.
  testing_support::EventLog events;
  FakeWindow window;
  TFormSettings settings;
  std::vector<TControl*> tab_order;
  std::map<const TControl*, TControlSettings> control_settings;
  TLabel* Label = nullptr;
  TRichEdit* Memo = nullptr;
  TButton* Button = nullptr;
  TButton* Other = nullptr;
  std::vector<std::string> calls;
};

TEST(FormBuilder, BindsTheControlsAndGathersTheSettings) {
  // ActiveControl names Button before that control appears in the text, so the name has to resolve
  // to a control that is bound later.
  TestForm form(
      TestFormText("  BorderStyle = bsDialog\r\n  FormStyle = fsStayOnTop\r\n  Color = clInfoBk\r\n"
                   "  Font.Height = -11\r\n  Font.Name = 'MS Sans Serif'\r\n  OnShow = Shown\r\n"
                   "  ActiveControl = Button\r\n  PixelsPerInch = 96\r\n  TextHeight = 13\r\n"));
  ASSERT_NE(form.Label, nullptr);
  EXPECT_EQ(dynamic_cast<FakeLabel*>(form.Label)->caption, "Hello");
  EXPECT_EQ(form.Label->Bounds(), (TBounds{5, 150, 90, 13}));
  EXPECT_EQ(dynamic_cast<FakeButton*>(form.Button)->caption, "&Go");
  EXPECT_NE(dynamic_cast<FakeRichEdit*>(form.Memo), nullptr);

  const TFormSettings& settings = form.settings;
  EXPECT_EQ(settings.caption, "Test");
  EXPECT_EQ(settings.left, 40);
  EXPECT_EQ(settings.client_width, 300);
  EXPECT_TRUE(settings.dialog_frame);
  EXPECT_TRUE(settings.stay_on_top);
  // clInfoBk is kept as a system colour, 24 being COLOR_INFOBK on Windows, not as fixed red, green
  // and blue values.
  EXPECT_EQ(settings.colour, (TColour{true, 24, 0, 0, 0}));
  EXPECT_EQ(settings.font.name, "MS Sans Serif");
  // The stored height is -11; the sign is dropped and 11 remains.
  EXPECT_EQ(settings.font.pixel_height, 11);
  EXPECT_EQ(settings.active_control, form.Button);
  // Handlers by name; the caller runs OnCreate once the window is complete.
  EXPECT_TRUE(form.calls.empty());
  settings.on_create();
  settings.on_show();
  dynamic_cast<FakeButton*>(form.Button)->on_click();
  EXPECT_EQ(form.calls, (std::vector<std::string>{"Created", "Shown", "Clicked"}));
  // By TabOrder, equal values in the stored order; a label takes no focus.
  EXPECT_EQ(form.tab_order, (std::vector<TControl*>{form.Button, form.Other, form.Memo}));
}

TEST(FormBuilder, WhatItRefusesFailsLoudly) {
  struct Row {
    const char* what;
    std::string text;
    std::string message;
  };
  // Each row departs from this valid text in one place, by an added line or a replaced piece, so
  // the message can be traced to that one change. Renaming Memo to Memo2 also leaves the field
  // Memo empty, yet the expected message is about Memo2: a control is matched to its field before
  // the check for fields left over. In the font style row fsBold is valid, and the one unknown
  // element is enough to refuse the whole set.
  const std::string base = TestFormText();
  const Row rows[] = {
      {"unknown form property", TestFormText("  Frobnicate = 1\r\n"),
       "Unknown property TestForm.Frobnicate"},
      {"property of another kind of control", TestFormText("", "    TabOrder = 3\r\n"),
       "Unknown property Label.TabOrder"},
      {"unknown colour", TestFormText("  Color = clPlaid\r\n"), "Invalid value for TestForm.Color"},
      {"value of another type", TestFormText("  Caption = 12\r\n"),
       "Invalid value for TestForm.Caption"},
      {"unknown border style", TestFormText("  BorderStyle = bsToolWindow\r\n"),
       "Invalid value for TestForm.BorderStyle"},
      {"unknown font style", TestFormText("", "    Font.Style = [fsBold, fsShadow]\r\n"),
       "Invalid value for Label.Font.Style"},
      {"unknown alignment", TestFormText("", "    Align = alClient\r\n"),
       "Invalid value for Label.Align"},
      {"unknown handler", Replaced(base, "OnClick = Clicked", "OnClick = Vanish"),
       "No method Vanish in TTestForm"},
      {"unknown active control", TestFormText("  ActiveControl = Nobody\r\n"),
       "Invalid value for TestForm.ActiveControl"},
      {"unknown control class", Replaced(base, "object Memo: TRichEdit", "object Memo: TMemo"),
       "Unknown control class TMemo of Memo"},
      {"control without a field", Replaced(base, "object Memo:", "object Memo2:"),
       "No field TTestForm.Memo2"},
      {"field of another kind", Replaced(base, "object Label: TLabel", "object Label: TButton"),
       "The field TTestForm.Label cannot hold a TButton"},
      {"form of another class", Replaced(base, "TestForm: TTestForm", "TestForm: TOtherForm"),
       "Form of class TOtherForm cannot be loaded into TTestForm"},
      {"control holding another",
       Replaced(base, "    OnClick = Clicked\r\n",
                "    OnClick = Clicked\r\n    object Inner: TLabel\r\n    end\r\n"),
       "Control Button cannot hold others"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The whole message is compared, not a part of it, and an exception of a type unrelated to
    // EFormError, such as one from parsing the text, fails the row too.
    EXPECT_THAT([&] { TestForm form(row.text); }, ThrowsMessage<EFormError>(StrEq(row.message)));
  }
  // Every published field must receive its control.
  std::string without_other = base;
  // Cuts from the indentation of Other up to the last "end", which closes the form. The search for
  // it runs from the back because every control's closing line contains the same characters; a
  // forward search would stop at the end of Label.
  const std::size_t other = base.find("  object Other");
  without_other.erase(other, base.rfind("end\r\n") - other);
  // What is left is well formed and every control in it has a field, so only the check for
  // unfilled fields can refuse it.
  EXPECT_THAT([&] { TestForm form(without_other); },
              ThrowsMessage<EFormError>(StrEq("No control for the field TTestForm.Other")));
}

TEST(FormBuilder, AControlKeepsTheFormsFontUntilAFontSettingOfItsOwn) {
  TestForm own(
      TestFormText("", "    Font.Height = -15\r\n    Font.Style = [fsBold, fsItalic]\r\n"));
  // Looked up with at(), which throws if the port recorded nothing for the control; operator[]
  // would insert default settings and hide that.
  const TControlSettings& label = own.control_settings.at(own.Label);
  // The text never mentions ParentFont here; the Font lines alone turn it off.
  EXPECT_FALSE(label.parent_font);
  EXPECT_EQ(label.font.pixel_height, 15);
  // The styles are bits in one value, so the set [fsBold, fsItalic] is the two joined by or.
  EXPECT_EQ(label.font.styles, static_cast<std::uint8_t>(TFontStyle::Bold) |
                                   static_cast<std::uint8_t>(TFontStyle::Italic));
  // Memo has no Font line and so stays with the form's font, which shows that Label's settings
  // don't spill over to the next control.
  EXPECT_TRUE(own.control_settings.at(own.Memo).parent_font);
  EXPECT_TRUE(own.control_settings.at(own.Memo).top_aligned);

  // ParentFont = True stored after a Font line wins over it: the control goes back to the form's
  // font in spite of its own height of -15.
  TestForm back(TestFormText("", "    Font.Height = -15\r\n    ParentFont = True\r\n"));
  EXPECT_TRUE(back.control_settings.at(back.Label).parent_font);
}

}  // namespace
}  // namespace vormflip

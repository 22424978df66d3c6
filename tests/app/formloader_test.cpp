// Windows built from form resources: the program's two embedded forms, and a
// test form that exercises every setting the loader takes and refuses.
#include "app/formloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/qt_application.h"
#include "app/richedit.h"
#include "formfile/binarytotext.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"
#include "temp_folder.h"
#include "test_streams.h"
#include "window_forms.h"

namespace vormflip {
namespace {

using testing_support::NextTabStop;

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::ErrorBoxRecorder;
using testing_support::StreamBytes;

// The test forms are written as text and go through the real conversion, so the loader gets the
// same kind of bytes as it does from an embedded form.
std::string ToResource(const std::string& text) {
  testing_support::CountingStream input(text);
  formfile::TMemoryStream output;
  formfile::TextToResource(input, output);
  return StreamBytes(output);
}

std::string ToText(const std::string& resource) {
  testing_support::CountingStream input(resource);
  formfile::TMemoryStream output;
  formfile::ResourceToText(input, output);
  return StreamBytes(output);
}

// The path is taken from the source folder set when the tests are built, not from the folder they
// are run in.
std::string SourceFile(const std::string& name) {
  return testing_support::ReadFile(std::string(VORMFLIP_SOURCE_DIR) + "/" + name);
}

// The stored settings of the log window, in the order it keeps them.
const char kReportWindowText[] =
    "object ReportForm: TReportForm\r\n"
    "  Left = 272\r\n"
    "  Top = 108\r\n"
    "  ActiveControl = CloseBtn\r\n"
    "  BorderStyle = bsDialog\r\n"
    "  Caption = 'Resultaten'\r\n"
    "  ClientHeight = 433\r\n"
    "  ClientWidth = 716\r\n"
    "  Font.Charset = DEFAULT_CHARSET\r\n"
    "  Font.Color = clWindowText\r\n"
    "  Font.Height = -11\r\n"
    "  Font.Name = 'MS Sans Serif'\r\n"
    "  Font.Style = []\r\n"
    "  FormStyle = fsStayOnTop\r\n"
    "  PixelsPerInch = 96\r\n"
    "  TextHeight = 13\r\n"
    "  object Editor: TRichEdit\r\n"
    "    Left = 0\r\n"
    "    Top = 0\r\n"
    "    Width = 716\r\n"
    "    Height = 393\r\n"
    "    Align = alTop\r\n"
    "    ReadOnly = True\r\n"
    "    ScrollBars = ssBoth\r\n"
    "    TabOrder = 0\r\n"
    "    WordWrap = False\r\n"
    "  end\r\n"
    "  object ClearBtn: TButton\r\n"
    "    Left = 8\r\n"
    "    Top = 400\r\n"
    "    Width = 121\r\n"
    "    Height = 25\r\n"
    "    Caption = 'Resultaten wissen'\r\n"
    "    TabOrder = 1\r\n"
    "    OnClick = ClearBtnClick\r\n"
    "  end\r\n"
    "  object CloseBtn: TButton\r\n"
    "    Left = 592\r\n"
    "    Top = 400\r\n"
    "    Width = 121\r\n"
    "    Height = 25\r\n"
    "    Caption = 'Resultaten &sluiten'\r\n"
    "    TabOrder = 2\r\n"
    "    OnClick = CloseBtnClick\r\n"
    "  end\r\n"
    "end\r\n";

TEST(EmbeddedForms, BuiltFromTheStoredTextsByTheProjectsOwnConversion) {
  EXPECT_EQ(SourceFile("app/forms/mainform.txt"), testing_support::MainWindowText());
  EXPECT_EQ(SourceFile("app/forms/ureport.txt"), kReportWindowText);
  EXPECT_EQ(FormResource("mainform"), testing_support::MainWindowResource());
  // The main window is compared with bytes assembled separately. For the log window there is only
  // the expected text, so its resource is converted back and compared as text.
  EXPECT_EQ(ToText(FormResource("ureport")), kReportWindowText);
  EXPECT_THAT([] { FormResource("nothing"); },
              ThrowsMessage<EFormError>(StrEq("No form resource nothing")));
}

TEST(EmbeddedForms, ReadAsATree) {
  formfile::TMemoryStream stream;
  const std::string resource = FormResource("ureport");
  stream.WriteBuffer(resource.data(), resource.size());
  stream.SetPosition(0);
  const TStoredObject form = ReadStoredForm(stream);
  EXPECT_EQ(form.class_name, "TReportForm");
  EXPECT_EQ(form.name, "ReportForm");
  // The properties are checked by their index below, so their number is settled first. The order
  // is that of the stored text: ActiveControl is the third, at index 2, and Font.Height the tenth,
  // at index 9.
  ASSERT_EQ(form.properties.size(), 15u);
  EXPECT_EQ(form.properties[2].first, "ActiveControl");
  EXPECT_EQ(form.properties[2].second, TStoredValue(TStoredIdent{"CloseBtn"}));
  EXPECT_EQ(form.properties[9].second, TStoredValue(-11));
  EXPECT_EQ(form.properties[11].second, TStoredValue(TStoredSet{}));
  ASSERT_EQ(form.children.size(), 3u);
  EXPECT_EQ(form.children[2].properties[4].second,
            TStoredValue(std::string("Resultaten &sluiten")));
  // The reader must have used up the stream to its last byte, the closing end markers included.
  EXPECT_EQ(stream.Position(), stream.Size());
}

// A form with one control of each kind, its fields and its handlers.
class TTestForm : public TForm {
 public:
  // The names used in the form text are tied to the members first, and LoadForm comes last because
  // it looks them up. OnCreate runs during that call, so Created is entered while this constructor
  // is still busy.
  explicit TTestForm(const std::string& text) {
    TPublished published("TTestForm");
    published.Field("Label", Label);
    published.Field("Memo", Memo);
    published.Field("Button", Button);
    published.Method("Created", [this] { Created(); });
    published.Method("Shown", [this] { calls.push_back("Shown"); });
    published.Method("Clicked", [this] { calls.push_back("Clicked"); });
    published.Method("Fails", [] { throw std::runtime_error("handler failed"); });
    LoadForm(ToResource(text), published);
  }

  // Label and Memo are null until the loader fills them, so this handler works only if it runs
  // after the controls exist. The width of Memo is recorded because its stored 50 has to have
  // become the client width by then.
  void Created() {
    // Everything is in place when OnCreate runs.
    calls.push_back("Created " + windowTitle().toStdString() + " " + std::to_string(width()) + "x" +
                    std::to_string(height()) + " " + Label->text().toStdString() + " " +
                    std::to_string(Memo->width()));
  }

  QLabel* Label = nullptr;
  TRichEdit* Memo = nullptr;
  QPushButton* Button = nullptr;
  std::vector<std::string> calls;
};

// The extra lines are put in among the properties of the form or of the label, so each must be
// complete, with its indent and line end. The values are chosen to tell things apart: Memo stands
// before Button in the text but after it in tab order, and its stored place is not where alignment
// puts it.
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
         "    AutoSize = False\r\n"
         "    Caption = 'Hello'\r\n" +
         label_extra +
         "  end\r\n"
         "  object Memo: TRichEdit\r\n"
         "    Left = 7\r\n"
         "    Top = 9\r\n"
         "    Width = 50\r\n"
         "    Height = 100\r\n"
         "    Align = alTop\r\n"
         "    TabOrder = 1\r\n"
         "  end\r\n"
         "  object Button: TButton\r\n"
         "    Left = 200\r\n"
         "    Top = 160\r\n"
         "    Width = 80\r\n"
         "    Height = 25\r\n"
         "    Caption = '&Go'\r\n"
         "    TabOrder = 0\r\n"
         "    OnClick = Clicked\r\n"
         "  end\r\n"
         "end\r\n";
}

// Only the first occurrence is replaced. Text that is not found is an error, since the test would
// otherwise go on with an unchanged form and prove nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("not in the form: " + from);
  return text.replace(at, from.size(), to);
}

TEST(FormLoader, AppliesTheStoredSettingsThenRunsOnCreate) {
  TTestForm form(TestFormText("  OnShow = Shown\r\n  ActiveControl = Button\r\n"));
  // One entry means that OnCreate ran and OnShow did not, as the form has not been shown yet. The
  // last number is the width of Memo, 300 and not the stored 50, so alignment was done before the
  // handler ran.
  EXPECT_EQ(form.calls, std::vector<std::string>{"Created Test 300x200 Hello 300"});
  EXPECT_EQ(form.objectName(), QStringLiteral("TestForm"));
  EXPECT_EQ(form.Label->objectName(), QStringLiteral("Label"));
  EXPECT_EQ(form.pos(), QPoint(40, 30));
  EXPECT_EQ(form.Label->geometry(), QRect(5, 150, 90, 13));
  EXPECT_EQ(form.Button->geometry(), QRect(200, 160, 80, 25));
  EXPECT_EQ(form.Button->text(), QStringLiteral("&Go"));
  // Aligned to the top at the full client width, also after a resize: the
  // frame of a form without BorderStyle can be sized.
  EXPECT_EQ(form.Memo->geometry(), QRect(0, 0, 300, 100));
  // Equal minimum and maximum sizes would fix the size of the window, and the resize below would
  // have no effect.
  EXPECT_NE(form.minimumSize(), form.maximumSize());
  form.resize(400, 250);
  form.show();
  // Alignment to the top follows the width of the form, now 400, and keeps the stored height of
  // 100.
  EXPECT_EQ(form.Memo->geometry(), QRect(0, 0, 400, 100));
  EXPECT_EQ(form.calls.back(), "Shown");
  // Tab order by TabOrder; the control named by ActiveControl has the focus.
  EXPECT_EQ(NextTabStop(form.Button), form.Memo);
  // The form is asked which of its children holds the focus. That answer does not depend on the
  // window being the active one on the desktop.
  EXPECT_EQ(form.focusWidget(), form.Button);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(FormLoader, EventsAreBoundByHandlerName) {
  ErrorBoxRecorder recorder;
  TTestForm form(TestFormText());
  form.show();
  QTest::mouseClick(form.Button, Qt::LeftButton);
  EXPECT_EQ(form.calls.back(), "Clicked");

  // A failing click handler ends in the error box; the window goes on.
  TTestForm failing(Replaced(TestFormText(), "OnClick = Clicked", "OnClick = Fails"));
  failing.show();
  QTest::mouseClick(failing.Button, Qt::LeftButton);
  // One box in all: the failing click made it, and the click on the first form made none.
  ASSERT_EQ(recorder.Boxes().size(), 1u);
  EXPECT_EQ(recorder.Boxes()[0].text, QStringLiteral("handler failed."));
  EXPECT_TRUE(failing.isVisible());
}

TEST(FormLoader, Colours) {
  struct Row {
    std::string value;
    QColor colour;
  };
  // System colours differ from one desktop to the next, so the expected ones are taken from the
  // application's palette and not written out as numbers.
  const QPalette palette = QApplication::palette();
  const Row rows[] = {
      {"clRed", QColor(255, 0, 0)},
      {"clGreen", QColor(0, 128, 0)},
      {"clNavy", QColor(0, 0, 128)},
      {"255", QColor(255, 0, 0)},
      {"16744448", QColor(0, 128, 255)},  // 0x00FF8000: blue, green, red
      {"clInfoBk", palette.color(QPalette::ToolTipBase)},
      {"-2147483624", palette.color(QPalette::ToolTipBase)},  // system colour 24
      {"clWindowText", palette.color(QPalette::WindowText)},
      {"clBtnFace", palette.color(QPalette::Button)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // Each value is set twice, as the background of the form and as the text colour of the label,
    // because the two end up in different roles of the palette.
    TTestForm form(
        TestFormText("  Color = " + row.value + "\r\n", "    Font.Color = " + row.value + "\r\n"));
    EXPECT_EQ(form.palette().color(QPalette::Window), row.colour);
    EXPECT_EQ(form.Label->palette().color(QPalette::WindowText), row.colour);
  }
}

TEST(FormLoader, FontsAndTheirFallback) {
  TTestForm form(
      TestFormText("  Font.Charset = DEFAULT_CHARSET\r\n  Font.Height = -11\r\n"
                   "  Font.Name = 'No Such Family Anywhere'\r\n  Font.Style = []\r\n",
                   "    Font.Height = -15\r\n    Font.Name = 'MS Sans Serif'\r\n"
                   "    Font.Style = [fsBold, fsItalic, fsUnderline, fsStrikeOut]\r\n"
                   "    ParentFont = False\r\n"));
  const QFont font = form.font();
  // The font keeps the name that was asked for, even though no such family exists. What is really
  // drawn is known only through QFontInfo, below.
  EXPECT_EQ(font.families(), QStringList{QStringLiteral("No Such Family Anywhere")});
  EXPECT_EQ(font.styleHint(), QFont::SansSerif);
  // A negative Height gives the size of the characters in pixels, so -11 becomes a pixel size of
  // 11.
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_FALSE(font.bold());
  // A sans-serif family of the system stands in for the missing one.
  const QFontInfo shown(font);
  EXPECT_TRUE(QFontDatabase::families().contains(shown.family())) << shown.family().toStdString();
  EXPECT_FALSE(shown.fixedPitch());
  EXPECT_EQ(shown.pixelSize(), 11);

  // A control without a font of its own takes the form's; one with takes its own.
  EXPECT_EQ(form.Memo->font(), font);
  const QFont label = form.Label->font();
  // The label's own settings win over those of the form: 15 pixels here, against 11 for Memo,
  // which has none.
  EXPECT_EQ(label.pixelSize(), 15);
  EXPECT_TRUE(label.bold() && label.italic() && label.underline() && label.strikeOut());

  // ParentFont = True after a font setting goes back to the form's font.
  TTestForm parent(TestFormText("  Font.Height = -12\r\n",
                                "    Font.Height = -15\r\n    ParentFont = True\r\n"));
  // The size of 15 was set first and is dropped again; 12 is what the form has.
  EXPECT_EQ(parent.Label->font().pixelSize(), 12);
}

TEST(FormLoader, WhatItRefusesFailsLoudly) {
  struct Row {
    const char* what;
    std::string text;
    std::string message;
  };
  // Rows that need another control, class or handler change this text by Replaced. The others add
  // a line to the form or to the label.
  const std::string base = TestFormText();
  // The message is compared whole, so it must name the object and the property, or the class and
  // the field. Some values are valid elsewhere but refused here: TabOrder is taken on a button but
  // not on a label, and AutoSize is taken only as False.
  const Row rows[] = {
      {"unknown form property", TestFormText("  Frobnicate = 1\r\n"),
       "Unknown property TestForm.Frobnicate"},
      {"property of another kind of control", TestFormText("", "    TabOrder = 3\r\n"),
       "Unknown property Label.TabOrder"},
      {"unknown colour", TestFormText("  Color = clPlaid\r\n"), "Invalid value for TestForm.Color"},
      {"colour out of range", TestFormText("  Color = 16777216\r\n"),
       "Invalid value for TestForm.Color"},
      {"unknown system colour", TestFormText("  Color = -2147483548\r\n"),
       "Invalid value for TestForm.Color"},
      {"value of another type", TestFormText("  Caption = 12\r\n"),
       "Invalid value for TestForm.Caption"},
      {"unknown border style", TestFormText("  BorderStyle = bsToolWindow\r\n"),
       "Invalid value for TestForm.BorderStyle"},
      {"label sizing itself", TestFormText("", "    AutoSize = True\r\n"),
       "Invalid value for Label.AutoSize"},
      {"unknown font style", TestFormText("", "    Font.Style = [fsBold, fsShadow]\r\n"),
       "Invalid value for Label.Font.Style"},
      {"a float", TestFormText("  Tag = 1.5\r\n"), "Unsupported kind of value for TestForm.Tag"},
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
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The form is loaded in its constructor, so a refusal leaves no form behind. It has to be
    // built inside the lambda for the exception to reach the matcher.
    EXPECT_THAT([&] { TTestForm form(row.text); }, ThrowsMessage<EFormError>(StrEq(row.message)));
  }
  // Every published field must receive its control.
  std::string without_button = base;
  const std::size_t button = base.find("  object Button");
  // The last "end" in the text closes the form itself. Erasing from the start of Button up to
  // there takes out the button with its own "end" and leaves the form properly closed.
  without_button.erase(button, base.rfind("end\r\n") - button);
  // The remaining text is a valid form, so nothing in it can be refused. The failure comes from
  // the published field that was left without a control, which would otherwise remain null.
  EXPECT_THAT([&] { TTestForm form(without_button); },
              ThrowsMessage<EFormError>(StrEq("No control for the field TTestForm.Button")));
}

}  // namespace
}  // namespace vormflip

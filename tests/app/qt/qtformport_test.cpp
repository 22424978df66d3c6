// The Qt port of the stored settings: a test form that exercises every
// setting the port applies to its widgets, and the ones only it refuses.
#include "app/qt/qtformport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/core/formbuilder.h"
#include "app/core/published.h"
#include "app/core/storedform.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"
#include "qt_application.h"
#include "stored_text.h"
#include "test_streams.h"

namespace vormflip {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::As;
using testing_support::NextTabStop;
using testing_support::QtDesktop;
using testing_support::Replaced;
using testing_support::StoredOf;

// A form with one control of each kind, its fields and its handlers.
class TTestForm {
 public:
  // Names the fields and handlers first and builds the form last, because the stored text refers
  // to both by name. A setting the port refuses makes CreateForm throw, and the exception leaves
  // this constructor, so no half-built test form remains.
  TTestForm(QtDesktop& desktop, const std::string& text) {
    TPublished published("TTestForm");
    // The three pointers are still null here; they are registered so that CreateForm can fill them
    // with the controls of these names.
    published.Field("Label", label_);
    published.Field("Memo", memo_);
    published.Field("Button", button_);
    TApplication& application = desktop.application;
    // The handlers capture this, so the test form must stay at its address for as long as its
    // window can raise events. AtBoundary wraps each one, which is how an exception in a handler
    // ends in an error box instead of reaching the event loop.
    published.Method("Created", application.AtBoundary([this] { Created(); }));
    published.Method("Shown", application.AtBoundary([this] { calls.emplace_back("Shown"); }));
    published.Method("Clicked", application.AtBoundary([this] { calls.emplace_back("Clicked"); }));
    // No setting in TestFormText names this handler; a test puts it in place of Clicked.
    published.Method("Fails",
                     application.AtBoundary([] { throw std::runtime_error("handler failed"); }));
    // The window comes back through a parameter, not as a result, because OnCreate runs inside
    // this call and Created already reaches the window through window_.
    CreateForm(desktop.toolkit, StoredOf(text), published, {}, window_);
  }

  // Records what the handler can see, for example "Created Test 300x200 Hello 300". The last
  // number is the memo's width: 50 is stored, so 300 shows that the alignment was applied before
  // the handler ran.
  void Created() {
    // Everything is in place when OnCreate runs.
    calls.push_back("Created " + Form().windowTitle().toStdString() + " " +
                    std::to_string(Form().width()) + "x" + std::to_string(Form().height()) + " " +
                    Label().text().toStdString() + " " + std::to_string(Memo().width()));
  }

  QWidget& Form() { return testing_support::Widget(*window_); }
  TQtLabel& Label() { return As<TQtLabel>(label_); }
  TQtRichEdit& Memo() { return As<TQtRichEdit>(memo_); }
  TQtButton& Button() { return As<TQtButton>(button_); }
  // Handler runs in the order they happened. Declared before window_, so it is destroyed after the
  // window and outlives any handler that the window's end might still run.
  std::vector<std::string> calls;

 private:
  // Plain pointers that this class does not delete; the accessors above may be used once
  // CreateForm has filled them.
  TLabel* label_ = nullptr;
  TRichEdit* memo_ = nullptr;
  TButton* button_ = nullptr;
  std::unique_ptr<TWindow> window_;
};

// Both extras must be whole lines ending in \r\n, indented by two spaces for the form and four for
// the label. They follow the fixed settings of their object, so an extra can repeat a property
// with another value. Memo comes before Button but has the higher TabOrder, so creation order
// cannot pass for tab order.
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

TEST(TQtFormPort, AppliesTheStoredSettingsThenRunsOnCreate) {
  QtDesktop desktop;
  TTestForm form(desktop, TestFormText("  OnShow = Shown\r\n  ActiveControl = Button\r\n"));
  // Compares the whole list: OnCreate has run once, and OnShow has not run although it is bound,
  // since the window is not shown yet.
  EXPECT_EQ(form.calls, std::vector<std::string>{"Created Test 300x200 Hello 300"});
  EXPECT_EQ(form.Form().objectName(), QStringLiteral("TestForm"));
  EXPECT_EQ(form.Label().objectName(), QStringLiteral("Label"));
  EXPECT_EQ(form.Form().pos(), QPoint(40, 30));
  EXPECT_EQ(form.Label().geometry(), QRect(5, 150, 90, 13));
  EXPECT_EQ(form.Button().geometry(), QRect(200, 160, 80, 25));
  EXPECT_EQ(form.Button().text(), QStringLiteral("&Go"));
  // Aligned to the top at the full client width, also after a resize: the
  // frame of a form without BorderStyle can be sized.
  EXPECT_EQ(form.Memo().geometry(), QRect(0, 0, 300, 100));
  EXPECT_NE(form.Form().minimumSize(), form.Form().maximumSize());
  // Qt holds back the resize event of a hidden widget until it is shown, so the memo's new width
  // is checked after show().
  form.Form().resize(400, 250);
  form.Form().show();
  EXPECT_EQ(form.Memo().geometry(), QRect(0, 0, 400, 100));
  EXPECT_EQ(form.calls.back(), "Shown");
  // Tab order by TabOrder; the control named by ActiveControl has the focus.
  EXPECT_EQ(NextTabStop(&form.Button()), &form.Memo());
  EXPECT_EQ(form.Form().focusWidget(), &form.Button());
  EXPECT_FALSE(form.Form().windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(TQtFormPort, EventsAreBoundByHandlerName) {
  QtDesktop desktop;
  TTestForm form(desktop, TestFormText());
  form.Form().show();
  QTest::mouseClick(&form.Button(), Qt::LeftButton);
  EXPECT_EQ(form.calls.back(), "Clicked");

  // A failing click handler ends in the error box; the window goes on.
  TTestForm failing(desktop, Replaced(TestFormText(), "OnClick = Clicked", "OnClick = Fails"));
  failing.Form().show();
  QTest::mouseClick(&failing.Button(), Qt::LeftButton);
  // Both forms share this desktop, so a count of one also shows that the first form's click raised
  // no box.
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].caption, QStringLiteral("vormflip"));
  // The box adds the full stop; the exception's own text has none.
  EXPECT_EQ(desktop.boxes[0].text, QStringLiteral("handler failed."));
  EXPECT_TRUE(failing.Form().isVisible());
}

TEST(TQtFormPort, Colours) {
  struct Row {
    std::string value;
    QColor colour;
  };
  // The system colours are expected as roles of the running palette, not as fixed values, so the
  // rows hold under any theme.
  const QPalette palette = QApplication::palette();
  const Row rows[] = {
      {"clRed", QColor(255, 0, 0)},
      {"16744448", QColor(0, 128, 255)},  // 0x00FF8000: blue, green, red
      {"clWindow", palette.color(QPalette::Base)},
      {"clInfoBk", palette.color(QPalette::ToolTipBase)},
      {"clInfoText", palette.color(QPalette::ToolTipText)},
      {"clWindowText", palette.color(QPalette::WindowText)},
      {"clBtnFace", palette.color(QPalette::Button)},
      {"clBtnText", palette.color(QPalette::ButtonText)},
  };
  QtDesktop desktop;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // One value is tried in two places: as the form's background and as the label's text colour.
    TTestForm form(desktop, TestFormText("  Color = " + row.value + "\r\n",
                                         "    Font.Color = " + row.value + "\r\n"));
    EXPECT_EQ(form.Form().palette().color(QPalette::Window), row.colour);
    EXPECT_EQ(form.Label().palette().color(QPalette::WindowText), row.colour);
  }
}

TEST(TQtFormPort, FontsAndTheirFallback) {
  QtDesktop desktop;
  TTestForm form(desktop,
                 TestFormText("  Font.Charset = DEFAULT_CHARSET\r\n  Font.Height = -11\r\n"
                              "  Font.Name = 'No Such Family Anywhere'\r\n  Font.Style = []\r\n",
                              "    Font.Height = -15\r\n    Font.Name = 'MS Sans Serif'\r\n"
                              "    Font.Style = [fsBold, fsItalic, fsUnderline, fsStrikeOut]\r\n"
                              "    ParentFont = False\r\n"));
  const QFont font = form.Form().font();
  // QFont keeps the family that was asked for even if it is missing; the QFontInfo below tells
  // which one is really used.
  EXPECT_EQ(font.families(), QStringList{QStringLiteral("No Such Family Anywhere")});
  EXPECT_EQ(font.styleHint(), QFont::SansSerif);
  // A negative Font.Height is the size in pixels without its sign: -11 gives 11.
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_FALSE(font.bold());
  // A sans-serif family of the system stands in for the missing one.
  const QFontInfo shown(font);
  EXPECT_TRUE(QFontDatabase::families().contains(shown.family())) << shown.family().toStdString();
  EXPECT_FALSE(shown.fixedPitch());
  EXPECT_EQ(shown.pixelSize(), 11);

  // A control without a font of its own takes the form's; one with takes its own.
  EXPECT_EQ(form.Memo().font(), font);
  const QFont label = form.Label().font();
  EXPECT_EQ(label.pixelSize(), 15);
  EXPECT_TRUE(label.bold() && label.italic() && label.underline() && label.strikeOut());

  // ParentFont = True after a font setting goes back to the form's font.
  TTestForm parent(desktop, TestFormText("  Font.Height = -12\r\n",
                                         "    Font.Height = -15\r\n    ParentFont = True\r\n"));
  // The label's -15 is read first and then given up for the form's -12, so the order of the two
  // lines in the text matters.
  EXPECT_EQ(parent.Label().font().pixelSize(), 12);
}

TEST(TQtFormPort, WhatOnlyThisPortRefuses) {
  QtDesktop desktop;
  struct Row {
    const char* what;
    std::string text;
    std::string message;
  };
  // The label rows append a line to valid text; the memo has no such place, so its row swaps the
  // Align line for the bad setting.
  const Row rows[] = {
      {"label sizing itself", TestFormText("", "    AutoSize = True\r\n"),
       "Invalid value for Label.AutoSize"},
      {"unknown alignment", TestFormText("", "    Alignment = taJustify\r\n"),
       "Invalid value for Label.Alignment"},
      {"property of another class", TestFormText("", "    ReadOnly = True\r\n"),
       "Unknown property Label.ReadOnly"},
      {"unknown scroll bars",
       Replaced(TestFormText(), "    Align = alTop\r\n", "    ScrollBars = ssSome\r\n"),
       "Invalid value for Memo.ScrollBars"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The form is built inside the lambda because the constructor itself throws. StrEq compares
    // the whole message, and the next row builds on the same desktop after the failure.
    EXPECT_THAT([&] { TTestForm form(desktop, row.text); },
                ThrowsMessage<EFormError>(StrEq(row.message)));
  }
}

}  // namespace
}  // namespace vormflip

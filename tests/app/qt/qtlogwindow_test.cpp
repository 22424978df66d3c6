// The log window on Qt: its stored settings as the widgets show them, the
// coloured lines its rich edit takes at the caret, and its two buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <string>
#include <vector>

#include "app/core/mainform.h"
#include "app/core/storedform.h"
#include "app/core/ureport.h"
#include "app/qt/qtformport.h"
#include "qt_application.h"

namespace vormflip {
namespace {

using testing_support::As;
using testing_support::NextTabStop;
using testing_support::QtDesktop;

// A run of text in one colour: "default" (no colour of its own), "green",
// "red", or the colour's name for anything else. Line breaks are "\n".
struct ColourRun {
  std::string text;
  std::string colour;
  bool operator==(const ColourRun&) const = default;
};

void PrintTo(const ColourRun& run, std::ostream* out) {
  *out << "{\"" << run.text << "\", " << run.colour << "}";
}

std::string ColourOf(const QTextCharFormat& format) {
  if (!format.hasProperty(QTextFormat::ForegroundBrush)) return "default";
  const QColor colour = format.foreground().color();
  if (colour == QColor(0, 128, 0)) return "green";
  if (colour == QColor(255, 0, 0)) return "red";
  return colour.name().toStdString();
}

// The document as runs of one colour, adjacent pieces of the same colour
// joined; the line break at the end of a block has the colour stored with it.
std::vector<ColourRun> Runs(const QTextDocument& document) {
  std::vector<ColourRun> runs;
  auto add = [&](const std::string& text, const std::string& colour) {
    if (!runs.empty() && runs.back().colour == colour) {
      runs.back().text += text;
    } else {
      runs.push_back({text, colour});
    }
  };
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
      add(piece.fragment().text().toStdString(), ColourOf(piece.fragment().charFormat()));
    }
    // The separator that ends this block carries the format the next block reports.
    if (block.next().isValid()) add("\n", ColourOf(block.next().charFormat()));
  }
  return runs;
}

class ReportFormTest : public testing::Test {
 protected:
  TQtRichEdit& Editor() { return As<TQtRichEdit>(form_.Editor); }
  QWidget& Window() { return testing_support::Widget(form_.Window()); }
  std::string Text() { return Editor().toPlainText().toStdString(); }

  // Puts the caret (and with `anchor` the selection) as the user would.
  void Place(int position, int anchor = -1) {
    QTextCursor cursor = Editor().textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    Editor().setTextCursor(cursor);
  }

  QtDesktop desktop_;
  TForm1 main_{desktop_.application, {}, {}};  // the first window made is the main one
  TReportForm form_{desktop_.application};
};

TEST_F(ReportFormTest, TheStoredSettingsAsTheWidgetsShowThem) {
  const TStoredObject stored = ReadStoredForm(FormResource("ureport"));
  QWidget& window = Window();
  testing_support::ExpectStoredDialogWindow(window, stored);
  EXPECT_EQ(window.pos(), QPoint(stored.Find("Left")->Integer(), stored.Find("Top")->Integer()));
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
  const QSize client = window.size();  // the stored client size, as checked above
  const QFont font = window.font();

  TQtRichEdit& editor = Editor();
  const TStoredObject& editor_settings = *stored.Child("Editor");
  // Aligned to the top at the full client width.
  EXPECT_EQ(editor.geometry(),
            QRect(0, 0, client.width(), editor_settings.Find("Height")->Integer()));
  EXPECT_TRUE(editor.isReadOnly());
  EXPECT_EQ(editor.textInteractionFlags(),
            Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  EXPECT_EQ(editor.lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_FALSE(editor.isUndoRedoEnabled());
  EXPECT_EQ(editor.toPlainText(), QString());

  for (TButton* control : {form_.ClearBtn, form_.CloseBtn}) {
    auto& button = As<TQtButton>(control);
    const TStoredObject& settings = *stored.Child(button.objectName().toStdString());
    SCOPED_TRACE(settings.name);
    EXPECT_EQ(button.geometry(),
              QRect(settings.Find("Left")->Integer(), settings.Find("Top")->Integer(),
                    settings.Find("Width")->Integer(), settings.Find("Height")->Integer()));
    EXPECT_EQ(button.text(), QString::fromStdString(settings.Find("Caption")->String()));
  }
  for (QWidget* control :
       {static_cast<QWidget*>(&editor), static_cast<QWidget*>(&As<TQtButton>(form_.ClearBtn)),
        static_cast<QWidget*>(&As<TQtButton>(form_.CloseBtn))}) {
    EXPECT_EQ(control->font(), font) << control->objectName().toStdString();
  }
  EXPECT_EQ(NextTabStop(&editor), &As<TQtButton>(form_.ClearBtn));
  EXPECT_EQ(NextTabStop(&As<TQtButton>(form_.ClearBtn)), &As<TQtButton>(form_.CloseBtn));
  EXPECT_EQ(window.focusWidget(), &As<TQtButton>(form_.CloseBtn));
}

TEST_F(ReportFormTest, PiecesAndTheirColours) {
  form_.ReportResult("/f/Main.dfm", true, "");
  form_.ReportResult("/f/Main.bak", false, "Bestand is geen Delphi From");
  form_.ReportResult("/f/Text.dfm", false, "Streaming fout: Invalid stream format");
  form_.ReportResult("/f/Form.txt", true, "");
  const std::vector<ColourRun> expected = {
      {"/f/Main.dfm: ", "default"},
      {"conversie geslaagd.\n", "green"},
      // The next line starts in the default colour again.
      {"/f/Main.bak: conversie ", "default"},
      {"niet", "red"},
      {" geslaagd (", "default"},
      {"Bestand is geen Delphi From", "red"},
      {").\n/f/Text.dfm: conversie ", "default"},
      {"niet", "red"},
      {" geslaagd (", "default"},
      {"Streaming fout: Invalid stream format", "red"},  // the colon too
      {").\n/f/Form.txt: ", "default"},
      {"conversie geslaagd.\n", "green"},
  };
  EXPECT_EQ(Runs(*Editor().document()), expected);
}

TEST_F(ReportFormTest, TheFirstResultShowsTheWindowTheNextOnlyAddALine) {
  form_.ReportResult("a.dfm", true, "");
  EXPECT_TRUE(Window().isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&Window()));
  form_.ReportResult("b.dfm", true, "");
  EXPECT_EQ(Text(), "a.dfm: conversie geslaagd.\nb.dfm: conversie geslaagd.\n");
}

TEST_F(ReportFormTest, ClosingOnlyHidesAndTheLogComesBackWithItsLines) {
  form_.ReportResult("a.dfm", true, "");
  form_.ReportResult("b.dfm", false, "Bestand niet gevonden");
  Place(3, 1);  // a selection in the first line
  QTest::mouseClick(&As<TQtButton>(form_.CloseBtn), Qt::LeftButton);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Editor().Selection().selectionStart(), 1);
  EXPECT_EQ(Editor().Selection().selectionEnd(), 3);

  // The close box does the same as the button.
  Window().show();
  EXPECT_TRUE(Window().close());
  EXPECT_FALSE(Window().isVisible());
  Place(static_cast<int>(Text().size()));

  form_.ReportResult("c.dfm", true, "");
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Text(),
            "a.dfm: conversie geslaagd.\n"
            "b.dfm: conversie niet geslaagd (Bestand niet gevonden).\n"
            "c.dfm: conversie geslaagd.\n");
}

TEST_F(ReportFormTest, TheLineGoesWhereTheCaretIs) {
  form_.ReportResult("a.dfm", true, "");
  form_.ReportResult("b.dfm", true, "");
  Place(static_cast<int>(std::string("a.dfm: conversie geslaagd.\n").size()));  // start of line 2
  form_.ReportResult("x.dfm", true, "");
  form_.ReportResult("y.dfm", true, "");  // continues behind the one just inserted
  EXPECT_EQ(Text(),
            "a.dfm: conversie geslaagd.\n"
            "x.dfm: conversie geslaagd.\n"
            "y.dfm: conversie geslaagd.\n"
            "b.dfm: conversie geslaagd.\n");
  EXPECT_FALSE(Editor().textCursor().hasSelection());
  EXPECT_EQ(Editor().textCursor().position(), 3 * 27);

  // In the middle of a line, the new line splits it.
  Place(2);
  form_.ReportResult("m", true, "");
  const std::string split = "a.m: conversie geslaagd.\ndfm: conversie geslaagd.\n";
  EXPECT_EQ(Text().substr(0, split.size()), split);
}

TEST_F(ReportFormTest, ASelectionIsReplacedAlsoWhileItIsHidden) {
  form_.ReportResult("a.dfm", true, "");
  form_.ReportResult("b.dfm", true, "");
  Place(27 + 5, 27);  // "b.dfm"
  form_.ReportResult("new.txt", false, "Bestand niet gevonden");
  EXPECT_EQ(Text(),
            "a.dfm: conversie geslaagd.\n"
            "new.txt: conversie niet geslaagd (Bestand niet gevonden).\n"
            ": conversie geslaagd.\n");

  // Without the focus the selection is off view, but the next line still
  // replaces it; with the focus back it is on view again.
  Place(5, 0);  // "a.dfm"
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&Editor(), &out);
  EXPECT_FALSE(Editor().textCursor().hasSelection());
  EXPECT_EQ(Editor().Selection().selectedText(), QStringLiteral("a.dfm"));
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&Editor(), &in);
  EXPECT_EQ(Editor().textCursor().selectedText(), QStringLiteral("a.dfm"));

  QApplication::sendEvent(&Editor(), &out);
  form_.ReportResult("z", true, "");
  EXPECT_EQ(Text().substr(0, 30), "z: conversie geslaagd.\n: conve");

  // A context menu takes the focus only for a moment: the selection stays for its Copy.
  Place(1, 0);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(&Editor(), &popup);
  EXPECT_EQ(Editor().textCursor().selectedText(), QStringLiteral("z"));
}

TEST_F(ReportFormTest, ClearEmptiesTheLogAndTheNextLineStartsAtTheTop) {
  QTest::mouseClick(&As<TQtButton>(form_.ClearBtn),
                    Qt::LeftButton);  // an empty log: nothing to see
  EXPECT_EQ(Text(), "");
  form_.ReportResult("a.dfm", true, "");
  form_.ReportResult("b.dfm", false, "Bestand niet gevonden");
  Place(4, 2);
  Editor().document()->setModified(true);
  QTest::mouseClick(&As<TQtButton>(form_.ClearBtn), Qt::LeftButton);
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(Window().isVisible());
  EXPECT_FALSE(Editor().document()->isModified());
  EXPECT_EQ(Editor().textCursor().position(), 0);
  EXPECT_FALSE(Editor().textCursor().hasSelection());
  form_.ReportResult("c.dfm", true, "");
  EXPECT_EQ(Text(), "c.dfm: conversie geslaagd.\n");
  EXPECT_EQ(Runs(*Editor().document()).front(), (ColourRun{"c.dfm: ", "default"}));
}

TEST_F(ReportFormTest, PathsAreShownWholeAsPlainText) {
  const std::string long_path = "/" + std::string(400, 'x') + "/<b>Main</b> &amp;.dfm";
  form_.ReportResult(long_path, true, "");
  form_.ReportResult("\xC3\xA9t\xC3\xA9.dfm", true, "");  // bytes of the system's code page
  EXPECT_EQ(Text(),
            long_path + ": conversie geslaagd.\n\xC3\xA9t\xC3\xA9.dfm: conversie geslaagd.\n");
  // No wrapping: the long line brings up the horizontal scroll bar.
  EXPECT_EQ(Editor().document()->blockCount(), 3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Editor().horizontalScrollBar()->maximum() > 0; }));
  EXPECT_TRUE(Editor().horizontalScrollBar()->isVisible());
  EXPECT_FALSE(Editor().verticalScrollBar()->isVisible());
}

// Enter, the keypad's Enter and Space press the button that has the focus.
TEST_F(ReportFormTest, EnterPressesTheFocusedButton) {
  struct Row {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Row rows[] = {{Qt::Key_Return, Qt::NoModifier},
                      {Qt::Key_Enter, Qt::KeypadModifier},
                      {Qt::Key_Space, Qt::NoModifier}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    form_.ReportResult("a.dfm", true, "");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    auto& clear = As<TQtButton>(form_.ClearBtn);
    clear.setFocus();
    QTest::keyClick(&clear, row.key, row.modifiers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text().empty(); }));
    EXPECT_TRUE(Window().isVisible());

    auto& close = As<TQtButton>(form_.CloseBtn);
    close.setFocus();
    QTest::keyClick(&close, row.key, row.modifiers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window().isVisible(); }));
  }
  // Enter with a modifier is no press.
  form_.ReportResult("b.dfm", true, "");
  As<TQtButton>(form_.CloseBtn).setFocus();
  QTest::keyClick(&As<TQtButton>(form_.CloseBtn), Qt::Key_Return, Qt::ControlModifier);
  QTest::qWait(300);
  EXPECT_TRUE(Window().isVisible());
}

}  // namespace
}  // namespace vormflip

// The error box: its text, its caption, and the boundary that catches what
// escapes a handler.
#include "app/errorbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <new>
#include <stdexcept>

#include "app/qt_application.h"
#include "formfile/errors.h"

namespace vormflip {
namespace {

using testing_support::ErrorBoxRecorder;

// The last character decides: one above the dot, 0x2E, gets a full stop, and one at or below it
// does not. A closing parenthesis is 0x29 and a space 0x20, so these messages stay as they are,
// like the empty one.
TEST(ErrorBox, AFullStopAfterAMessageEndingAboveTheDot) {
  struct Row {
    const char* message;
    const char* text;
  };
  const Row rows[] = {
      {"Invalid property value on line 2", "Invalid property value on line 2."},
      {"'12x' is not a valid integer value", "'12x' is not a valid integer value."},
      {"Ends in a letter", "Ends in a letter."},
      {"ends in a digit 7", "ends in a digit 7."},
      {"already.", "already."},
      {"(closed)", "(closed)"},
      {"trailing space ", "trailing space "},
      {"dash-", "dash-"},       // 0x2D, below the dot
      {"slash/", "slash/."},    // 0x2F
      {"caf\xE9", "caf\xE9."},  // bytes above 127 are above the dot too
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(ErrorBoxText(row.message), row.text) << row.message;
}

TEST(ErrorBox, TheBoundaryShowsWhatEscapesAHandlerAndCarriesOn) {
  ErrorBoxRecorder recorder;
  EXPECT_TRUE(RunHandler([] {}));
  EXPECT_FALSE(RunHandler([] { throw formfile::EParserError("Identifier expected on line 3"); }));
  EXPECT_FALSE(RunHandler([] { throw formfile::EOutOfMemory("Out of memory"); }));
  EXPECT_FALSE(RunHandler([] { throw std::bad_alloc(); }));
  EXPECT_FALSE(RunHandler([] { throw std::runtime_error("something else)"); }));
  // Five handlers ran and four failed; the one that returned normally shows no box. The text of
  // std::bad_alloc itself is not shown, but the same words as for the library's own error.
  ASSERT_EQ(recorder.Boxes().size(), 4u);
  const char* const texts[] = {"Identifier expected on line 3.", "Out of memory.", "Out of memory.",
                               "something else)"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder.Boxes()[i].caption, QStringLiteral("vormflip"));
    EXPECT_EQ(recorder.Boxes()[i].text, QString::fromLatin1(texts[i]));
  }
}

// The box itself, closed by a timer from inside its own modal loop.
TEST(ErrorBox, AModalCriticalBoxOwnedByTheApplication) {
  struct Seen {
    bool found = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ok_button = false;
    // The defaults are the opposite of what is expected below, so a field that was never filled in
    // cannot pass for a good result.
    bool has_parent = true;
    Qt::WindowModality modality = Qt::NonModal;
  } seen;
  QTimer closer;
  closer.setInterval(10);
  // ShowErrorBox does not return until the box is closed, so the timer has to be running
  // beforehand. It looks again at each tick until a message box is the active modal widget.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Everything is copied while the box is still open, because it cannot be asked once
    // ShowErrorBox has returned.
    seen = {true,
            box->windowTitle(),
            box->text(),
            box->icon(),
            static_cast<int>(box->buttons().size()),
            box->button(QMessageBox::Ok) != nullptr,
            box->parentWidget() != nullptr,
            box->windowModality()};
    closer.stop();
    box->accept();
  });
  closer.start();
  ShowErrorBox("Invalid property value on line 2");
  // Without this stop the later lines would compare defaults and hide the real cause, that no box
  // was seen.
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, QStringLiteral("vormflip"));
  EXPECT_EQ(seen.text, QStringLiteral("Invalid property value on line 2."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.ok_button);
  EXPECT_FALSE(seen.has_parent);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

}  // namespace
}  // namespace vormflip

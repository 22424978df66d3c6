// The Qt toolkit as a whole: the error box it puts up, bringing the
// application to the front, and a window's stay-on-top place.
#include "app/qt/qttoolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/qt/qtwindow.h"
#include "qt_application.h"

namespace vormflip {
namespace {

// The box itself, closed by a timer from inside its own modal loop.
TEST(TQtToolkit, TheErrorBoxIsAModalCriticalBoxOwnedByTheApplication) {
  struct Seen {
    bool found = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ok_button = false;
    bool has_parent = true;
    Qt::WindowModality modality = Qt::NonModal;
  } seen;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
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
  TQtToolkit toolkit;
  toolkit.ShowErrorBox("vormflip", "Invalid property value on line 2.");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, QStringLiteral("vormflip"));
  EXPECT_EQ(seen.text, QStringLiteral("Invalid property value on line 2."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.ok_button);
  EXPECT_FALSE(seen.has_parent);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

// A window that is no widget takes the focus away from the application's
// widgets, as another application would.
class BringToFrontTest : public testing::Test {
 protected:
  void SetUp() override {
    window_.resize(100, 100);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }));
    other_.resize(50, 50);
    other_.show();
    other_.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &other_; }));
  }

  TQtToolkit toolkit_;
  QWidget window_;
  QWindow other_;
};

TEST_F(BringToFrontTest, TheWindowActiveLastComesBack) {
  toolkit_.BringApplicationToFront();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }));
}

TEST_F(BringToFrontTest, NotWhenItIsHiddenOrDisabled) {
  window_.hide();
  toolkit_.BringApplicationToFront();
  QTest::qWait(50);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(QGuiApplication::focusWindow(), &other_);

  window_.show();
  window_.setEnabled(false);
  other_.requestActivate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &other_; }));
  toolkit_.BringApplicationToFront();
  QTest::qWait(50);
  EXPECT_EQ(QGuiApplication::focusWindow(), &other_);
}

// A window on screen leaves the topmost band and takes it again, and stays
// shown; one that is not on screen keeps its place (Qt would make its window
// system window anew).
TEST(TQtWindow, LeavingAndTakingTheTopBandKeepsAShownWindowShown) {
  TQtWindow window(false, {});
  window.SetStayOnTop(true);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  window.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.SetStayOnTop(true);
  EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  window.SetStayOnTop(false);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  window.SetStayOnTop(true);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  window.hide();
  window.SetStayOnTop(false);
  EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

// A window shown but not yet on screen when it is told to leave the band (an
// error box at start-up) leaves it once it is on screen, and takes it back
// when told so later.
TEST(TQtWindow, AWindowNotYetOnScreenLeavesTheTopBandOnceItIs) {
  TQtWindow window(false, {});
  window.setWindowFlags(window.windowFlags() | Qt::WindowStaysOnTopHint);
  window.Show();
  window.SetStayOnTop(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint); }));
  EXPECT_TRUE(window.isVisible());
  window.SetStayOnTop(true);
  EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace vormflip

// What the platform gave the program: the splitting of a Windows command line,
// the application title, the show state and bringing the application forward.
#include "app/platform.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "app/qt_application.h"

namespace vormflip {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitCommandLine, PiecesOfAWindowsCommandLine) {
  struct Row {
    std::string line;
    Pieces pieces;
  };
  const Row rows[] = {
      // Separators: every byte from 1 to 32, in runs, also before the first piece.
      {"prog", {"prog"}},
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a\001b\r\nc  ", {"prog", "a", "b", "c"}},
      {"", {}},
      {" \t ", {}},
      // Quoted stretches: spaces belong to the piece, the quotes do not.
      {"prog \"C:\\Program Files\\My Forms\\Main.dfm\"",
       {"prog", "C:\\Program Files\\My Forms\\Main.dfm"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"\"my prog.exe\" x", {"my prog.exe", "x"}},
      {"prog x\"\"", {"prog", "x"}},
      {"prog a\"\"b", {"prog", "ab"}},
      // A quote that is never closed takes the rest of the line.
      {"prog \"unclosed  to the  end", {"prog", "unclosed  to the  end"}},
      {"prog \"", {"prog", ""}},
      // A pair of quotes at the start of a piece is skipped, again and again.
      {"prog \"\" x", {"prog", "x"}},
      {"prog \"\"x", {"prog", "x"}},
      {"prog \"\"\"\"", {"prog"}},
      {"prog \"\"\"x y\"", {"prog", "x y"}},
      {"\"\" prog", {"prog"}},
      // A backslash is an ordinary byte: no escapes.
      {"prog a\\\"b c\" d", {"prog", "a\\b c", "d"}},
      {"prog C:\\dir\\ x", {"prog", "C:\\dir\\", "x"}},
      // Bytes above 127 are no separators; the text ends at a NUL.
      {"prog \xE9t\xE9\xA0x", {"prog", "\xE9t\xE9\xA0x"}},
      {std::string("prog a\0b", 8), {"prog", "a"}},
  };
  for (const Row& row : rows) EXPECT_EQ(SplitCommandLine(row.line), row.pieces) << row.line;
}

TEST(ApplicationTitle, FromTheExecutablesName) {
  struct Row {
    const char* path;
    const char* title;
  };
  const Row rows[] = {
      {"MYTOOL.EXE", "Mytool"},
      {"/opt/bin/MYTOOL.EXE", "Mytool"},
      {"/usr/bin/vormflip", "vormflip"},  // the first byte stays as it is
      {"Vormflip", "Vormflip"},
      {"./VormFlip.v2.bin", "Vormflip"},
      {"/home/u/.hidden", ""},
      {"", ""},
      {"/usr/bin/", ""},
      {"\xC9T\xC9.exe", "\xC9t\xC9"},  // only the letters A to Z change
  };
  for (const Row& row : rows) EXPECT_EQ(ApplicationTitle(row.path), row.title) << row.path;
}

TEST(StartupShowState, ALinuxProcessIsStartedWithoutOne) {
  EXPECT_EQ(StartupShowState(), kShowDefault);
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

  QWidget window_;
  QWindow other_;
};

TEST_F(BringToFrontTest, TheWindowActiveLastComesBack) {
  BringApplicationToFront();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }));
}

TEST_F(BringToFrontTest, NotWhenItIsHiddenOrDisabled) {
  window_.hide();
  BringApplicationToFront();
  QTest::qWait(50);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(QGuiApplication::focusWindow(), &other_);

  window_.show();
  window_.setEnabled(false);
  other_.requestActivate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &other_; }));
  BringApplicationToFront();
  QTest::qWait(50);
  EXPECT_EQ(QGuiApplication::focusWindow(), &other_);
}

}  // namespace
}  // namespace vormflip

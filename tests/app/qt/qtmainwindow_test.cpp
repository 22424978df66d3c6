// The main window on Qt: its stored settings as the widgets show them, drops
// through Qt's drag events, and closing it ending the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/desktop.h"
#include "app/core/mainform.h"
#include "app/core/storedform.h"
#include "app/core/ureport.h"
#include "app/platform/shell.h"
#include "app/qt/qtformport.h"
#include "qt_application.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace vormflip {
namespace {

namespace fs = std::filesystem;
using testing_support::As;
using testing_support::QtDesktop;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::Widget;
using testing_support::WriteFile;

const std::string kResource = testing_support::MainWindowResource();

QUrl FileUrl(const std::string& path) {
  return QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
}

// Drags the URLs over a window and drops them, as the window system would.
// Whether the drag was taken.
bool DropOnto(QWidget& window, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  return true;
}

QString Text(const TStoredProperty* property) { return QString::fromStdString(property->String()); }

class QtMainWindowTest : public testing::Test {
 protected:
  QtMainWindowTest() : stored_(ReadStoredForm(FormResource("mainform"))) {}

  // The two windows in the order of start-up, with these arguments.
  TForm1& Make(std::vector<std::string> arguments = {}) {
    form_ = std::make_unique<TForm1>(desktop_.application, std::move(arguments), TSystemSettings{});
    report_ = std::make_unique<TReportForm>(desktop_.application);
    return *form_;
  }
  QWidget& Main() { return Widget(form_->Window()); }

  // Drags the URLs over the main window and drops them; then lets the event
  // loop run the conversions, unless told not to. Whether the drag was taken.
  bool Drop(const QList<QUrl>& urls, bool run_posted = true) {
    if (!DropOnto(Main(), urls)) return false;
    if (run_posted) QCoreApplication::sendPostedEvents();
    return true;
  }

  std::string Log() { return As<TQtRichEdit>(report_->Editor).toPlainText().toStdString(); }

  TempFolder folder_;
  QtDesktop desktop_;
  const TStoredObject stored_;
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TReportForm> report_;
};

TEST_F(QtMainWindowTest, TheStoredSettingsAsTheWidgetsShowThem) {
  TForm1& form = Make();
  QWidget& window = Main();
  testing_support::ExpectStoredDialogWindow(window, stored_);
  EXPECT_EQ(window.pos(), QPoint(15, 15));  // FormCreate's place, not the stored one
  EXPECT_TRUE(window.testAttribute(Qt::WA_QuitOnClose));
  EXPECT_EQ(window.palette().color(QPalette::Window), QtColour(stored_.Find("Color")->Colour()));
  const QSize client = window.size();
  EXPECT_FALSE(window.acceptDrops());

  TLabel* const labels[] = {form.Label1, form.Label2, form.Label3, form.Label4};
  for (TLabel* control : labels) {
    auto& label = As<TQtLabel>(control);
    const TStoredObject& settings = *stored_.Child(label.objectName().toStdString());
    SCOPED_TRACE(settings.name);
    EXPECT_EQ(label.geometry(),
              QRect(settings.Find("Left")->Integer(), settings.Find("Top")->Integer(),
                    settings.Find("Width")->Integer(), settings.Find("Height")->Integer()));
    EXPECT_EQ(label.text(), Text(settings.Find("Caption")));
    EXPECT_EQ(label.alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_FALSE(label.autoFillBackground());  // the window's colour shows behind the text
    EXPECT_EQ(label.font().families(), QStringList{Text(settings.Find("Font.Name"))});
    EXPECT_EQ(label.font().pixelSize(), -settings.Find("Font.Height")->Integer());
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              QtColour(settings.Find("Font.Color")->Colour()));
  }

  window.show();
  EXPECT_TRUE(window.acceptDrops());
  for (TLabel* control : labels) {
    auto& label = As<TQtLabel>(control);
    EXPECT_EQ(label.geometry(), QRect(2, label.y(), client.width() - 4, label.height()));
  }
  EXPECT_EQ(As<TQtLabel>(form.Label4).text(), QStringLiteral("DFM naar TXT en vice versa"));
}

TEST_F(QtMainWindowTest, DroppedFilesAreAnsweredFirstThenConvertedInOrder) {
  Make();
  Main().show();
  const std::string a = folder_ / "a.dfm";
  WriteFile(a, kResource);
  const std::string folder = folder_ / "Forms.dfm";
  fs::create_directory(folder);
  // Far beyond the 259 characters a fixed buffer would keep.
  const std::string deep = folder_ / (std::string(150, 'd') + "/" + std::string(150, 'e'));
  fs::create_directories(deep);
  WriteFile(deep + "/Main.dfm", kResource);

  // The drop is answered first; the files are converted from the event loop.
  EXPECT_TRUE(Drop({FileUrl(a)}, false));
  EXPECT_FALSE(fs::exists(a + ".txt"));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Log() == a + ": conversie geslaagd.\n"; }));
  EXPECT_TRUE(fs::exists(a + ".txt"));

  EXPECT_TRUE(Drop({FileUrl(folder), QUrl("https://example.com/x.dfm"), FileUrl(deep + "/Main.dfm"),
                    FileUrl(a)}));
  const std::string expected = a + ": conversie geslaagd.\n" + folder +
                               ": conversie niet geslaagd (Bestand niet gevonden).\n" + deep +
                               "/Main.dfm: conversie geslaagd.\n" + a + ": conversie geslaagd.\n";
  EXPECT_TRUE(QTest::qWaitFor([&] { return Log() == expected; })) << Log();
  EXPECT_EQ(ReadFile(deep + "/Main.dfm.txt"), testing_support::MainWindowText());

  // A drag without a local file is not taken.
  EXPECT_FALSE(Drop({QUrl("https://example.com/x.dfm")}));
  EXPECT_FALSE(Drop({}));
}

TEST_F(QtMainWindowTest, AnErrorInADropShowsTheBox) {
  Make();
  Main().show();
  const std::string bad = folder_ / "bad.txt";
  WriteFile(bad, "object Form1: TForm1\r\n  Left = )\r\nend\r\n");
  EXPECT_TRUE(Drop({FileUrl(bad)}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop_.boxes.empty(); }));
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.boxes[0].caption, QStringLiteral("vormflip"));
  EXPECT_EQ(desktop_.boxes[0].text, QStringLiteral("Invalid property value on line 2."));
  EXPECT_EQ(Log(), "");
}

// A file that is a named pipe keeps its conversion going until the test
// writes the form into it: the window meanwhile takes further drops at once
// and converts them afterwards, in the order they came.
TEST_F(QtMainWindowTest, DropsDuringAConversionAreTakenAtOnceAndConvertedAfterIt) {
  Make();
  Main().show();
  const std::string slow = folder_ / "Slow.txt";
  ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
  const std::string a = folder_ / "a.dfm";
  const std::string b = folder_ / "b.dfm";
  WriteFile(a, kResource);
  WriteFile(b, kResource);
  EXPECT_TRUE(Drop({FileUrl(slow), FileUrl(a)}));
  EXPECT_TRUE(Drop({FileUrl(b)}));  // answered while Slow.txt is being read
  QTest::qWait(100);
  EXPECT_EQ(Log(), "");
  std::thread writer([&] { WriteFile(slow, testing_support::MainWindowText()); });
  const std::string expected = slow + ": conversie geslaagd.\n" + a + ": conversie geslaagd.\n" +
                               b + ": conversie geslaagd.\n";
  EXPECT_TRUE(QTest::qWaitFor([&] { return Log() == expected; })) << Log();
  writer.join();
  EXPECT_EQ(ReadFile(slow + ".dfm"), kResource);
}

TEST_F(QtMainWindowTest, ClosingTheMainWindowEndsTheProgramWhileTheLogIsOpen) {
  Make({folder_ / "missing.dfm"});
  Main().show();
  ASSERT_TRUE(report_->Window().Visible());
  QTimer::singleShot(0, &Main(), [&] { Main().close(); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(Main().isVisible());
}

// The desktop utility as it runs, closed while a dropped named pipe that
// nobody feeds is being converted: it returns its status, and its toolkit's
// end does not wait for the conversion, which is given up. (A helper feeds
// the pipe after two seconds, so that a toolkit that waits ends too.) The
// conversion given up is let go with what it holds, as the process ends: the
// leak checker is told so.
TEST(QtDesktopRun, ClosingTheMainWindowGivesUpTheFileBeingConverted) {
#if defined(__SANITIZE_ADDRESS__)
  const __lsan::ScopedDisabler given_up_work_is_let_go;
#endif
  TempFolder folder;
  const std::string slow = folder / "Slow.txt";
  ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
  std::thread feeder([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    WriteFile(slow, "not a form");
  });
  auto toolkit = std::make_unique<TQtToolkit>();
  QTimer::singleShot(0, [&] {
    QWidget* main = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == QStringLiteral("Form1")) main = window;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(DropOnto(*main, {FileUrl(slow)}));
    QTimer::singleShot(200, main, [main] { main->close(); });
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(10000);
  EXPECT_EQ(RunDesktop(*toolkit, "vormflip", {}, kShowDefault, {}), 0);
  const auto closed = std::chrono::steady_clock::now();
  toolkit.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
  feeder.join();
}

// The state of the application as Qt tells it moves the log window out of the
// topmost band and back; the main window stays. What the port can set is the
// hint on each window system window, which asks the window manager for its
// "above" state; whether the window really stays above is the manager's.
TEST_F(QtMainWindowTest, OnlyTheMainWindowStaysAboveWhileTheApplicationIsInactive) {
  Make({folder_ / "missing.dfm"});
  Main().show();
  QWidget& log = Widget(report_->Window());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  const auto above = [](QWidget& window) {
    return window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  };
  EXPECT_TRUE(above(Main()));
  EXPECT_TRUE(above(log));
  for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationHidden}) {
    Q_EMIT qGuiApp->applicationStateChanged(state);
    EXPECT_TRUE(above(Main())) << state;
    EXPECT_FALSE(above(log)) << state;
    EXPECT_TRUE(log.isVisible()) << state;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(above(Main())) << state;
    EXPECT_TRUE(above(log)) << state;
  }
}

}  // namespace
}  // namespace vormflip

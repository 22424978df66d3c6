// The main window: its stored settings, the command-line files when it is
// first shown, dropped files, the error box boundary, and ending the program.
#include "app/mainform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/qt_application.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace vormflip {
namespace {

namespace fs = std::filesystem;
using testing_support::ErrorBoxRecorder;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The resource and the text are two forms of the same form: a conversion of either must give the
// other exactly, so each serves both as input and as expected output.
const std::string kResource = testing_support::MainWindowResource();
const std::string kText = testing_support::MainWindowText();
const std::string kBadText = "object Form1: TForm1\r\n  Left = )\r\nend\r\n";
const QString kBadTextBox = QStringLiteral("Invalid property value on line 2.");

// The bytes of the path are decoded by Qt's rule for file names before they become a file URL, so
// spaces and long folder names arrive as they would from a file manager.
QUrl FileUrl(const std::string& path) {
  return QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
}

class MainFormTest : public testing::Test {
 protected:
  // A main window with these command-line arguments, not yet shown.
  TForm1& Make(std::vector<std::string> arguments = {}) {
    // The form writes its log to the fixture's report window, where Log() reads it. The reference
    // returned holds until the next Make or the end of the test.
    form_ = std::make_unique<TForm1>(report_, std::move(arguments));
    return *form_;
  }

  // The name may contain folders, which are created first. The full path comes back because the
  // log lines and the names of the converted files are built from it.
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = folder_ / name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, content);
    return path;
  }

  // Drags the URLs over the window and drops them, as the window system would;
  // then lets the event loop run the conversions, unless told not to. Whether
  // the drag was taken.
  bool Drop(const QList<QUrl>& urls, bool run_posted = true) {
    // Both events only point to this data, so it must outlive them. With run_posted false it is
    // gone before the conversions run; the window must have taken the paths by then.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    // sendEvent returns after the window has handled the event, so its answer can be read here. A
    // drag that was refused is never followed by a drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning
    // bool can't do.
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // Delivers what the drop posted without entering the event loop, so callers can check files
    // and log right after Drop returns.
    if (run_posted) QCoreApplication::sendPostedEvents();
    return true;
  }

  std::string Log() { return report_.Editor->toPlainText().toStdString(); }

  // Members are destroyed in reverse order: the form goes before the report window it writes to,
  // and the folder with the test's files goes last.
  TempFolder folder_;
  ErrorBoxRecorder recorder_;
  TReportForm report_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(MainFormTest, StoredSettingsAndTheLayoutOfFormShow) {
  TForm1& form = Make();
  EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vormflip"));
  EXPECT_EQ(form.pos(), QPoint(15, 15));  // FormCreate's place, not the stored 263, 98
  // Size, minimum and maximum are equal, so the window can't be resized.
  EXPECT_EQ(form.size(), QSize(179, 110));
  EXPECT_EQ(form.minimumSize(), QSize(179, 110));
  EXPECT_EQ(form.maximumSize(), QSize(179, 110));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // Colours are compared with the running application's palette, since their values depend on the
  // desktop style.
  EXPECT_EQ(form.palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::ToolTipBase));
  EXPECT_EQ(form.palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
  EXPECT_EQ(form.font().families(), QStringList{QStringLiteral("MS Sans Serif")});
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_FALSE(form.font().bold());
  EXPECT_FALSE(form.acceptDrops());

  // The caption is what the label shows after the window is shown; until then all four still have
  // their stored text and narrow box.
  struct Row {
    QLabel* label;
    int top;
    const char* caption;
  };
  const Row rows[] = {{form.Label1, 8, "Pleur en sleur hier"},
                      {form.Label2, 32, "Delphi 3 Form bestanden"},
                      {form.Label3, 56, "voor conversie"},
                      {form.Label4, 80, "DFM naar TXT en vice versa"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    EXPECT_EQ(row.label->geometry(), QRect(56, row.top, 32, 13));
    EXPECT_EQ(row.label->text(), QStringLiteral("Label1"));
    EXPECT_EQ(row.label->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_FALSE(row.label->autoFillBackground());  // the window's colour shows behind the text
    EXPECT_EQ(row.label->font().families(), QStringList{QStringLiteral("MS Sans Serif")});
    EXPECT_EQ(row.label->font().pixelSize(), 11);
    EXPECT_TRUE(row.label->font().bold());
    EXPECT_EQ(row.label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  }

  form.show();
  EXPECT_TRUE(form.acceptDrops());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    // The wide box starts at 2 and ends at 177, leaving 2 on either side of the 179 wide window,
    // so the centred text sits in its middle.
    EXPECT_EQ(row.label->geometry(), QRect(2, row.top, 175, 13));
    EXPECT_EQ(row.label->text(), QString::fromLatin1(row.caption));
  }
  // Without arguments nothing is converted and the log stays hidden.
  EXPECT_FALSE(report_.isVisible());
  EXPECT_EQ(Log(), "");
}

TEST_F(MainFormTest, CommandLineFilesInOrderWhenFirstShown) {
  const std::string form_file = File("My Forms/Main.dfm", kResource);
  const std::string text_file = File("Other.txt", kText);
  TForm1& form = Make({form_file, folder_ / "missing.dfm", text_file});
  EXPECT_EQ(Log(), "");  // nothing before the window is shown
  form.show();
  // The missing file gets its line and the next one is still converted. The / binds tighter than
  // +, so the folder and name are joined before the text is added.
  EXPECT_EQ(Log(), form_file + ": conversie geslaagd.\n" + folder_ / "missing.dfm" +
                       ": conversie niet geslaagd (Bestand niet gevonden).\n" + text_file +
                       ": conversie geslaagd.\n");
  EXPECT_TRUE(report_.isVisible());
  // The new extension is appended to the whole name, giving Main.dfm.txt.
  EXPECT_EQ(ReadFile(form_file + ".txt"), kText);
  EXPECT_EQ(ReadFile(text_file + ".dfm"), kResource);
  EXPECT_TRUE(recorder_.Boxes().empty());
}

// Unlike a missing file, which is only logged, invalid content raises a box, gets no log line and
// ends the run.
TEST_F(MainFormTest, AnErrorInTheSecondOfThreeCommandLineFiles) {
  const std::string first = File("a.dfm", kResource);
  const std::string second = File("b.txt", kBadText);
  const std::string third = File("c.dfm", kResource);
  TForm1& form = Make({first, second, third});
  form.show();
  EXPECT_EQ(Log(), first + ": conversie geslaagd.\n");
  ASSERT_EQ(recorder_.Boxes().size(), 1u);
  EXPECT_EQ(recorder_.Boxes()[0].caption, QStringLiteral("vormflip"));
  EXPECT_EQ(recorder_.Boxes()[0].text, kBadTextBox);
  EXPECT_EQ(ReadFile(second + ".dfm"), "");  // created, nothing written
  EXPECT_FALSE(fs::exists(third + ".txt"));  // never touched
  // The window is shown as usual and takes drops.
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.acceptDrops());
  EXPECT_EQ(form.Label4->text(), QStringLiteral("DFM naar TXT en vice versa"));
  EXPECT_TRUE(Drop({FileUrl(third)}));
  EXPECT_EQ(Log(), first + ": conversie geslaagd.\n" + third + ": conversie geslaagd.\n");
}

TEST_F(MainFormTest, DroppedFilesInTheOrderGiven) {
  TForm1& form = Make();
  form.show();
  const std::string a = File("a.dfm", kResource);
  const std::string folder = folder_ / "Forms.dfm";
  // A folder with a form file's name exists on disk, yet must be reported as a file not found.
  fs::create_directory(folder);
  const std::string b = File("b b.TXT", kText);
  // Far beyond the 259 characters a fixed buffer would keep.
  const std::string deep =
      File(std::string(150, 'd') + "/" + std::string(150, 'e') + "/Main.dfm", kResource);
  ASSERT_GT(deep.size(), 300u);

  // The drop is answered first; the files are converted from the event loop.
  EXPECT_TRUE(Drop({FileUrl(a)}, false));
  EXPECT_FALSE(fs::exists(a + ".txt"));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(fs::exists(a + ".txt"));

  // Five URLs give four new lines: the web address is passed over silently, and the first file is
  // converted again although its output already exists.
  EXPECT_TRUE(Drop(
      {FileUrl(b), FileUrl(folder), QUrl("https://example.com/x.dfm"), FileUrl(deep), FileUrl(a)}));
  EXPECT_EQ(Log(), a + ": conversie geslaagd.\n" + b + ": conversie geslaagd.\n" + folder +
                       ": conversie niet geslaagd (Bestand niet gevonden).\n" + deep +
                       ": conversie geslaagd.\n" + a + ": conversie geslaagd.\n");
  EXPECT_EQ(ReadFile(b + ".dfm"), kResource);
  EXPECT_EQ(ReadFile(deep + ".txt"), kText);

  // A drag without a local file is not taken.
  EXPECT_FALSE(Drop({QUrl("https://example.com/x.dfm")}));
  EXPECT_FALSE(Drop({}));
}

TEST_F(MainFormTest, AnErrorInADropSkipsTheRestOfThatDropOnly) {
  TForm1& form = Make();
  form.show();
  const std::string bad = File("bad.txt", kBadText);
  const std::string good = File("good.dfm", kResource);
  // The bad file comes first, so the good one shows whether the rest is skipped.
  EXPECT_TRUE(Drop({FileUrl(bad), FileUrl(good)}));
  ASSERT_EQ(recorder_.Boxes().size(), 1u);
  EXPECT_EQ(recorder_.Boxes()[0].text, kBadTextBox);
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(fs::exists(good + ".txt"));

  EXPECT_TRUE(Drop({FileUrl(good)}));
  EXPECT_EQ(Log(), good + ": conversie geslaagd.\n");
  // Closed, the log comes back with its earlier lines at the next drop.
  report_.CloseBtnClick();
  EXPECT_FALSE(report_.isVisible());
  EXPECT_TRUE(Drop({FileUrl(folder_ / "gone.dfm")}));
  EXPECT_TRUE(report_.isVisible());
  EXPECT_EQ(Log(), good + ": conversie geslaagd.\n" + folder_ / "gone.dfm" +
                       ": conversie niet geslaagd (Bestand niet gevonden).\n");
}

TEST_F(MainFormTest, TheConversionsAreTheDispatchs) {
  TForm1& form = Make();
  // Only the first 60 bytes are kept, so reading runs out of data partway.
  const std::string damaged = File("Damaged.dfm", kResource.substr(0, 60));
  EXPECT_FALSE(form.ConvertToText(damaged));
  EXPECT_EQ(form.ErrorText, "Streaming fout: Stream read error");
  const std::string text = File("Main.txt", kText);
  EXPECT_TRUE(form.ConvertToDfm(text));
  EXPECT_EQ(ReadFile(text + ".dfm"), kResource);
  form.ConvertFile(folder_ / "Main.bak");
  EXPECT_EQ(form.ErrorText, "Bestand niet gevonden");
  form.ConvertFile(text);
  // A success clears the message left by the failure before it.
  EXPECT_EQ(form.ErrorText, "");
  // Only the two ConvertFile calls log: two lines, plus the empty block after the last line break,
  // make 3.
  EXPECT_EQ(report_.Editor->document()->blockCount(), 3);
}

TEST_F(MainFormTest, ClosingTheMainWindowEndsTheProgramWhileTheLogIsOpen) {
  // A missing file is enough to open the log when the window is shown.
  TForm1& form = Make({folder_ / "missing.dfm"});
  form.show();
  ASSERT_TRUE(report_.isVisible());
  // The close waits until exec runs, as there must be a loop for it to end.
  QTimer::singleShot(0, &form, [&] { form.close(); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // If closing doesn't end the loop, the test fails with 99 after ten seconds and doesn't hang.
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace vormflip

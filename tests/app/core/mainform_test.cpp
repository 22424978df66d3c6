// The main window's behaviour on a toolkit without a window system: its place,
// the layout and captions of FormShow, the command-line files when it is first
// shown, drops, the error box and its cut, and the start-up show states.
#include "app/core/mainform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/desktop.h"
#include "app/core/storedform.h"
#include "app/core/ureport.h"
#include "app/platform/shell.h"
#include "fake_toolkit.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace vormflip {
namespace {

namespace fs = std::filesystem;
using testing_support::EventLog;
using testing_support::FakeLabel;
using testing_support::FakeRichEdit;
using testing_support::FakeToolkit;
using testing_support::FakeWindow;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string kResource = testing_support::MainWindowResource();
const std::string kText = testing_support::MainWindowText();
const std::string kBadText = "object Form1: TForm1\r\n  Left = )\r\nend\r\n";
const std::string kBadTextBox = "box Vormflip: Invalid property value on line 2.";

class MainFormTest : public testing::Test {
 protected:
  // The two windows in the order of start-up, with these arguments.
  TForm1& Make(std::vector<std::string> arguments = {}, const TSystemSettings& settings = {}) {
    form_ = std::make_unique<TForm1>(application_, std::move(arguments), settings);
    report_ = std::make_unique<TReportForm>(application_);
    toolkit_.events.clear();
    return *form_;
  }
  FakeWindow& MainWindow() { return toolkit_.Window("Form1"); }
  std::string Log() { return dynamic_cast<FakeRichEdit&>(*report_->Editor).Text(); }

  std::string File(const std::string& name, const std::string& content) {
    std::string path = folder_ / name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, content);
    return path;
  }

  TempFolder folder_;
  FakeToolkit toolkit_;
  TApplication application_{toolkit_, "Vormflip"};
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TReportForm> report_;
};

TEST_F(MainFormTest, FormCreatePlacesItAndFormShowLaysOutTheLabels) {
  TForm1& form = Make();
  const TStoredObject stored = ReadStoredForm(FormResource("mainform"));
  FakeWindow& window = MainWindow();
  // FormCreate's place, not the stored one.
  EXPECT_EQ(stored.Find("Left")->Integer(), 263);
  EXPECT_EQ(window.position, (TBounds{15, 15, 0, 0}));
  EXPECT_FALSE(window.accepts_drops);
  const int client_width = stored.Find("ClientWidth")->Integer();

  TLabel* const labels[] = {form.Label1, form.Label2, form.Label3, form.Label4};
  const char* const captions[] = {"Pleur en sleur hier", "Delphi 3 Form bestanden",
                                  "voor conversie", "DFM naar TXT en vice versa"};
  for (TLabel* label : labels) {
    EXPECT_EQ(dynamic_cast<FakeLabel&>(*label).caption, "Label1");  // the stored placeholder
  }
  window.Show();
  EXPECT_TRUE(window.accepts_drops);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(captions[i]);
    const TStoredObject& stored_label = *stored.Child("Label" + std::to_string(i + 1));
    EXPECT_EQ(labels[i]->Bounds(),
              (TBounds{2, stored_label.Find("Top")->Integer(), client_width - 4,
                       stored_label.Find("Height")->Integer()}));
    EXPECT_EQ(dynamic_cast<FakeLabel&>(*labels[i]).caption, captions[i]);
  }
  // Without arguments nothing is converted and the log stays hidden.
  EXPECT_FALSE(report_->Window().Visible());
  EXPECT_EQ(Log(), "");
}

TEST_F(MainFormTest, CommandLineFilesInOrderWhenFirstShown) {
  const std::string form_file = File("My Forms/Main.dfm", kResource);
  const std::string text_file = File("Other.txt", kText);
  Make({form_file, folder_ / "missing.dfm", text_file});
  EXPECT_EQ(Log(), "");  // nothing before the window is shown
  MainWindow().Show();
  EXPECT_EQ(Log(), form_file + ": conversie geslaagd.\r\n" + folder_ / "missing.dfm" +
                       ": conversie niet geslaagd (Bestand niet gevonden).\r\n" + text_file +
                       ": conversie geslaagd.\r\n");
  EXPECT_TRUE(report_->Window().Visible());
  EXPECT_EQ(ReadFile(form_file + ".txt"), kText);
  EXPECT_EQ(ReadFile(text_file + ".dfm"), kResource);
  // The application comes to the front before each line; the log window
  // comes up with the first one only.
  EXPECT_EQ(toolkit_.events,
            (EventLog{"show Form1", "front", "show ReportForm", "front", "front"}));
}

// Every file goes through the dispatch with the settings the window was
// given: with the lead bytes of a double-byte code page a string's line ends
// before a character, not inside it.
TEST_F(MainFormTest, FilesConvertWithTheWindowsSettings) {
  const std::string line = std::string(63, 'a') + "\xB0\xA1" + "b";
  const std::string text_file = File("Wide.txt", "object A: T\r\n  S = '" + line + "'\r\nend\r\n");
  TSystemSettings gbk;
  gbk.options.lead_bytes = formfile::LeadBytesForCharset("GBK");
  Make({}, gbk);
  MainWindow().Show();
  MainWindow().Drop({text_file});
  MainWindow().Drop({text_file + ".dfm"});
  EXPECT_EQ(ReadFile(text_file + ".dfm.txt"), "object A: T\r\n  S = \r\n    '" +
                                                  std::string(63, 'a') + "' +\r\n    '\xB0\xA1" +
                                                  "b'\r\nend\r\n");
}

TEST_F(MainFormTest, AnErrorInTheSecondOfThreeCommandLineFiles) {
  const std::string first = File("a.dfm", kResource);
  const std::string second = File("b.txt", kBadText);
  const std::string third = File("c.dfm", kResource);
  Make({first, second, third});
  MainWindow().Show();
  EXPECT_EQ(Log(), first + ": conversie geslaagd.\r\n");
  EXPECT_EQ(toolkit_.boxes, std::vector<std::string>{"Invalid property value on line 2."});
  EXPECT_FALSE(fs::exists(second + ".dfm"));  // a failed conversion adds no file
  EXPECT_FALSE(fs::exists(third + ".txt"));   // never touched
  // The window is shown as usual and takes drops.
  EXPECT_TRUE(MainWindow().Visible());
  MainWindow().Drop({third});
  EXPECT_EQ(Log(), first + ": conversie geslaagd.\r\n" + third + ": conversie geslaagd.\r\n");
}

TEST_F(MainFormTest, DropsInTheOrderGivenAndAnErrorSkipsTheRestOfThatDropOnly) {
  Make();
  MainWindow().Show();
  const std::string a = File("a.dfm", kResource);
  const std::string bad = File("bad.txt", kBadText);
  const std::string b = File("b b.TXT", kText);
  const std::string folder = folder_ / "Forms.dfm";
  fs::create_directory(folder);
  MainWindow().Drop({b, folder, a});
  EXPECT_EQ(Log(), b + ": conversie geslaagd.\r\n" + folder +
                       ": conversie niet geslaagd (Bestand niet gevonden).\r\n" + a +
                       ": conversie geslaagd.\r\n");
  dynamic_cast<FakeRichEdit&>(*report_->Editor).Clear();
  MainWindow().Drop({a, bad, b});
  EXPECT_EQ(Log(), a + ": conversie geslaagd.\r\n");
  EXPECT_EQ(toolkit_.boxes, std::vector<std::string>{"Invalid property value on line 2."});
  MainWindow().Drop({b});
  EXPECT_EQ(Log(), a + ": conversie geslaagd.\r\n" + b + ": conversie geslaagd.\r\n");
}

TEST_F(MainFormTest, DropsDuringAConversionAreTakenAtOnceAndConvertedAfterItInOrder) {
  Make();
  MainWindow().Show();
  toolkit_.hold_background = true;
  const std::string a = File("a.dfm", kResource);
  const std::string bad = File("bad.txt", kBadText);
  const std::string b = File("b.txt", kText);
  const std::string c = File("c.dfm", kResource);
  MainWindow().Drop({a, bad, b});  // the first drop: a is being converted
  MainWindow().Drop({c});          // taken while a is still in the background
  MainWindow().Drop({b});
  EXPECT_EQ(toolkit_.background.size(), 1u);  // one file at a time
  EXPECT_EQ(Log(), "");
  while (toolkit_.FinishBackground()) {
  }
  // The error box skips the rest of the first drop only.
  EXPECT_EQ(toolkit_.boxes, std::vector<std::string>{"Invalid property value on line 2."});
  EXPECT_EQ(Log(), a + ": conversie geslaagd.\r\n" + c + ": conversie geslaagd.\r\n" + b +
                       ": conversie geslaagd.\r\n");
}

TEST_F(MainFormTest, ConvertFileKeepsTheReasonOfTheLastFile) {
  TForm1& form = Make();
  const std::string damaged = File("Damaged.dfm", kResource.substr(0, 60));
  form.ConvertFile(damaged);
  EXPECT_EQ(form.ErrorText, "Streaming fout: Stream read error");
  form.ConvertFile(File("Main.txt", kText));
  EXPECT_EQ(form.ErrorText, "");
  form.ConvertFile(folder_ / "Main.bak");
  EXPECT_EQ(form.ErrorText, "Bestand niet gevonden");
  // An error outside the stream family leaves at once: no front, no line.
  toolkit_.events.clear();
  EXPECT_THROW(form.ConvertFile(File("Bad.txt", kBadText)), formfile::EParserError);
  EXPECT_EQ(form.ErrorText, "");
  EXPECT_TRUE(toolkit_.events.empty());
}

TEST(Desktop, TheStartUpShowStates) {
  TempFolder folder;
  const std::string missing = folder / "missing.dfm";
  struct Row {
    int show_state;
    EventLog events;
  };
  const Row rows[] = {
      {kShowDefault,
       {"create Form1", "create ReportForm", "show Form1", "front", "show ReportForm", "run"}},
      {kShowMaximized,
       {"create Form1", "create ReportForm", "show maximized Form1", "front", "show ReportForm",
        "run"}},
      // Minimised: only the task-bar entry; the files wait for the first restore.
      {kShowMinNoActive, {"create Form1", "create ReportForm", "show minimized Form1", "run"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.show_state);
    FakeToolkit toolkit;
    toolkit.run_status = 7;
    EXPECT_EQ(RunDesktop(toolkit, "Vormflip", {missing}, row.show_state, {}), 7);
    EXPECT_EQ(toolkit.events, row.events);
  }
}

TEST(Desktop, AMinimisedStartConvertsAtTheFirstRestore) {
  TempFolder folder;
  FakeToolkit toolkit;
  TApplication application(toolkit, "Vormflip");
  TForm1 form(application, {folder / "missing.dfm"}, {});
  TReportForm report(application);
  form.Window().ShowMinimized();
  EXPECT_FALSE(report.Window().Visible());
  toolkit.Window("Form1").Restore();
  EXPECT_TRUE(report.Window().Visible());
  EXPECT_EQ(dynamic_cast<FakeRichEdit&>(*report.Editor).Text(),
            folder / "missing.dfm" + ": conversie niet geslaagd (Bestand niet gevonden).\r\n");
}

// Closing the main window while a dropped file is being converted ends the
// program with its status: that file is given up unfinished, and the one
// dropped after it is never started.
TEST(Desktop, ClosingTheMainWindowGivesUpTheFileBeingConverted) {
  TempFolder folder;
  const std::string a = folder / "a.dfm";
  const std::string b = folder / "b.dfm";
  WriteFile(a, kResource);
  WriteFile(b, kResource);
  FakeToolkit toolkit;
  toolkit.hold_background = true;
  toolkit.run_status = 3;
  toolkit.during_run = [&] {
    toolkit.Window("Form1").Drop({a, b});
    toolkit.events.push_back("close");
  };
  EXPECT_EQ(RunDesktop(toolkit, "Vormflip", {}, kShowDefault, {}), 3);
  const std::vector<std::string> ending(toolkit.events.end() - 3, toolkit.events.end());
  EXPECT_EQ(ending, (std::vector<std::string>{"run", "close", "abandon 1 unfinished"}));
}

// A toolkit that cannot apply a setting of the stored windows.
class RefusingToolkit : public FakeToolkit {
 public:
  std::unique_ptr<TWindow> CreateForm(const TStoredObject&, const TPublished&,
                                      TWindowHandlers) override {
    throw EFormError("Unknown property Form1.Frobnicate");
  }
};

TEST(Desktop, WindowsThatCannotBeMadeEndTheProgramWithAMessage) {
  RefusingToolkit toolkit;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunDesktop(toolkit, "Vormflip", {}, kShowDefault, {}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vormflip: Unknown property Form1.Frobnicate\n");
  EXPECT_TRUE(toolkit.events.empty());
}

}  // namespace
}  // namespace vormflip

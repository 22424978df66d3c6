// The application object: the error box's text and caption, the boundary that
// catches what escapes a handler, and the stay-on-top windows giving up their
// place while the box is open.
#include "app/core/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "app/core/errorbox.h"
#include "fake_toolkit.h"
#include "formfile/errors.h"

namespace vormflip {
namespace {

using testing_support::FakeToolkit;
using testing_support::FakeWindow;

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

TEST(Application, TheBoundaryShowsWhatEscapesAHandlerAndCarriesOn) {
  FakeToolkit toolkit;
  TApplication application(toolkit, "Vormflip");
  EXPECT_TRUE(application.RunHandler([] {}));
  EXPECT_FALSE(application.RunHandler(
      [] { throw formfile::EParserError("Identifier expected on line 3"); }));
  EXPECT_FALSE(application.RunHandler([] { throw formfile::EOutOfMemory("Out of memory"); }));
  EXPECT_FALSE(application.RunHandler([] { throw std::bad_alloc(); }));
  EXPECT_FALSE(application.RunHandler([] { throw std::runtime_error("something else)"); }));
  int ran = 0;
  const auto handler = application.AtBoundary([&] {
    ++ran;
    throw formfile::EConvertError("'x' is not a valid integer value");
  });
  handler();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(toolkit.events,
            (testing_support::EventLog{
                "box Vormflip: Identifier expected on line 3.", "box Vormflip: Out of memory.",
                "box Vormflip: Out of memory.", "box Vormflip: something else)",
                "box Vormflip: 'x' is not a valid integer value."}));
}

TEST(Application, StayOnTopWindowsGiveUpTheirPlaceWhileTheBoxIsOpen) {
  FakeToolkit toolkit;
  TApplication application(toolkit, "Vormflip");
  FakeWindow main("Form1", toolkit.events, {});
  FakeWindow log("ReportForm", toolkit.events, {});
  application.AddStayOnTopWindow(main);
  application.AddStayOnTopWindow(log);
  application.ShowErrorBox("Line too long on line 1");
  EXPECT_EQ(toolkit.events, (testing_support::EventLog{"not on top Form1", "not on top ReportForm",
                                                       "box Vormflip: Line too long on line 1.",
                                                       "on top Form1", "on top ReportForm"}));
}

// The log window leaves the topmost band while the application is inactive
// and comes back with it; the main window stays; the box takes both out,
// and after it only the main window comes back while the application is
// inactive.
TEST(Application, OnlyTheMainWindowKeepsItsPlaceWhileTheApplicationIsInactive) {
  FakeToolkit toolkit;
  auto application = std::make_unique<TApplication>(toolkit, "Vormflip");
  ASSERT_TRUE(toolkit.activation_handler);
  FakeWindow main("Form1", toolkit.events, {});
  FakeWindow log("ReportForm", toolkit.events, {});
  application->AddStayOnTopWindow(main);
  application->AddStayOnTopWindow(log);

  toolkit.SetApplicationActive(false);
  toolkit.SetApplicationActive(false);  // nothing changes twice
  EXPECT_EQ(toolkit.events, (testing_support::EventLog{"not on top ReportForm"}));
  toolkit.events.clear();
  application->ShowErrorBox("Stream read error");
  EXPECT_EQ(toolkit.events,
            (testing_support::EventLog{"not on top Form1", "box Vormflip: Stream read error.",
                                       "on top Form1"}));
  toolkit.events.clear();
  toolkit.SetApplicationActive(true);
  EXPECT_EQ(toolkit.events, (testing_support::EventLog{"on top ReportForm"}));
  EXPECT_TRUE(main.stay_on_top);
  EXPECT_TRUE(log.stay_on_top);

  // Gone, the application hears no more.
  application.reset();
  EXPECT_FALSE(toolkit.activation_handler);
}

}  // namespace
}  // namespace vormflip

// One application object for the whole run of a Qt port test program, made
// before the first test; a toolkit on it whose error boxes are recorded
// rather than shown; and the widgets behind the interfaces.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/core/application.h"
#include "app/core/storedform.h"
#include "app/qt/qtcontrols.h"
#include "app/qt/qtformport.h"
#include "app/qt/qttoolkit.h"
#include "app/qt/qtwindow.h"

namespace testing_support {

class QtApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationName(QStringLiteral("vormflip"));
  }
  void TearDown() override { application_.reset(); }

 private:
  char name_[9] = "vormflip";
  char* argv_[2] = {name_, nullptr};
  int argc_ = 1;
  std::unique_ptr<QApplication> application_;
};

inline testing::Environment* const kQtApplication =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The Qt toolkit and an application object on it, as the desktop utility
// makes them; the error boxes are recorded instead of shown.
class QtDesktop {
 public:
  struct Box {
    QString caption;
    QString text;
  };

  QtDesktop() {
    toolkit.SetErrorBoxPresenter([this](const QString& caption, const QString& text) {
      boxes.push_back({caption, text});
    });
  }

  vormflip::TQtToolkit toolkit;
  vormflip::TApplication application{toolkit, "vormflip"};
  std::vector<Box> boxes;
};

// The widget behind a window or a control of the Qt port.
inline QWidget& Widget(vormflip::TWindow& window) { return dynamic_cast<QWidget&>(window); }
template <class Widget, class Control>
Widget& As(Control* control) {
  return dynamic_cast<Widget&>(*control);
}

// A window made from a stored form with BorderStyle = bsDialog and FormStyle
// = fsStayOnTop, as both of the program's windows are: its name and caption,
// its client size, fixed, its frame, its top band, its font.
inline void ExpectStoredDialogWindow(const QWidget& window, const vormflip::TStoredObject& stored) {
  EXPECT_EQ(window.objectName(), QString::fromStdString(stored.name));
  EXPECT_EQ(window.windowTitle(), QString::fromStdString(stored.Find("Caption")->String()));
  const QSize client(stored.Find("ClientWidth")->Integer(), stored.Find("ClientHeight")->Integer());
  EXPECT_EQ(window.size(), client);
  EXPECT_EQ(window.minimumSize(), client);
  EXPECT_EQ(window.maximumSize(), client);
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window.font().families(),
            QStringList{QString::fromStdString(stored.Find("Font.Name")->String())});
  EXPECT_EQ(window.font().pixelSize(), -stored.Find("Font.Height")->Integer());
  EXPECT_FALSE(window.font().bold());
  EXPECT_EQ(window.palette().color(QPalette::WindowText),
            vormflip::QtColour(stored.Find("Font.Color")->Colour()));
}

// The control that Tab moves the focus to from `control`.
inline QWidget* NextTabStop(QWidget* control) {
  for (QWidget* next = control->nextInFocusChain(); next != control;
       next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->window() == control->window())
      return next;
  }
  return nullptr;
}

}  // namespace testing_support

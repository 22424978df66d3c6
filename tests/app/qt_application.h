// One application object for the whole run of a widget test program, readied
// as the program readies its own, and made before the first test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/desktop.h"
#include "app/errorbox.h"

namespace testing_support {

class QtApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    application_ = std::make_unique<QApplication>(argc_, argv_);
    vormflip::InitApplication("/usr/bin/vormflip");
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

// The control that Tab moves the focus to from `control`.
inline QWidget* NextTabStop(QWidget* control) {
  for (QWidget* next = control->nextInFocusChain(); next != control;
       next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->window() == control->window())
      return next;
  }
  return nullptr;
}

// Records the error boxes put up while it exists, instead of showing them.
class ErrorBoxRecorder {
 public:
  struct Box {
    QString caption;
    QString text;
  };

  ErrorBoxRecorder()
      : saved_(vormflip::SetErrorBoxPresenter([this](const QString& caption, const QString& text) {
          boxes_.push_back({caption, text});
        })) {}
  ~ErrorBoxRecorder() { vormflip::SetErrorBoxPresenter(std::move(saved_)); }
  ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
  ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

  const std::vector<Box>& Boxes() const { return boxes_; }

 private:
  std::vector<Box> boxes_;
  vormflip::ErrorBoxPresenter saved_;
};

}  // namespace testing_support

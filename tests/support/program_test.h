// The vormflip program run as a user would run it, in a fresh folder: the
// fixture of the tests of its command-line mode, and the main window's form
// in both shapes, which they convert.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace testing_support {

inline const std::string kProgram = VORMFLIP_PROGRAM;
inline const std::string kText = MainWindowText();
inline const std::string kResource = MainWindowResource();

class ProgramTest : public testing::Test {
 protected:
  // Runs the program in the test's folder, unless the options name another.
  ProgramResult Run(const std::vector<std::string>& args, ProgramOptions options = {}) {
    if (options.folder.empty()) options.folder = folder_.Path().string();
    return RunProgram(kProgram, args, options);
  }
  std::string At(const std::string& name) { return folder_ / name; }

  TempFolder folder_;
};

}  // namespace testing_support

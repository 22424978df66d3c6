// The command-line mode of vormflip: conversions for scripts and pipelines,
// without any window.
#pragma once

#include "app/core/commandline.h"

namespace vormflip {

// Runs a command-line mode (any mode but Desktop) with the process's standard
// streams and returns the exit status.
int RunCommandLine(const TCommandLine& command);

}  // namespace vormflip

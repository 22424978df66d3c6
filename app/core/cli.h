// The command-line mode of vormflip: conversions for scripts and pipelines,
// without any window.
#pragma once

#include "app/core/commandline.h"
#include "app/platform/system.h"

namespace vormflip {

// Runs a command-line mode (any mode but Desktop) with the process's standard
// streams and the settings read from the system, and returns the exit status.
int RunCommandLine(const TCommandLine& command, const TSystemSettings& settings);

}  // namespace vormflip

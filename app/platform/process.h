// What a POSIX process can do about the program it runs: take what its
// environment says, and give its place to another program. The Windows
// program has no counterpart: its desktop utility runs in its own process.
#pragma once

#include <string>
#include <vector>

namespace vormflip {

// Whether the environment variable is set to something other than nothing.
bool IsEnvironmentSet(const char* name);

// Replaces this process by the program at `path`, started with `arguments`
// (its name first: what it is told it is called). Returns only when the
// program cannot be started, with the system's reason.
std::string ReplaceProcess(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace vormflip

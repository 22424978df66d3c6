// The files a command line names: its paths with Windows' wildcards expanded,
// and with -r the forms in the folders among them, each folder walked in the
// order of its names. What is found but not to be converted (a link, a pipe,
// a folder that cannot be read, a folder without -r) comes with its outcome
// decided.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/outcome.h"
#include "formfile/settings.h"

namespace vormflip {

struct TFileItem {
  std::string path;
  bool walked = false;              // found in a folder, not named by the user
  std::optional<TOutcome> outcome;  // decided without converting
};

struct TFileList {
  std::vector<TFileItem> items;
  // The folders walked that hold no form at all, for a note.
  std::vector<std::string> empty_folders;
};

// A walked folder gives its entries whose names end in ".dfm" (any letter
// case of a to z, found with `lead_bytes`): regular files to convert, and
// links and other entries reported as skipped, unconverted. A folder that
// cannot be read is a failure, and the walk goes on. A folder among the paths
// without `recursive` is "not found", with a message that says why.
TFileList ListFiles(const std::vector<std::string>& paths, bool recursive,
                    const formfile::LeadBytes& lead_bytes);

}  // namespace vormflip

// The system's side of TReplacingFileStream (formfile/stream.h): the new file
// and the file it replaces, from the check of the name to the step that puts
// the new file in place. One implementation per system, in stream_posix.cpp
// and stream_windows.cpp, each with its own TPendingReplacement; the stream
// itself, in stream.cpp, only calls these.
#pragma once

#include <memory>
#include <string>

#include "formfile/stream.h"

namespace formfile {

using TPendingReplacementPtr = std::unique_ptr<TPendingReplacement, TPendingReplacementDeleter>;

// Checks the name against the rules of TReplacingFileStream (with `source`,
// or kNoHandle; with `of_source`, the name must be the source itself), opens
// the new file and sets `handle` to it; nullptr when the name does not allow
// it, with `handle` left as it was.
TPendingReplacementPtr BeginReplacement(const std::string& path, FileHandle source, bool of_source,
                                        FileHandle& handle);

// Puts the new file under its name in one step; false when it cannot, with
// the file that was there as it was.
bool PutInPlace(TPendingReplacement& pending);

// For the tests of the way TReplacingFileStream takes on file systems that
// cannot make a file without a name: whether new files are made without a
// name where the file system allows (the default). Off, every new file has a
// temporary name until its commit.
void SetUnnamedReplacements(bool allowed);

}  // namespace formfile

// The system's side of the byte streams on files: reading, writing and moving
// on an open file, and opening a named file kept from others as TFileStream
// describes. One implementation per system: stream_posix.cpp and
// stream_windows.cpp.
#pragma once

#include <string>

#include "formfile/stream.h"

namespace formfile {

// Opens the file for `mode`, kept from others while it is open; false when
// that cannot be done (missing, a folder, read-only, held elsewhere, a name
// the system cannot take). `disk_file` tells whether it is a file on a disk,
// which stands where reads, writes and seeks leave it (not a device or a
// pipe).
bool OpenKept(const std::string& path, TFileStream::Mode mode, FileHandle& handle, bool& disk_file);

// Closes a file opened by OpenKept, which gives it free to others.
void CloseKept(FileHandle handle);

}  // namespace formfile

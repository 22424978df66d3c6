// The working buffers of a conversion (a file stream's read-ahead and
// write-behind blocks, the reader's, the tokenizer's and the byte sink's
// buffers) come from here: each thread keeps the blocks its last conversion
// let go and hands them to its next one, so that a batch of files costs their
// memory once per thread and not once per file. The system's allocator would
// give the large blocks back to the system at the end of each file and fault
// their pages in again for the next one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formfile/stream.h"

namespace formfile {

// What a thread keeps between conversions: at most kKeptBlocks blocks of at
// most kLargestKeptBlock bytes each, kKeptBytes in all. A block beyond that
// goes back to the allocator when it is let go, so that one odd conversion
// leaves no more memory held than a usual one does.
inline constexpr std::size_t kKeptBlocks = 8;
inline constexpr std::size_t kLargestKeptBlock = TBufferedHandleStream::kWriteBehind;
inline constexpr std::size_t kKeptBytes = 1024 * 1024;

// A block of `size` bytes (at least 1): one the calling thread kept of that
// size, or a new one. Its bytes are not cleared. std::bad_alloc when there is
// no memory for it.
TWorkBlock TakeWorkBlock(std::size_t size);

// The count and the bytes of the blocks the calling thread keeps now.
struct KeptWorkBlocks {
  std::size_t blocks = 0;
  std::size_t bytes = 0;
};
KeptWorkBlocks KeptByThisThread();

}  // namespace formfile

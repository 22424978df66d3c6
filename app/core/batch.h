// Many files converted one after another or several at once, with their
// outcomes in the order of the paths.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/core/dispatch.h"

namespace vormflip {

// Converts each path with ConvertPath and the settings, `jobs` of them at once (one after
// another for 1), and hands each outcome to `report` in the order of the
// paths, one call at a time, as soon as it and every one before it are known
// (from whichever converting thread finds it so; the calling thread is one
// of them). A failure outside the stream family (a bad text form) becomes the
// path's outcome with the error's message, and the batch goes on. A path
// whose input or output is an earlier path's input or output (by any
// spelling: "x.txt" and "./x.txt", through a linked folder; or, for inputs,
// through a link to the same file) waits until that one is done, so that
// the outcomes are those of converting the paths one after another.
void ConvertBatch(const std::vector<std::string>& paths, int jobs, const TSystemSettings& settings,
                  const std::function<void(std::size_t index, const TOutcome&)>& report);

// The same with another conversion of each path (`convert`, given the index;
// its failures outside the stream family become the outcome as above), whose
// output is at `output_of` (the path's index; empty for none).
struct TBatchWork {
  std::function<TOutcome(std::size_t index)> convert;
  std::function<std::string(std::size_t index)> output_of;
};
void RunBatchWork(const std::vector<std::string>& paths, int jobs, const TBatchWork& work,
                  const std::function<void(std::size_t index, const TOutcome&)>& report);

}  // namespace vormflip

/*
 * Sorts outcomes into a tally, words the tally as text, and keeps one terminal line up to date by
 * rewriting it in place. Update draws and Clear wipes; width_ links them by recording how many
 * characters stand on the line.
 */
#include "app/core/progress.h"

#include "app/platform/console.h"

namespace vormflip {

void TTally::Count(const TOutcome& outcome) {
  if (outcome.kind == TOutcomeKind::Skipped) {
    ++skipped;
  } else if (outcome.Succeeded()) {
    ++converted;
  } else {
    ++failed;
  }
}

std::string SummaryLine(const TTally& tally, bool check) {
  return "vormflip: " + std::to_string(tally.converted) + (check ? " passed, " : " converted, ") +
         std::to_string(tally.skipped) + " skipped, " + std::to_string(tally.failed) + " failed\n";
}

std::string ProgressText(std::size_t done, std::size_t total, std::size_t failed) {
  return "vormflip: " + std::to_string(done) + "/" + std::to_string(total) + " files, " +
         std::to_string(failed) + " failed";
}

TProgress::TProgress(std::size_t total, bool shown)
    : total_(total), shown_(shown), start_(TClock::now()), last_(start_) {}

void TProgress::Update(std::size_t done, const TTally& tally) {
  if (!shown_) return;
  const TClock::time_point now = TClock::now();
  // Both times start equal, so the first line waits the full second; after that only the tenth of
  // a second matters.
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
    return;
  last_ = now;
  const std::string text = ProgressText(done, total_, tally.failed);
  // Carried back to the start of the line, and longer than what stood there.
  std::string line = "\r" + text;
  // Blanks cover the tail of a longer earlier line, so width_ need only hold the new text's
  // length.
  if (text.size() < width_) line += std::string(width_ - text.size(), ' ');
  WriteError(line);
  width_ = text.size();
}

void TProgress::Clear() {
  // Zero also covers a progress that is not shown, since Update then never sets a width.
  if (width_ == 0) return;
  WriteError("\r" + std::string(width_, ' ') + "\r");
  width_ = 0;
}

}  // namespace vormflip

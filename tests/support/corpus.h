// The folder of real-world form files, found through the build setting
// VORMFLIP_CORPUS_DIR; tests that need it skip when it is absent.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

inline std::filesystem::path CorpusDir() { return VORMFLIP_CORPUS_DIR; }

inline bool HaveCorpus() { return std::filesystem::is_directory(CorpusDir() / "binary"); }

// The regular files of one corpus folder ("binary", "text", "damaged"), sorted.
inline std::vector<std::filesystem::path> CorpusFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir() / folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace testing_support

#define SKIP_WITHOUT_CORPUS()                                                \
  do {                                                                       \
    if (!testing_support::HaveCorpus())                                      \
      GTEST_SKIP() << "corpus not found at " << testing_support::CorpusDir() \
                   << " (set VORMFLIP_CORPUS_DIR)";                          \
  } while (false)

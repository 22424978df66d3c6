/*
 * Flattens the given paths into one list, in the order given and, within a path, in the order its
 * expansion or walk yields. An item without an outcome is still to be converted; one with an
 * outcome is already settled. AddFolder appends to the same list from inside the walk's callback.
 */
#include "app/core/filelist.h"

#include "app/core/dispatch.h"
#include "app/platform/folders.h"
#include "formfile/asciitext.h"

namespace vormflip {

namespace {

constexpr const char* kLinkNotFollowed = "koppeling, niet gevolgd";
constexpr const char* kNotARegularFile = "geen gewoon bestand";
constexpr const char* kFolderUnreadable = "Cannot read folder";
constexpr const char* kFolderWithoutRecursive = "a folder; -r converts the forms in it";

void AddFolder(const std::string& folder, const formfile::LeadBytes& lead_bytes, TFileList& list) {
  // Compared after the walk: skipped links and unreadable folders also add items, so only a walk
  // that added nothing counts as empty.
  const std::size_t before = list.items.size();
  WalkFolder(folder, [&](const std::string& path, TWalkEntry entry) {
    // Comes before the extension test, which would drop an unreadable folder whose name does not
    // end in .dfm.
    if (entry == TWalkEntry::Unreadable) {
      list.items.push_back({path, true, TOutcome::Failed(std::string(kFolderUnreadable))});
      return;
    }
    if (!formfile::SameText(ExtensionOf(path, lead_bytes), ".DFM")) return;
    switch (entry) {
      case TWalkEntry::File:
        list.items.push_back({path, true, std::nullopt});
        break;
      case TWalkEntry::Link:
        list.items.push_back(
            {path, true, TOutcome::Noted(TOutcomeKind::Skipped, kLinkNotFollowed)});
        break;
      case TWalkEntry::Other:
      // Already returned on above, so only Other arrives here.
      case TWalkEntry::Unreadable:
        list.items.push_back(
            {path, true, TOutcome::Noted(TOutcomeKind::Skipped, kNotARegularFile)});
        break;
    }
  });
  if (list.items.size() == before) list.empty_folders.push_back(folder);
}

}  // namespace

TFileList ListFiles(const std::vector<std::string>& paths, bool recursive,
                    const formfile::LeadBytes& lead_bytes) {
  TFileList list;
  for (const std::string& given : paths) {
    for (const std::string& path : ExpandWildcards(given)) {
      if (!IsFolder(path)) {
        list.items.push_back({path, false, std::nullopt});
      } else if (recursive) {
        AddFolder(path, lead_bytes, list);
      } else {
        TOutcome not_found = TOutcome::Refused(TOutcomeKind::NotFound);
        not_found.message = kFolderWithoutRecursive;
        list.items.push_back({path, false, not_found});
      }
    }
  }
  return list;
}

}  // namespace vormflip

/*
 * Builds menu items from a path list the caller owns, and on each addition reorders that list and
 * rewrites the items from it.
 */
#include "mainprog/shell/maindlg/recent_files.h"

#include "mainprog/shell/maindlg/command_ids.h"

using pelisk_cmd::kRecentFirst;

RecentFilesPopup::RecentFilesPopup(const Entries& entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].empty()) items_.push_back({kRecentFirst + static_cast<int32_t>(i), entries[i]});
}

void RecentFilesPopup::Add(Entries& entries, const std::string& path) {
  if (path.empty()) return;
  int found = -1;
  // Starting at 1 leaves a path at entry 0 unfound, and the test below then skips the shifting.
  for (int k = 1; k < 5; ++k)
    if (entries[k] == path) found = k;
  if (found > 0) {
    // Adding C to A, B, C shifts A and B down one and gives C, A, B; entries after the found one
    // stay.
    for (int i = found; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = path;
  } else if (entries[0] != path) {
    int n = 0;
    for (int i = 0; i < 5; ++i)
      if (!entries[i].empty()) n = i + 1;
    // With two paths and two items `n` is 2, so a third item is added; its "next" is overwritten
    // by the last loop.
    if (n >= static_cast<int>(items_.size()) && items_.size() < 5)
      items_.push_back({kRecentFirst + n, "next"});
    for (int i = 4; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = path;
  }
  for (int i = 0; i < 5; ++i) {
    if (entries[i].empty()) continue;
    RecentFileItem item{kRecentFirst + i, entries[i]};
    if (i < static_cast<int>(items_.size())) items_[i] = item;
  }
}

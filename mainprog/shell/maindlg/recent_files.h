#pragma once
// The "Recent Files" popup of the File menu: five remembered paths (the
// settings' list) and the popup's items, kept in step by the open order.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RecentFileItem {
  int32_t id = 0;  // 32778 + position
  std::string text;
  bool operator==(const RecentFileItem&) const = default;
};

class RecentFilesPopup {
 public:
  using Entries = std::array<std::string, 5>;

  // One item per non-empty entry, in entry order.
  explicit RecentFilesPopup(const Entries& entries);

  // After a successful open: a path already at positions 1..4 moves to the
  // front; a new one goes to the front and the oldest drops out; entry 0
  // itself changes nothing. The items follow the entries.
  void Add(Entries& entries, const std::string& path);

  const std::vector<RecentFileItem>& Items() const { return items_; }

 private:
  std::vector<RecentFileItem> items_;
};

#pragma once
// The collected headers of one analysis: owned by position, walked by
// running index. The streaming thread inserts while a client may clear or
// analyse; both take Lock().

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bufferanalysis/model/header_item.h"

namespace vessrin {

enum StreamKind : int32_t { kStreamNone = 0, kStreamMpeg2 = 1, kStreamH264 = 2, kStreamVc1 = 3 };

class HeaderItemStore {
 public:
  HeaderItemStore() = default;
  HeaderItemStore(const HeaderItemStore&) = delete;
  HeaderItemStore& operator=(const HeaderItemStore&) = delete;
  ~HeaderItemStore() { Clear(); }

  // Takes the item. A later item at the same position replaces the earlier
  // one in the position map; both stay in the index map.
  void Insert(std::unique_ptr<HeaderItem> item);
  // The stream ended at offset `end`: appends one kItemStreamEnd item there
  // (once; nothing when it would lie before the last item).
  void MarkStreamEnd(int64_t end);
  void Clear();

  // Held by whoever reads the maps while the stream may still be delivering.
  std::mutex& Lock() const { return lock_; }

  // Read under Lock() (or once feeding has stopped).
  // Items by running index (0, 1, 2 ... in insertion order).
  const std::vector<std::shared_ptr<HeaderItem>>& ByIndex() const { return byIndex_; }
  int32_t Count() const { return count_; }
  int64_t LastPosition() const { return lastPosition_; }

  StreamKind Kind() const { return kind_.load(); }
  void SetKind(StreamKind kind) { kind_.store(kind); }

 private:
  mutable std::mutex lock_;
  std::map<int64_t, std::shared_ptr<HeaderItem>> byPosition_;
  // Shared with the position map, so an item replaced there stays valid here.
  std::vector<std::shared_ptr<HeaderItem>> byIndex_;
  int32_t count_ = 0;
  int32_t runningIndex_ = 0;
  int64_t lastPosition_ = 0;
  std::atomic<StreamKind> kind_{kStreamNone};
};

}  // namespace vessrin

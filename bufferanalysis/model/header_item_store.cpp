/*
 * Appends each item to an insertion-order list and a position map under one mutex. The remembered
 * last position lets a stream end that lies earlier be refused.
 */
#include "bufferanalysis/model/header_item_store.h"

namespace vessrin {

void HeaderItemStore::Insert(std::unique_ptr<HeaderItem> item) {
  if (!item) return;
  std::shared_ptr<HeaderItem> shared(std::move(item));
  std::lock_guard<std::mutex> hold(lock_);
  byPosition_[shared->position] = shared;
  byIndex_.push_back(shared);
  runningIndex_ += shared->weight;
  ++count_;
  lastPosition_ = shared->position;
}

void HeaderItemStore::MarkStreamEnd(int64_t end) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!byIndex_.empty() && (byIndex_.back()->code == kItemStreamEnd || end < lastPosition_)) return;
  }
  // Insert locks the same non-recursive mutex, so the check above must have released it.
  Insert(std::make_unique<HeaderItem>(end, kItemStreamEnd));
}

void HeaderItemStore::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  byPosition_.clear();
  byIndex_.clear();
  count_ = 0;
  runningIndex_ = 0;
  lastPosition_ = 0;
}

}  // namespace vessrin

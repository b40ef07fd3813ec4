#pragma once
// A look-up of the frame list by one key of its records (display number,
// offset or time): the list positions sorted by that key, one per key, the
// first record in list order keeping a repeated key. A sorted vector of
// positions instead of a tree: a day of pictures is millions of records.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "mainprog/backend/frame_records.h"

template <auto Member>
class RecordIndex {
 public:
  using Key = std::remove_cvref_t<decltype(std::declval<FrameEntry>().*Member)>;

  void Build(const std::vector<FrameEntry>& records) {
    records_ = &records;
    positions_.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) positions_[i] = static_cast<int32_t>(i);
    const auto less = [this](int32_t a, int32_t b) { return KeyAt(a) < KeyAt(b); };
    if (!std::is_sorted(positions_.begin(), positions_.end(), less))
      std::stable_sort(positions_.begin(), positions_.end(), less);
    positions_.erase(std::unique(positions_.begin(), positions_.end(),
                                 [this](int32_t a, int32_t b) { return KeyAt(a) == KeyAt(b); }),
                     positions_.end());
  }
  void Clear() {
    positions_.clear();
    records_ = nullptr;
  }

  size_t Size() const { return positions_.size(); }
  bool Empty() const { return positions_.empty(); }
  // The list position of the i-th key in ascending order.
  int32_t PositionAt(size_t i) const { return positions_[i]; }
  Key KeyAt(int32_t position) const { return (*records_)[static_cast<size_t>(position)].*Member; }

  // The position of the record with exactly `key`.
  std::optional<int32_t> Find(Key key) const {
    const size_t i = LowerBound(key);
    if (i < positions_.size() && KeyAt(positions_[i]) == key) return positions_[i];
    return std::nullopt;
  }
  // Index of the first key >= `key` (LowerBound) or > `key` (UpperBound).
  size_t LowerBound(Key key) const {
    return static_cast<size_t>(
        std::lower_bound(positions_.begin(), positions_.end(), key,
                         [this](int32_t p, Key k) { return KeyAt(p) < k; }) -
        positions_.begin());
  }
  size_t UpperBound(Key key) const {
    return static_cast<size_t>(
        std::upper_bound(positions_.begin(), positions_.end(), key,
                         [this](Key k, int32_t p) { return k < KeyAt(p); }) -
        positions_.begin());
  }

 private:
  const std::vector<FrameEntry>* records_ = nullptr;
  std::vector<int32_t> positions_;
};

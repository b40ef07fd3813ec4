#pragma once
// The store's list of elements in file order: pointers in fixed blocks of
// pages, so the list grows without ever copying what it holds (no moment
// with the old and the new array both in memory) and Clear gives the pages
// back to the system. Indexes and counts are 64-bit.

#include <cstddef>
#include <cstdint>
#include <vector>

class CSyntaxElement;

class CElementIndex {
 public:
  CElementIndex() = default;
  CElementIndex(const CElementIndex&) = delete;
  CElementIndex& operator=(const CElementIndex&) = delete;
  ~CElementIndex() { Clear(); }

  int64_t Size() const { return size_; }
  // index must lie in 0 .. Size() - 1.
  CSyntaxElement* operator[](int64_t index) const { return Slot(index); }

  // False when no memory is left for the list; it is then unchanged.
  bool PushBack(CSyntaxElement* element);
  // Appends count pointers; false when no memory is left, with those that
  // fitted appended (Size tells how many).
  bool Append(CSyntaxElement* const* elements, size_t count);
  // Inserts at index (0 .. Size()), moving the later pointers up one.
  bool Insert(int64_t index, CSyntaxElement* element);
  void Clear();

  // Pointers per block: 512 KiB of pages.
  static constexpr int64_t kBlockShift = 16;
  static constexpr int64_t kBlockSlots = int64_t{1} << kBlockShift;

 private:
  // A new block when the last one is full; false when none can be had.
  bool Reserve();
  CSyntaxElement*& Slot(int64_t index) const {
    return blocks_[static_cast<size_t>(index >> kBlockShift)][index & (kBlockSlots - 1)];
  }

  std::vector<CSyntaxElement**> blocks_;
  int64_t size_ = 0;
};

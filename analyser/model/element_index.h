#pragma once
// The store's list of elements in file order: slots in fixed blocks of
// pages, each an element's address or a packet record (ts_packet_record.h), so the list grows without ever copying what it holds (no moment
// with the old and the new array both in memory) and Clear gives the pages
// back to the system. Indexes and counts are 64-bit.
//
// The parse stages its elements right after the listed ones, in the slots
// the list will hold them in, so listing a step's elements is only moving
// the size: readers see slots below Size() and nothing else. Staging writes
// no slot a reader can see and changes the block table only through
// AddBlock, which the caller runs under the readers' lock.

#include <cstddef>
#include <cstdint>
#include <vector>

class CElementIndex {
 public:
  CElementIndex() = default;
  CElementIndex(const CElementIndex&) = delete;
  CElementIndex& operator=(const CElementIndex&) = delete;
  ~CElementIndex() { Clear(); }

  // Listed pointers.
  int64_t Size() const { return size_; }
  // Listed and staged pointers: staged ones lie in Size() .. End() - 1.
  int64_t End() const { return end_; }
  // index must lie in 0 .. End() - 1.
  uintptr_t operator[](int64_t index) const { return Slot(index); }
  // Replaces a slot's content (a record by its element, or by itself with
  // other flags); index must lie in 0 .. End() - 1.
  void Set(int64_t index, uintptr_t slot) { Slot(index) = slot; }

  // Whether one more pointer fits in the blocks there are.
  bool HasRoom() const { return end_ < static_cast<int64_t>(blocks_.size()) * kBlockSlots; }
  // One more block of slots; false when none can be had.
  bool AddBlock();

  // Stages element at index (Size() .. End()), moving the later staged
  // pointers up one. Needs HasRoom().
  void Stage(int64_t index, uintptr_t slot);
  // Stages element after every other one. Needs HasRoom().
  void StageLast(uintptr_t slot) { Slot(end_++) = slot; }
  // Lists every staged pointer.
  void Publish() { size_ = end_; }
  // Forgets the staged pointers (their elements are the caller's).
  void DropStaged() { end_ = size_; }

  // Inserts at index (0 .. Size()) among the listed pointers, moving the
  // later ones up one; nothing may be staged. False when no memory is left
  // for the list; it is then unchanged.
  bool Insert(int64_t index, uintptr_t slot);
  void Clear();

  // Pointers per block: 2 MiB, one huge page where the system grants it.
  static constexpr int64_t kBlockShift = 18;
  static constexpr int64_t kBlockSlots = int64_t{1} << kBlockShift;

 private:
  uintptr_t& Slot(int64_t index) const {
    return blocks_[static_cast<size_t>(index >> kBlockShift)][index & (kBlockSlots - 1)];
  }
  // Moves the pointers in index .. end_ - 1 up one slot; needs HasRoom().
  void OpenSlot(int64_t index);

  std::vector<uintptr_t*> blocks_;
  int64_t size_ = 0;
  int64_t end_ = 0;
};

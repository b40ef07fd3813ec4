/*
 * Adds blocks to the slot list, opens gaps in it and frees it. Insert is for listed slots and
 * moves both size_ and end_; Stage moves end_ alone.
 */
#include "analyser/model/element_index.h"

#include <new>

#include "analyser/model/element_arena.h"

namespace {

constexpr size_t kBlockBytes = sizeof(uintptr_t) * CElementIndex::kBlockSlots;

}  // namespace

bool CElementIndex::AddBlock() {
  try {
    // Room in the table is made first, so push_back cannot throw once the pages are mapped and
    // leave them without an owner.
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  void* block = element_pages::Map(kBlockBytes);
  if (!block) return false;
  blocks_.push_back(static_cast<uintptr_t*>(block));
  return true;
}

// Runs from the end down, so no slot is overwritten before it has been moved.
void CElementIndex::OpenSlot(int64_t index) {
  // Late units land a few places from the end: moving one slot at a time
  // across block edges costs little.
  for (int64_t i = end_; i > index; --i) Slot(i) = Slot(i - 1);
  ++end_;
}

void CElementIndex::Stage(int64_t index, uintptr_t slot) {
  OpenSlot(index);
  Slot(index) = slot;
}

bool CElementIndex::Insert(int64_t index, uintptr_t slot) {
  if (index < 0 || index > size_ || end_ != size_) return false;
  if (!HasRoom() && !AddBlock()) return false;
  OpenSlot(index);
  Slot(index) = slot;
  size_ = end_;
  return true;
}

void CElementIndex::Clear() {
  for (uintptr_t* block : blocks_) element_pages::Unmap(block, kBlockBytes);
  std::vector<uintptr_t*>().swap(blocks_);
  size_ = end_ = 0;
}

#include "analyser/model/element_index.h"

#include <new>

#include "analyser/model/element_arena.h"

namespace {

constexpr size_t kBlockBytes = sizeof(CSyntaxElement*) * CElementIndex::kBlockSlots;

}  // namespace

bool CElementIndex::AddBlock() {
  try {
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  void* block = element_pages::Map(kBlockBytes);
  if (!block) return false;
  blocks_.push_back(static_cast<CSyntaxElement**>(block));
  return true;
}

void CElementIndex::OpenSlot(int64_t index) {
  // Late units land a few places from the end: moving one slot at a time
  // across block edges costs little.
  for (int64_t i = end_; i > index; --i) Slot(i) = Slot(i - 1);
  ++end_;
}

void CElementIndex::Stage(int64_t index, CSyntaxElement* element) {
  OpenSlot(index);
  Slot(index) = element;
}

bool CElementIndex::Insert(int64_t index, CSyntaxElement* element) {
  if (index < 0 || index > size_ || end_ != size_) return false;
  if (!HasRoom() && !AddBlock()) return false;
  OpenSlot(index);
  Slot(index) = element;
  size_ = end_;
  return true;
}

void CElementIndex::Clear() {
  for (CSyntaxElement** block : blocks_) element_pages::Unmap(block, kBlockBytes);
  std::vector<CSyntaxElement**>().swap(blocks_);
  size_ = end_ = 0;
}

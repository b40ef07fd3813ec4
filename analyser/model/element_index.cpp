#include "analyser/model/element_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "analyser/model/element_arena.h"

namespace {

constexpr size_t kBlockBytes = sizeof(CSyntaxElement*) * CElementIndex::kBlockSlots;

}  // namespace

bool CElementIndex::Reserve() {
  if (size_ < static_cast<int64_t>(blocks_.size()) * kBlockSlots) return true;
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

bool CElementIndex::PushBack(CSyntaxElement* element) {
  if (!Reserve()) return false;
  Slot(size_) = element;
  ++size_;
  return true;
}

bool CElementIndex::Append(CSyntaxElement* const* elements, size_t count) {
  while (count > 0) {
    if (!Reserve()) return false;
    const int64_t room = kBlockSlots - (size_ & (kBlockSlots - 1));
    const size_t n = std::min(count, static_cast<size_t>(room));
    std::memcpy(&Slot(size_), elements, n * sizeof(CSyntaxElement*));
    size_ += static_cast<int64_t>(n);
    elements += n;
    count -= n;
  }
  return true;
}

bool CElementIndex::Insert(int64_t index, CSyntaxElement* element) {
  if (index < 0 || index > size_) return false;
  if (!PushBack(element)) return false;
  // Late units land a few places from the end: moving one slot at a time
  // across block edges costs little.
  for (int64_t i = size_ - 1; i > index; --i) Slot(i) = Slot(i - 1);
  Slot(index) = element;
  return true;
}

void CElementIndex::Clear() {
  for (CSyntaxElement** block : blocks_) element_pages::Unmap(block, kBlockBytes);
  std::vector<CSyntaxElement**>().swap(blocks_);
  size_ = 0;
}

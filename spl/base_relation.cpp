#include "spl/base_relation.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace SPL {

namespace {
// The block the class allocation function returned last on this thread. The
// constructor that runs next on this thread for that address is the object's
// own BaseRelation (the first base runs first), which claims it. One slot per
// thread needs no lock and leaves nothing behind.
// Aligned to a cache line, so that in a module loaded at run time the
// thread's block never starts 16 bytes past a page: the leak checker of
// GCC 12's sanitizers takes a block there for glibc's own, reads the 16
// bytes before it as its bounds and crashes at exit.
alignas(64) thread_local void* tLastBlock = nullptr;
thread_local std::size_t tLastSize = 0;
}  // namespace

void* BaseRelation::operator new(std::size_t size) noexcept {
  void* block = ::operator new(size, std::nothrow);
  tLastBlock = block;
  tLastSize = size;
  return block;
}

void* BaseRelation::operator new(std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }

void BaseRelation::operator delete(void* block) noexcept { ::operator delete(block); }

BaseRelation::BaseRelation() {
  void* self = this;
  if (tLastBlock && self == tLastBlock) {
    onHeap_ = true;
  } else if (tLastBlock) {
    // A heap object whose BaseRelation is not at its start would reach here
    // from a member's constructor; such a layout breaks the heap flag.
    const auto at = reinterpret_cast<std::uintptr_t>(self);
    const auto block = reinterpret_cast<std::uintptr_t>(tLastBlock);
    assert(!(at > block && at < block + tLastSize) && "BaseRelation must be the first base");
    (void)at;
    (void)block;
  }
  tLastBlock = nullptr;
}

BaseRelation::~BaseRelation() = default;

void BaseRelation::Release() {
  while (!children_.empty()) {
    BaseRelation* child = children_.back();
    children_.pop_back();
    child->Release();
  }
  std::vector<BaseRelation*> parents;
  parents.swap(parents_);
  for (BaseRelation* parent : parents) parent->RemoveChild(this);
  if (onHeap_) delete this;
}

void BaseRelation::RemoveChild(BaseRelation* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

void BaseRelation::AddChild(BaseRelation* child) {
  if (!child || std::find(children_.begin(), children_.end(), child) != children_.end()) return;
  children_.push_back(child);
  child->AddParent(this);
}

void BaseRelation::AddParent(BaseRelation* parent) {
  if (parent && std::find(parents_.begin(), parents_.end(), parent) == parents_.end()) parents_.push_back(parent);
}

}  // namespace SPL

#pragma once
// Node of the ownership graph of streams: a container owns the elementary
// streams it discovers and releases them with itself.
//
// Objects made by `new` carry the heap flag and delete themselves when
// released; members, locals and globals are only unlinked. The flag relies on
// BaseRelation being the first base of every derived class (at offset 0), as
// it is for every stream of the library.

#include <cstddef>
#include <new>
#include <vector>

namespace SPL {

class BaseRelation {
 public:
  BaseRelation();
  virtual ~BaseRelation();
  BaseRelation(const BaseRelation&) = delete;
  BaseRelation& operator=(const BaseRelation&) = delete;

  // Releases the children from the last added to the first, unlinks this
  // node from every parent, and deletes it when it came from `new`.
  virtual void Release();
  virtual void RemoveChild(BaseRelation* child);
  // Appends child once and makes this node its parent.
  virtual void AddChild(BaseRelation* child);
  virtual void AddParent(BaseRelation* parent);

  bool IsOnHeap() const { return onHeap_; }

  // Returns null instead of throwing when memory runs out: creators check.
  static void* operator new(std::size_t size) noexcept;
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;

 private:
  std::vector<BaseRelation*> children_;
  std::vector<BaseRelation*> parents_;
  bool onHeap_ = false;
};

}  // namespace SPL

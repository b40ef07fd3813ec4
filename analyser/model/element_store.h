#pragma once
// The elements of the open file, in file order. The parse worker appends;
// the user-interface thread reads, describes, opens, closes and filters.
// One lock guards everything listed; the element count and the last
// appended position are also published as atomics for lock-free progress
// reads.
//
// The parse makes its elements in the store's arena (Emplace) and stages
// them in the list's slots after the listed ones, unseen by readers and
// without the lock; Publish lists the staged elements under one lock, once
// per step of the parse, by moving the list's end. Clear destroys every
// element and gives the arena's and the list's pages back to the system.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "analyser/model/element_arena.h"
#include "analyser/model/element_index.h"
#include "analyser/model/syntax_element.h"

class CElementStore {
 public:
  CElementStore() = default;
  CElementStore(const CElementStore&) = delete;
  CElementStore& operator=(const CElementStore&) = delete;
  ~CElementStore() { Clear(); }

  // Inserts in position order (see the .cpp) and takes ownership. Returns
  // false, deleting the element, when the store cannot grow. Staged
  // elements are published first.
  bool Append(int64_t position, std::unique_ptr<CSyntaxElement> element);

  // For the parse thread: makes Element(position, args...) in the arena and
  // stages it in position order, as Append would place it. Readers see it
  // after the next Publish. Null, with nothing staged, when memory ran out.
  template <class Element, class... Args>
  Element* Emplace(int64_t position, Args&&... args) {
    void* memory = arena_.Allocate(BytesOf<Element>(args...), alignof(Element));
    if (!memory) return nullptr;
    Element* element = nullptr;
    try {
      element = new (memory) Element(position, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      arena_.Undo(memory);
      return nullptr;
    }
    static_cast<CSyntaxElement*>(element)->inArena_ = true;
    return Stage(position, element) ? element : nullptr;
  }
  // Lists the staged elements under one lock. Always true: the list grows
  // while elements are staged, and an element it has no room for is
  // destroyed there (Emplace gives null).
  bool Publish();

  // An index is valid from 0 to count - 1; any other index gives null/0/false
  // and changes nothing. Pointers stay valid until Clear.
  CSyntaxElement* GetElement(int64_t index) const;
  int32_t GetKind(int64_t index) const;
  void Describe(int64_t index, CTextBlock* block) const;
  int GetLineCount(int64_t index) const;
  // The line count with the element opened for the moment of the call.
  int GetOpenLineCount(int64_t index) const;
  // The description with the element opened for the moment of the call.
  void DescribeOpen(int64_t index, CTextBlock* block) const;
  bool IsOpen(int64_t index) const;
  void OpenElement(int64_t index);
  void CloseElement(int64_t index);
  // Sets the visible flag and marks the element as touched by a filter.
  void SetVisible(int64_t index, bool visible);
  bool IsVisible(int64_t index) const;
  bool GetMark(int64_t index) const;
  void SetAllMarks(bool value);
  void SetAllOpen(bool open);
  // First visible index >= from, or last visible index <= from, found under
  // one lock so that long hidden runs cost no lock per element. -1 when from
  // is not a valid index or no visible element lies that way.
  int64_t NextVisible(int64_t from) const;
  int64_t PrevVisible(int64_t from) const;
  void Clear();

  int64_t Count() const { return count_.load(std::memory_order_acquire); }
  // Position passed to the most recent Append; 0 when empty.
  int64_t LastPosition() const { return lastPosition_.load(std::memory_order_acquire); }

  // Runs fn(index, element) for every element under the lock, for whole-store
  // passes (filters, reports) that must not take the lock per element.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    std::lock_guard lock(lock_);
    for (int64_t i = 0; i < index_.Size(); ++i) fn(i, *index_[i]);
  }

  std::recursive_mutex& Lock() const { return lock_; }

 private:
  // Bytes an element is made with: an element that carries values after
  // itself, only when it has them, tells how many (BytesFor).
  template <class Element, class... Args>
  static size_t BytesOf(const Args&... args) {
    if constexpr (requires { Element::BytesFor(args...); })
      return Element::BytesFor(args...);
    else
      return sizeof(Element);
  }

  CSyntaxElement* At(int64_t index) const;
  // Stages element in position order; false (the element destroyed) when
  // it cannot be.
  bool Stage(int64_t position, CSyntaxElement* element);
  // Lists element at its place among the listed ones; under the lock.
  bool InsertListed(int64_t position, CSyntaxElement* element);
  static void Destroy(CSyntaxElement* element);

  mutable std::recursive_mutex lock_;
  CElementIndex index_;
  // Owned by the parse thread, as are the list's staged slots.
  CElementArena arena_;
  // The position of the most recent Append or Emplace.
  int64_t lastAppended_ = 0;
  std::atomic<int64_t> count_{0};
  std::atomic<int64_t> lastPosition_{0};
};

#pragma once
// The elements of the open file, in file order. The parse worker appends;
// the user-interface thread reads, describes, opens, closes and filters.
// One lock guards everything; the element count and the last appended
// position are also published as atomics for lock-free progress reads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "analyser/model/syntax_element.h"

class CElementStore {
 public:
  CElementStore() = default;
  CElementStore(const CElementStore&) = delete;
  CElementStore& operator=(const CElementStore&) = delete;
  ~CElementStore() = default;

  // Inserts in position order (see the .cpp) and takes ownership. Returns
  // false, deleting the element, when the store cannot grow.
  bool Append(int64_t position, std::unique_ptr<CSyntaxElement> element);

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
    for (size_t i = 0; i < elements_.size(); ++i) fn(static_cast<int64_t>(i), *elements_[i]);
  }

  std::recursive_mutex& Lock() const { return lock_; }

 private:
  CSyntaxElement* At(int64_t index) const;

  mutable std::recursive_mutex lock_;
  std::vector<std::unique_ptr<CSyntaxElement>> elements_;
  std::atomic<int64_t> count_{0};
  std::atomic<int64_t> lastPosition_{0};
};

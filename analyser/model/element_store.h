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
//
// Transport packets without an adaptation field are listed as one-word
// records (StagePacket); their flags are read and set in the record, and
// their element is made the first time a pointer to it is asked for
// (GetElement) and kept until Clear, so pointers stay valid as before.
// The other frequent units (H.264 units, transport packets with an
// adaptation field, PES headers, audio frames, MPEG-2 pictures, tables) are
// listed likewise as records of a few bytes in the arena (StageUnit,
// element_record.h), their flags kept in the slot.
// Descriptions, Peek and whole-store passes get a record's element for the
// call only: they need no memory and never fail for lack of it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "analyser/model/element_arena.h"
#include "analyser/model/element_index.h"
#include "analyser/model/element_record.h"
#include "analyser/model/syntax_element.h"
#include "analyser/model/ts_packet_record.h"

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
    return Stage(position, SlotOf(element)) ? element : nullptr;
  }
  // For the parse thread: stages the transport packet h at position, as a
  // record when it can be one, else as its element. False when memory ran
  // out.
  bool StagePacket(int64_t position, const SPL_TS::TSPacketHdr& h);
  // For the parse thread: stages the packet word (ts_packet_record::Pack)
  // of the packet at position. False when memory ran out.
  bool StagePacketWord(int64_t position, uint64_t word) { return Stage(position, word); }
  // For the parse thread: stages the record of the unit at position. False
  // when memory ran out.
  bool StageUnit(int64_t position, const element_record::Packed& record);
  // For the parse thread: keeps what elements and records point at without
  // owning it (parameter sets, the pairs of them slices were read with)
  // until Clear, which lets it go after the elements. Gives the index a
  // record names it by; keeping again one of the last few kept costs
  // nothing. -1 when memory ran out.
  template <class T>
  int64_t Keep(const std::shared_ptr<T>& shared) {
    const int64_t kept = KeptIndexOf(shared.get());
    return kept >= 0 ? kept : KeepNew(shared);
  }
  // For the parse thread: whether Keep gave index for p and the store still
  // keeps it (it was not cleared since).
  bool Keeps(int64_t index, const void* p) const {
    return index >= 0 && static_cast<size_t>(index) < kept_.size() && kept_[static_cast<size_t>(index)].get() == p;
  }
  // Lists the staged elements under one lock. Always true: the list grows
  // while elements are staged, and an element it has no room for is
  // destroyed there (Emplace gives null).
  bool Publish();

  // An index is valid from 0 to count - 1; any other index gives null/0/false
  // and changes nothing. Pointers stay valid until Clear. GetElement also
  // gives null when the memory to make a packet record's element ran out:
  // a caller that needs no pointer past its call uses Peek instead.
  CSyntaxElement* GetElement(int64_t index) const;
  // Runs fn(element) on the element at index, under the lock, for the call
  // only (a packet record's element is not kept). False, fn not run, for an
  // index out of range.
  template <class Fn>
  bool Peek(int64_t index, Fn&& fn) const {
    std::lock_guard lock(lock_);
    if (index < 0 || index >= index_.Size()) return false;
    WithElement(index, fn);
    return true;
  }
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
    for (int64_t i = 0; i < index_.Size(); ++i) WithElement(i, [&](CSyntaxElement& e) { fn(i, e); });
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

  // Runs fn(element) on the listed element at index (in range), under the
  // lock. Making every record's element to keep would cost the memory the
  // records save: a record gets one for the call, and what fn changes in
  // its flags goes back to the record.
  template <class Fn>
  void WithElement(int64_t index, Fn&& fn) const {
    const uintptr_t slot = index_[index];
    if (ts_packet_record::IsRecord(slot)) {
      ts_packet_record::Visit packet(slot);
      fn(packet.Element());
      index_.Set(index, packet.Record());
    } else if (element_record::IsRecord(slot)) {
      element_record::Visit unit(slot, kept_);
      fn(unit.Element());
      index_.Set(index, unit.Slot());
    } else {
      fn(*ElementOf(slot));
    }
  }

  int64_t KeptIndexOf(const void* p) const;
  int64_t KeepNew(std::shared_ptr<const void> shared);

  static uintptr_t SlotOf(CSyntaxElement* element) { return reinterpret_cast<uintptr_t>(element); }
  static CSyntaxElement* ElementOf(uintptr_t slot) { return reinterpret_cast<CSyntaxElement*>(slot); }
  // The listed element at index, made from its record if it is one (null
  // when memory for that ran out); null for an index out of range. Under
  // the lock.
  CSyntaxElement* At(int64_t index) const;
  // Position of the element or record in a slot.
  static int64_t PositionOf(uintptr_t slot);
  // A view flag of the listed element or record at index (in range).
  bool FlagAt(int64_t index, ts_packet_record::Flag flag) const;
  void SetFlagAt(int64_t index, ts_packet_record::Flag flag, bool on);
  // Stages a slot in position order; false (its element destroyed) when it
  // cannot be.
  bool Stage(int64_t position, uintptr_t slot) {
    // The common case: in file order, with room in the list's blocks.
    if ((index_.End() == 0 || position >= lastAppended_) && index_.HasRoom()) {
      index_.StageLast(slot);
      lastAppended_ = position;
      return true;
    }
    return StageElsewhere(position, slot);
  }
  bool StageElsewhere(int64_t position, uintptr_t slot);
  // Lists a slot at its place among the listed ones; under the lock.
  bool InsertListed(int64_t position, uintptr_t slot);
  static void Destroy(uintptr_t slot);

  mutable std::recursive_mutex lock_;
  // Mutable: a record asked for as an element is replaced by it, and a
  // whole-store pass writes the flags it changed back to the record.
  mutable CElementIndex index_;
  // Owned by the parse thread, as are the list's staged slots.
  CElementArena arena_;
  // The elements made from records; under the lock.
  mutable CElementArena madeFromRecords_;
  // What Keep keeps. The parse thread adds to it; readers making a
  // record's element read what listed records name. It grows (moves) only
  // under the lock.
  element_record::Kept kept_;
  // The position of the most recent Append or Emplace.
  int64_t lastAppended_ = 0;
  std::atomic<int64_t> count_{0};
  std::atomic<int64_t> lastPosition_{0};
};

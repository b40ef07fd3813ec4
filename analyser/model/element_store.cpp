/*
 * Keeps a list of one-word slots in position order, each an element's address or a compact record.
 * The parse thread stages slots past the listed end without the lock, and Publish moves that end
 * under the lock, so readers, who look only below Size(), see a whole step at once. Flags and
 * kinds are answered straight from the slot; a record becomes a lasting element only through At,
 * which then overwrites the slot with the element's address. Index, arenas and kept objects depend
 * on one another, so Clear takes them down in a fixed order.
 */
#include "analyser/model/element_store.h"

#include <malloc.h>

#include <algorithm>
#include <new>

#include "analyser/model/ts_elements.h"

namespace {

// Whether a slot holds a record rather than an element's address.
bool IsRecord(uintptr_t slot) { return ts_packet_record::IsRecord(slot) || element_record::IsRecord(slot); }

}  // namespace

// A record needs no destructor, since its bytes go with the arena. An arena element gets its
// destructor only, because its memory is the arena's; one handed to Append came from the heap and
// is deleted.
void CElementStore::Destroy(uintptr_t slot) {
  if (!slot || IsRecord(slot)) return;
  CSyntaxElement* element = ElementOf(slot);
  if (element->inArena_)
    element->~CSyntaxElement();
  else
    delete element;
}

// Units arrive in file order, save one reported late (a header found in a
// payload after later packets were stored): that one goes right after the
// last element that lies before it. The order is judged against the
// previous append, so after a late unit is moved back the next in-order
// unit goes to the end again.
int64_t CElementStore::PositionOf(uintptr_t slot) {
  if (ts_packet_record::IsRecord(slot)) return ts_packet_record::Position(slot);
  if (element_record::IsRecord(slot)) return element_record::Position(slot);
  return ElementOf(slot)->Position();
}

// Expects the lock held and nothing staged. With 0, 188, 376 listed, a late 200 steps back past
// 376 and lands at index 2; a late 188 goes before the 188 already there, because the test is >=.
// lastAppended_ must still hold the previous append's position here, or the walk back would be
// skipped.
bool CElementStore::InsertListed(int64_t position, uintptr_t slot) {
  int64_t at = index_.Size();
  if (at > 0 && position < lastAppended_)
    while (at > 0 && PositionOf(index_[at - 1]) >= position) --at;
  return index_.Insert(at, slot);
}

bool CElementStore::Append(int64_t position, std::unique_ptr<CSyntaxElement> element) {
  if (!element) return false;
  Publish();
  std::lock_guard lock(lock_);
  if (!InsertListed(position, SlotOf(element.get()))) return false;
  // Ownership passes only once the slot is listed; on the failure above, the unique_ptr still
  // deletes the element.
  element.release();
  lastAppended_ = position;
  count_.store(index_.Size(), std::memory_order_release);
  lastPosition_.store(position, std::memory_order_release);
  return true;
}

bool CElementStore::StagePacket(int64_t position, const SPL_TS::TSPacketHdr& h) {
  // Zero from Pack means the header does not fit one word, so the packet is staged as a full
  // element instead.
  if (const uint64_t record = ts_packet_record::Pack(position, h)) return Stage(position, record);
  return Emplace<CTSPacketHdrElement>(position, h, CTSPacketHdrElement::RoomAfter{}) != nullptr;
}

bool CElementStore::StageUnit(int64_t position, const element_record::Packed& record) {
  // Alignment 1 suffices because a record is read byte by byte, so records lie next to each other
  // without padding.
  auto* memory = static_cast<uint8_t*>(arena_.Allocate(record.Size(), 1));
  if (!memory) return false;
  std::copy_n(record.Bytes(), record.Size(), memory);
  const uintptr_t slot = element_record::SlotOf(memory, record.GetType());
  return slot && Stage(position, slot);
}

// Takes what Stage's short path cannot: a late unit, or one that finds the blocks full. With four
// slots listed and 1000 and 1188 staged, a late 1100 stops at index 5, between the two, while a
// late 900 reaches index 4, the listed end, and has to go in among the listed slots.
bool CElementStore::StageElsewhere(int64_t position, uintptr_t slot) {
  const int64_t listed = index_.Size();
  int64_t at = index_.End();
  const bool inOrder = at == 0 || position >= lastAppended_;
  if (!inOrder)
    while (at > listed && PositionOf(index_[at - 1]) >= position) --at;
  if (!inOrder && at == listed) {
    // It goes before everything staged: among the listed elements.
    Publish();
    std::lock_guard lock(lock_);
    // Publishing first left nothing staged, so the insertion can work on the listed slots alone.
    // It repeats the walk from the end, which is why lastAppended_ is set only afterwards.
    if (!InsertListed(position, slot)) {
      Destroy(slot);
      return false;
    }
    lastAppended_ = position;
    count_.store(index_.Size(), std::memory_order_release);
    lastPosition_.store(position, std::memory_order_release);
    return true;
  }
  if (!index_.HasRoom()) {
    // Readers walk the block table: it grows under their lock.
    std::lock_guard lock(lock_);
    if (!index_.AddBlock()) {
      Destroy(slot);
      return false;
    }
  }
  // Needs no lock even when it shifts other slots, as those from the listed end onward are unseen
  // by readers.
  index_.Stage(at, slot);
  lastAppended_ = position;
  return true;
}

int64_t CElementStore::KeptIndexOf(const void* p) const {
  // A stream switches among a few parameter sets: looking back a few
  // keeps each once however often the slices alternate.
  constexpr size_t kLookBack = 8;
  // With 20 objects kept, this checks indices 19 down to 12. An object further back is kept again
  // under a new index, and its old index stays valid for the records that name it.
  for (size_t i = kept_.size(), n = 0; i > 0 && n < kLookBack; --i, ++n)
    if (kept_[i - 1].get() == p) return static_cast<int64_t>(i - 1);
  return -1;
}

int64_t CElementStore::KeepNew(std::shared_ptr<const void> shared) {
  try {
    if (kept_.size() == kept_.capacity()) {
      // Moving what readers may be reading: under their lock.
      std::lock_guard lock(lock_);
      kept_.reserve(std::max<size_t>(16, kept_.capacity() * 2));
    }
    // Capacity was secured above, so this never moves the entries that readers may be using
    // without holding them up for each new object.
    kept_.push_back(std::move(shared));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int64_t>(kept_.size() - 1);
}

bool CElementStore::Publish() {
  // Compares without the lock because only the parse thread moves the staged end; a step that
  // staged nothing costs readers no wait.
  if (index_.End() == index_.Size()) return true;
  std::lock_guard lock(lock_);
  index_.Publish();
  count_.store(index_.Size(), std::memory_order_release);
  lastPosition_.store(lastAppended_, std::memory_order_release);
  return true;
}

// Call with the lock held. The first request for a record builds its element and later ones find
// that element in the slot, so the pointer stays the same. If memory runs out the record is left
// in place and a later call can try again.
CSyntaxElement* CElementStore::At(int64_t index) const {
  if (index < 0 || index >= index_.Size()) return nullptr;
  const uintptr_t slot = index_[index];
  if (!IsRecord(slot)) return ElementOf(slot);
  CSyntaxElement* element = nullptr;
  if (ts_packet_record::IsRecord(slot)) {
    void* memory = madeFromRecords_.Allocate(ts_packet_record::kElementBytes, ts_packet_record::kElementAlignment);
    if (!memory) return nullptr;
    element = ts_packet_record::Make(slot, memory);
  } else {
    void* memory = madeFromRecords_.Allocate(element_record::ElementBytes(slot), element_record::kElementAlignment);
    if (!memory) return nullptr;
    element = element_record::Make(slot, kept_, memory);
  }
  // Without this, Destroy would call delete on memory that belongs to madeFromRecords_.
  element->inArena_ = true;
  index_.Set(index, SlotOf(element));
  return element;
}

bool CElementStore::FlagAt(int64_t index, ts_packet_record::Flag flag) const {
  const uintptr_t slot = index_[index];
  if (ts_packet_record::IsRecord(slot)) return ts_packet_record::Has(slot, flag);
  if (element_record::IsRecord(slot)) return element_record::Has(slot, flag);
  const CSyntaxElement* e = ElementOf(slot);
  switch (flag) {
    case ts_packet_record::kOpen: return e->IsOpen();
    case ts_packet_record::kMarked: return e->IsMarked();
    case ts_packet_record::kVisible: return e->IsVisible();
  }
  return false;
}

// A record's flags are part of the slot value itself, so the changed value must be written back to
// the index; an element is changed in place. The index is not checked here, so callers test it
// first.
void CElementStore::SetFlagAt(int64_t index, ts_packet_record::Flag flag, bool on) {
  const uintptr_t slot = index_[index];
  if (ts_packet_record::IsRecord(slot)) {
    index_.Set(index, ts_packet_record::With(slot, flag, on));
    return;
  }
  if (element_record::IsRecord(slot)) {
    index_.Set(index, element_record::With(slot, flag, on));
    return;
  }
  CSyntaxElement* e = ElementOf(slot);
  switch (flag) {
    case ts_packet_record::kOpen: e->SetOpen(on); break;
    case ts_packet_record::kMarked: e->SetMarked(on); break;
    case ts_packet_record::kVisible: e->SetVisible(on); break;
  }
}

CSyntaxElement* CElementStore::GetElement(int64_t index) const {
  std::lock_guard lock(lock_);
  return At(index);
}

// Reads the kind from the slot, so asking for it never makes an element.
int32_t CElementStore::GetKind(int64_t index) const {
  std::lock_guard lock(lock_);
  if (index < 0 || index >= index_.Size()) return 0;
  const uintptr_t slot = index_[index];
  if (ts_packet_record::IsRecord(slot)) return kKindTSPacket;
  if (element_record::IsRecord(slot)) return element_record::Kind(slot);
  return ElementOf(slot)->Kind();
}

void CElementStore::Describe(int64_t index, CTextBlock* block) const {
  if (block) Peek(index, [&](const CSyntaxElement& e) { e.Describe(*block); });
}

int CElementStore::GetLineCount(int64_t index) const {
  int n = 0;
  Peek(index, [&](const CSyntaxElement& e) { n = e.GetLineCount(); });
  return n;
}

int CElementStore::GetOpenLineCount(int64_t index) const {
  int n = 0;
  // The open flag has to be put back before the call ends: Peek writes a record's flags back to
  // its slot, and a real element is changed directly, so either would otherwise stay open.
  Peek(index, [&](CSyntaxElement& e) {
    const bool wasOpen = e.IsOpen();
    e.SetOpen(true);
    n = e.GetLineCount();
    e.SetOpen(wasOpen);
  });
  return n;
}

void CElementStore::DescribeOpen(int64_t index, CTextBlock* block) const {
  if (!block) return;
  Peek(index, [&](CSyntaxElement& e) {
    const bool wasOpen = e.IsOpen();
    e.SetOpen(true);
    e.Describe(*block);
    e.SetOpen(wasOpen);
  });
}

namespace {

// An empty store has size 0 and so refuses every index. Callers test this before FlagAt or
// SetFlagAt, which do not.
bool InRange(int64_t index, int64_t size) { return index >= 0 && index < size; }

}  // namespace

bool CElementStore::IsOpen(int64_t index) const {
  std::lock_guard lock(lock_);
  return InRange(index, index_.Size()) && FlagAt(index, ts_packet_record::kOpen);
}

void CElementStore::OpenElement(int64_t index) {
  std::lock_guard lock(lock_);
  if (InRange(index, index_.Size())) SetFlagAt(index, ts_packet_record::kOpen, true);
}

void CElementStore::CloseElement(int64_t index) {
  std::lock_guard lock(lock_);
  if (InRange(index, index_.Size())) SetFlagAt(index, ts_packet_record::kOpen, false);
}

void CElementStore::SetVisible(int64_t index, bool visible) {
  std::lock_guard lock(lock_);
  if (!InRange(index, index_.Size())) return;
  SetFlagAt(index, ts_packet_record::kVisible, visible);
  // The mark is set when hiding as well as when showing: it records that a filter has dealt with
  // the element, not what it decided.
  SetFlagAt(index, ts_packet_record::kMarked, true);
}

bool CElementStore::IsVisible(int64_t index) const {
  std::lock_guard lock(lock_);
  return InRange(index, index_.Size()) && FlagAt(index, ts_packet_record::kVisible);
}

bool CElementStore::GetMark(int64_t index) const {
  std::lock_guard lock(lock_);
  return InRange(index, index_.Size()) && FlagAt(index, ts_packet_record::kMarked);
}

void CElementStore::SetAllMarks(bool value) {
  std::lock_guard lock(lock_);
  // Stops at the listed end, so staged units keep the flags they were made with.
  for (int64_t i = 0; i < index_.Size(); ++i) SetFlagAt(i, ts_packet_record::kMarked, value);
}

void CElementStore::SetAllOpen(bool open) {
  std::lock_guard lock(lock_);
  for (int64_t i = 0; i < index_.Size(); ++i) SetFlagAt(i, ts_packet_record::kOpen, open);
}

// The search includes from itself, so to move on a caller passes the last result plus one; past
// the last element that is out of range and gives -1.
int64_t CElementStore::NextVisible(int64_t from) const {
  std::lock_guard lock(lock_);
  if (!InRange(from, index_.Size())) return -1;
  for (int64_t i = from; i < index_.Size(); ++i)
    if (FlagAt(i, ts_packet_record::kVisible)) return i;
  return -1;
}

// Passing the count gives -1 rather than the last visible element; a search from the end starts at
// count - 1.
int64_t CElementStore::PrevVisible(int64_t from) const {
  std::lock_guard lock(lock_);
  if (!InRange(from, index_.Size())) return -1;
  for (int64_t i = from; i >= 0; --i)
    if (FlagAt(i, ts_packet_record::kVisible)) return i;
  return -1;
}

void CElementStore::Clear() {
  std::lock_guard lock(lock_);
  // Runs to End(), not Size(), so staged elements that were never published are destroyed too. It
  // must come before the arenas are released, as the destructors run on objects lying in them.
  for (int64_t i = 0; i < index_.End(); ++i) Destroy(index_[i]);
  index_.Clear();
  arena_.Release();
  madeFromRecords_.Release();
  // Only now that no element points at them.
  element_record::Kept().swap(kept_);
  lastAppended_ = 0;
  count_.store(0, std::memory_order_release);
  lastPosition_.store(0, std::memory_order_release);
  // What the elements held on the heap (tables, adaptation fields, shared
  // parameter sets) is free now; the heap keeps it unless asked to give it
  // back.
  malloc_trim(0);
}

#include "analyser/model/element_store.h"

#include <malloc.h>

#include <new>

void CElementStore::Destroy(CSyntaxElement* element) {
  if (!element) return;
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
bool CElementStore::InsertListed(int64_t position, CSyntaxElement* element) {
  int64_t at = index_.Size();
  if (at > 0 && position < lastAppended_)
    while (at > 0 && index_[at - 1]->Position() >= position) --at;
  return index_.Insert(at, element);
}

bool CElementStore::Append(int64_t position, std::unique_ptr<CSyntaxElement> element) {
  if (!element) return false;
  Publish();
  std::lock_guard lock(lock_);
  if (!InsertListed(position, element.get())) return false;
  element.release();
  lastAppended_ = position;
  count_.store(index_.Size(), std::memory_order_release);
  lastPosition_.store(position, std::memory_order_release);
  return true;
}

bool CElementStore::Stage(int64_t position, CSyntaxElement* element) {
  const int64_t listed = index_.Size();
  int64_t at = index_.End();
  const bool inOrder = at == 0 || position >= lastAppended_;
  if (!inOrder)
    while (at > listed && index_[at - 1]->Position() >= position) --at;
  if (!inOrder && at == listed) {
    // It goes before everything staged: among the listed elements.
    Publish();
    std::lock_guard lock(lock_);
    if (!InsertListed(position, element)) {
      Destroy(element);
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
      Destroy(element);
      return false;
    }
  }
  index_.Stage(at, element);
  lastAppended_ = position;
  return true;
}

bool CElementStore::Publish() {
  if (index_.End() == index_.Size()) return true;
  std::lock_guard lock(lock_);
  index_.Publish();
  count_.store(index_.Size(), std::memory_order_release);
  lastPosition_.store(lastAppended_, std::memory_order_release);
  return true;
}

CSyntaxElement* CElementStore::At(int64_t index) const {
  if (index < 0 || index >= index_.Size()) return nullptr;
  return index_[index];
}

CSyntaxElement* CElementStore::GetElement(int64_t index) const {
  std::lock_guard lock(lock_);
  return At(index);
}

int32_t CElementStore::GetKind(int64_t index) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  return e ? e->Kind() : 0;
}

void CElementStore::Describe(int64_t index, CTextBlock* block) const {
  std::lock_guard lock(lock_);
  if (CSyntaxElement* e = At(index); e && block) e->Describe(*block);
}

int CElementStore::GetLineCount(int64_t index) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  return e ? e->GetLineCount() : 0;
}

int CElementStore::GetOpenLineCount(int64_t index) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  if (!e) return 0;
  bool wasOpen = e->IsOpen();
  e->SetOpen(true);
  int n = e->GetLineCount();
  e->SetOpen(wasOpen);
  return n;
}

void CElementStore::DescribeOpen(int64_t index, CTextBlock* block) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  if (!e || !block) return;
  bool wasOpen = e->IsOpen();
  e->SetOpen(true);
  e->Describe(*block);
  e->SetOpen(wasOpen);
}

bool CElementStore::IsOpen(int64_t index) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  return e && e->IsOpen();
}

void CElementStore::OpenElement(int64_t index) {
  std::lock_guard lock(lock_);
  if (CSyntaxElement* e = At(index)) e->SetOpen(true);
}

void CElementStore::CloseElement(int64_t index) {
  std::lock_guard lock(lock_);
  if (CSyntaxElement* e = At(index)) e->SetOpen(false);
}

void CElementStore::SetVisible(int64_t index, bool visible) {
  std::lock_guard lock(lock_);
  if (CSyntaxElement* e = At(index)) {
    e->SetVisible(visible);
    e->SetMarked(true);
  }
}

bool CElementStore::IsVisible(int64_t index) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  return e && e->IsVisible();
}

bool CElementStore::GetMark(int64_t index) const {
  std::lock_guard lock(lock_);
  CSyntaxElement* e = At(index);
  return e && e->IsMarked();
}

void CElementStore::SetAllMarks(bool value) {
  std::lock_guard lock(lock_);
  for (int64_t i = 0; i < index_.Size(); ++i) index_[i]->SetMarked(value);
}

void CElementStore::SetAllOpen(bool open) {
  std::lock_guard lock(lock_);
  for (int64_t i = 0; i < index_.Size(); ++i) index_[i]->SetOpen(open);
}

int64_t CElementStore::NextVisible(int64_t from) const {
  std::lock_guard lock(lock_);
  if (!At(from)) return -1;
  for (int64_t i = from; i < index_.Size(); ++i)
    if (index_[i]->IsVisible()) return i;
  return -1;
}

int64_t CElementStore::PrevVisible(int64_t from) const {
  std::lock_guard lock(lock_);
  if (!At(from)) return -1;
  for (int64_t i = from; i >= 0; --i)
    if (index_[i]->IsVisible()) return i;
  return -1;
}

void CElementStore::Clear() {
  std::lock_guard lock(lock_);
  for (int64_t i = 0; i < index_.End(); ++i) Destroy(index_[i]);
  index_.Clear();
  arena_.Release();
  lastAppended_ = 0;
  count_.store(0, std::memory_order_release);
  lastPosition_.store(0, std::memory_order_release);
  // What the elements held on the heap (tables, adaptation fields, shared
  // parameter sets) is free now; the heap keeps it unless asked to give it
  // back.
  malloc_trim(0);
}

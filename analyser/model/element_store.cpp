#include "analyser/model/element_store.h"

#include <new>

bool CElementStore::Append(int64_t position, std::unique_ptr<CSyntaxElement> element) {
  if (!element) return false;
  std::lock_guard lock(lock_);
  try {
    if (elements_.empty() || position >= lastPosition_.load(std::memory_order_relaxed)) {
      // The common case: units arrive in file order. The comparison is with
      // the previous append, so after a late unit is moved back the next
      // in-order unit goes to the end again.
      elements_.push_back(std::move(element));
    } else {
      // A unit reported late (a header found in a payload after later packets
      // were stored) goes right after the last element that lies before it.
      size_t at = elements_.size();
      while (at > 0 && elements_[at - 1]->Position() >= position) --at;
      elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  count_.store(static_cast<int64_t>(elements_.size()), std::memory_order_release);
  lastPosition_.store(position, std::memory_order_release);
  return true;
}

CSyntaxElement* CElementStore::At(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(elements_.size())) return nullptr;
  return elements_[static_cast<size_t>(index)].get();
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
  for (auto& e : elements_) e->SetMarked(value);
}

void CElementStore::SetAllOpen(bool open) {
  std::lock_guard lock(lock_);
  for (auto& e : elements_) e->SetOpen(open);
}

int64_t CElementStore::NextVisible(int64_t from) const {
  std::lock_guard lock(lock_);
  if (!At(from)) return -1;
  for (size_t i = static_cast<size_t>(from); i < elements_.size(); ++i)
    if (elements_[i]->IsVisible()) return static_cast<int64_t>(i);
  return -1;
}

int64_t CElementStore::PrevVisible(int64_t from) const {
  std::lock_guard lock(lock_);
  if (!At(from)) return -1;
  for (int64_t i = from; i >= 0; --i)
    if (elements_[static_cast<size_t>(i)]->IsVisible()) return i;
  return -1;
}

void CElementStore::Clear() {
  std::lock_guard lock(lock_);
  std::vector<std::unique_ptr<CSyntaxElement>>().swap(elements_);
  count_.store(0, std::memory_order_release);
  lastPosition_.store(0, std::memory_order_release);
}

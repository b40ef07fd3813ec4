/*
 * Forwards the view's calls unchanged to the element store, held by reference, so the store has to
 * outlive this object; what happens for an index outside the list is left to the store.
 */
#include "analyser/shell/element_source.h"

#include "analyser/model/element_store.h"

int64_t StoreElementSource::Count() const { return store_.Count(); }
int64_t StoreElementSource::NextVisible(int64_t from) const { return store_.NextVisible(from); }
int64_t StoreElementSource::PrevVisible(int64_t from) const { return store_.PrevVisible(from); }
bool StoreElementSource::IsOpen(int64_t index) const { return store_.IsOpen(index); }

// Opening and closing are separate calls in the store, so the flag picks one.
void StoreElementSource::SetOpen(int64_t index, bool open) {
  if (open)
    store_.OpenElement(index);
  else
    store_.CloseElement(index);
}

void StoreElementSource::SetAllOpen(bool open) { store_.SetAllOpen(open); }
int StoreElementSource::OpenLineCount(int64_t index) const { return store_.GetOpenLineCount(index); }
int32_t StoreElementSource::Kind(int64_t index) const { return store_.GetKind(index); }
void StoreElementSource::Describe(int64_t index, CTextBlock& block) const { store_.Describe(index, &block); }

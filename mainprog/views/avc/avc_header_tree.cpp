/*
 * Keeps a tree control filled with a picture's headers through four lists of dumpers that live on
 * from one picture to the next. Fill checks its arguments and turns exceptions into result codes;
 * Refresh then goes through sequence sets, picture sets, slices and SEI units in that order,
 * attaching a dumper the first time it has something to show and updating it. Without a picture
 * EmptyAll destroys the dumpers, and the next Refresh starts from empty lists.
 */
#include "mainprog/views/avc/avc_header_tree.h"

#include <new>

using avc_records::kAvcPpsSlots;
using avc_records::kAvcSeiSlots;
using avc_records::kAvcSpsSlots;

namespace {

// Grows with detached dumpers; shrinking destroys the trailing ones, which
// takes their lines out of the tree.
template <class Dumper>
void ResizeDumpers(std::vector<std::unique_ptr<Dumper>>& dumpers, size_t count) {
  while (dumpers.size() > count) dumpers.pop_back();
  while (dumpers.size() < count) dumpers.push_back(std::make_unique<Dumper>());
}

// Attaches the dumper at the end of the root level the first time it shows.
template <class Dumper>
Dumper& Shown(const std::unique_ptr<Dumper>& dumper, HeaderTreeTarget* control, int index) {
  if (!dumper->IsAttached()) dumper->Attach(control, kTreeRoot, index);
  return *dumper;
}

}  // namespace

AvcHeaderTree::AvcHeaderTree() = default;
AvcHeaderTree::~AvcHeaderTree() = default;

HRESULT AvcHeaderTree::Fill(HeaderTreeTarget* control, const AvcHeaderPicture* picture) {
  try {
    if (!picture) {
      if (control) EmptyAll();
      return E_POINTER;
    }
    if (!control) return E_POINTER;
    Refresh(control, *picture);
    return S_OK;
  } catch (const std::bad_alloc&) {
    // Nothing is rolled back: headers refreshed before the failure already show the new picture.
    return E_FAIL;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

void AvcHeaderTree::EmptyAll() {
  // Last made first, so no dumper deletes lines another one still holds.
  ResizeDumpers(sei_, 0);
  ResizeDumpers(slices_, 0);
  ResizeDumpers(pps_, 0);
  ResizeDumpers(sps_, 0);
}

void AvcHeaderTree::Refresh(HeaderTreeTarget* control, const AvcHeaderPicture& picture) {
  // The list is empty on the first picture and after EmptyAll; otherwise the dumpers are kept,
  // because destroying one removes its lines.
  if (sps_.empty()) ResizeDumpers(sps_, kAvcSpsSlots);
  for (size_t id = 0; id < sps_.size() && id < picture.sps.size(); ++id)
    if (picture.sps[id].valid) Shown(sps_[id], control, static_cast<int>(id)).Update(&picture.sps[id]);

  if (pps_.empty()) ResizeDumpers(pps_, kAvcPpsSlots);
  for (size_t id = 0; id < pps_.size() && id < picture.pps.size(); ++id)
    if (picture.pps[id].valid) Shown(pps_[id], control, static_cast<int>(id)).Update(&picture.pps[id], picture.sps);

  if (slices_.size() != picture.slices.size()) {
    for (auto& dumper : slices_) dumper->Clear();
    ResizeDumpers(slices_, picture.slices.size());
  }
  for (size_t i = 0; i < slices_.size(); ++i)
    Shown(slices_[i], control, static_cast<int>(i)).Update(&picture.slices[i], picture.sps, picture.pps);

  if (sei_.empty()) ResizeDumpers(sei_, kAvcSeiSlots);
  const int seiCount = picture.sei ? picture.sei->Count() : 0;
  // The store may hold more units than there are dumpers; those past kAvcSeiSlots are not shown.
  for (int i = 0; i < seiCount && i < kAvcSeiSlots; ++i)
    Shown(sei_[static_cast<size_t>(i)], control, i).Update(&picture.sei->Record(i), picture.sps);
}

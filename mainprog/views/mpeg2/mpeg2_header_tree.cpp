#include "mainprog/views/mpeg2/mpeg2_header_tree.h"

#include <exception>

using namespace mpeg2_records;

namespace {

// Makes and attaches the dumper when its header is present, refreshes it,
// and drops it (with its lines) when the header is absent.
template <class Dumper, class Record>
void Show(std::unique_ptr<Dumper>& dumper, HeaderTreeTarget* control, int32_t present, const Record& record) {
  if (!present) {
    dumper.reset();
    return;
  }
  if (!dumper) {
    dumper = std::make_unique<Dumper>();
    dumper->Attach(control, kTreeRoot, -1);
  }
  dumper->Update(&record);
}

}  // namespace

Mpeg2HeaderTree::Mpeg2HeaderTree() = default;

Mpeg2HeaderTree::~Mpeg2HeaderTree() {
  // Last made first, so no dumper deletes lines another one still holds.
  codingExtension_.reset();
  pictureHeader_.reset();
  gopHeader_.reset();
  displayExtension_.reset();
  sequenceExtension_.reset();
  sequenceHeader_.reset();
}

void Mpeg2HeaderTree::Forget() {
  auto forget = [](auto& dumper) {
    if (dumper) dumper->SetControl(nullptr);
    dumper.reset();
  };
  forget(codingExtension_);
  forget(pictureHeader_);
  forget(gopHeader_);
  forget(displayExtension_);
  forget(sequenceExtension_);
  forget(sequenceHeader_);
}

HRESULT Mpeg2HeaderTree::Fill(HeaderTreeTarget* control, const Mpeg2PictureInfo* p) {
  if (!control || !p) return E_POINTER;
  // Lines made in another control are that control's: start afresh
  // without touching it (it may be gone).
  if (control != control_) Forget();
  control_ = control;
  try {
    Show(sequenceHeader_, control, p->sequence_header_present, p->sequence_header);
    Show(sequenceExtension_, control, p->sequence_extension_present, p->sequence_extension);
    Show(displayExtension_, control, p->sequence_display_extension_present, p->sequence_display_extension);
    Show(gopHeader_, control, p->gop_header_present, p->gop_header);
    Show(pictureHeader_, control, p->picture_header_present, p->picture_header);
    Show(codingExtension_, control, p->picture_coding_extension_present, p->picture_coding_extension);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return S_OK;
}

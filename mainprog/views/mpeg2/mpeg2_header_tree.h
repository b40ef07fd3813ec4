#pragma once
// The Headers page of the MPEG-2 view: the six header blocks of the current
// picture, each made the first time its header is present, refreshed while
// it stays present and removed when a picture comes without it. Blocks go
// to the end of the root level when made, so the root lists them in the
// order they first appeared.

#include <memory>

#include "decoderrecords/mpeg2_records.h"
#include "mainprog/views/mpeg2/mpeg2_header_dumpers.h"
#include "platform/com/hresult.h"

class Mpeg2HeaderTree {
 public:
  Mpeg2HeaderTree();
  ~Mpeg2HeaderTree();

  Mpeg2HeaderTree(const Mpeg2HeaderTree&) = delete;
  Mpeg2HeaderTree& operator=(const Mpeg2HeaderTree&) = delete;

  // S_OK after a refresh; E_POINTER, changing nothing, without a control or
  // a picture; E_FAIL when the refresh fails (memory). A control other than
  // the last one gets every block anew.
  HRESULT Fill(HeaderTreeTarget* control, const mpeg2_records::Mpeg2PictureInfo* picture);

  const SequenceHeaderDumper* SequenceHeader() const { return sequenceHeader_.get(); }
  const PictureHeaderDumper* PictureHeader() const { return pictureHeader_.get(); }

 private:
  // Drops every dumper, leaving its lines where they are.
  void Forget();

  HeaderTreeTarget* control_ = nullptr;
  std::unique_ptr<SequenceHeaderDumper> sequenceHeader_;
  std::unique_ptr<SequenceExtensionDumper> sequenceExtension_;
  std::unique_ptr<SequenceDisplayExtensionDumper> displayExtension_;
  std::unique_ptr<GopHeaderDumper> gopHeader_;
  std::unique_ptr<PictureHeaderDumper> pictureHeader_;
  std::unique_ptr<PictureCodingExtensionDumper> codingExtension_;
};

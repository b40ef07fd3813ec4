#pragma once
// The six MPEG-2 headers on the Headers page, each a block read from its
// record in the view's picture copy: sequence header (with both quantiser
// matrices, 64 lines each), sequence extension, sequence display
// extension, group of pictures header, picture header and picture coding
// extension.

#include <array>

#include "decoderrecords/mpeg2_records.h"
#include "mainprog/views/mpeg2/mpeg2_header_dumper.h"

class SequenceHeaderDumper : public Mpeg2HeaderDumper<mpeg2_records::Mpeg2SequenceHeaderRecord> {
 public:
  SequenceHeaderDumper();

 private:
  void BuildMore() override;
  void UpdateMore(const mpeg2_records::Mpeg2SequenceHeaderRecord& record) override;

  std::array<TreeHandle, 64> intra_{};
  std::array<TreeHandle, 64> nonIntra_{};
};

class SequenceExtensionDumper : public Mpeg2HeaderDumper<mpeg2_records::Mpeg2SequenceExtensionRecord> {
 public:
  SequenceExtensionDumper();
};

class SequenceDisplayExtensionDumper
    : public Mpeg2HeaderDumper<mpeg2_records::Mpeg2SequenceDisplayExtensionRecord> {
 public:
  SequenceDisplayExtensionDumper();
};

class GopHeaderDumper : public Mpeg2HeaderDumper<mpeg2_records::Mpeg2GopHeaderRecord> {
 public:
  GopHeaderDumper();
};

class PictureHeaderDumper : public Mpeg2HeaderDumper<mpeg2_records::Mpeg2PictureHeaderRecord> {
 public:
  PictureHeaderDumper();
};

class PictureCodingExtensionDumper : public Mpeg2HeaderDumper<mpeg2_records::Mpeg2PictureCodingExtensionRecord> {
 public:
  PictureCodingExtensionDumper();
};

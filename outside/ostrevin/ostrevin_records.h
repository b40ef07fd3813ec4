#pragma once
// Ostrevin's per-picture record (Mpeg2PictureInfo): the sequence-level
// headers in force when the picture was decoded (sequence header with its
// matrices, or the matrices of a later quant_matrix_extension, sequence
// extension, display extension, GOP header) and the picture's own header
// and coding extension. Its macroblock table comes from the walker, which
// reads the picture's slices only when the record is asked for. A field
// pair gives one record with the first field's headers; its macroblock
// table holds the first field's rows, then the second field's.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decoderrecords/mpeg2_records.h"
#include "outside/common/kept_units.h"
#include "outside/common/picture_records.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace outside {

// The sequence-level headers as the record carries them.
struct Mpeg2SequenceState {
  mpeg2_records::Mpeg2SequenceHeaderRecord sequence_header{};
  int32_t sequence_header_present = 0;
  mpeg2_records::Mpeg2SequenceExtensionRecord sequence_extension{};
  int32_t sequence_extension_present = 0;
  mpeg2_records::Mpeg2SequenceDisplayExtensionRecord sequence_display_extension{};
  int32_t sequence_display_extension_present = 0;
  mpeg2_records::Mpeg2GopHeaderRecord gop_header{};
  int32_t gop_header_present = 0;
  // As parsed, for the macroblock walk.
  SPL_VES::VESSeqHdr sequence;
  SPL_VES::VESSeqExt extension;
};

class OstrevinRecords : public PictureRecords {
 public:
  OstrevinRecords();
  ~OstrevinRecords() override;

  void Restart(std::span<const uint8_t> streamHeaders) override;
  void KeepUnit(int64_t serial, std::span<const uint8_t> unit) override;
  void NextPicture(const AVFrame& picture) override;
  void DropUnits() override;

  // Slices the walker ended early on a syntax error, since Restart.
  uint32_t WalkErrors() const { return walkErrors_; }

 private:
  using Units = KeptUnits<Mpeg2SequenceState>;
  // Takes the sequence-level headers among `bytes` (up to its first slice).
  void TakeSequenceHeaders(std::span<const uint8_t> bytes);
  void Build() override;
  const void* BuiltRecord() const override { return record_.get(); }
  // Walks the slices of one picture (a frame, or a field of a pair) into
  // `rows` rows of the table from `firstRow`; the number of slices read.
  int Walk(const Mpeg2SequenceState& state, std::span<const uint8_t> unit, int firstRow, int firstSlice);

  Units units_;
  std::shared_ptr<const Mpeg2SequenceState> state_;
  Units::Unit first_;
  int64_t serial_ = 0;  // of the picture's (first) unit
  std::unique_ptr<mpeg2_records::Mpeg2PictureInfo> record_;
  std::vector<mpeg2_records::Mpeg2MbInfo> mbs_;
  uint32_t walkErrors_ = 0;
};

}  // namespace outside

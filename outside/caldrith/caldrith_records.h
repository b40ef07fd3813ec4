#pragma once
// Caldrith's per-picture record (AvcPictureInfo): parameter sets, slices and
// SEI from the stream-parsing library's parse of the picture's access
// units; per macroblock the slice number, slice type, picture structure
// and chroma presence from the slices and SPS, QP and vectors from
// libavcodec's side data, copied into the record. What libavcodec does not
// export (kinds, mb_type, coded-block bits, intra modes, sub-partitions,
// reference indices, bit counts, MBAFF field flags) the macroblock walker
// reads from the picture's slices; a picture it cannot walk whole keeps
// those fields 0 with their bits of `available` clear.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "outside/common/kept_units.h"
#include "outside/caldrith/caldrith_references.h"
#include "outside/common/picture_records.h"
#include "outside/h264walk/h264walk.h"
#include "spl/h264/h264_parameter_sets.h"

extern "C" {
struct AVBufferRef;
}

namespace outside {

// The bits of `available` the record sets on every picture.
inline constexpr uint32_t kCaldrithAvailable = avc_records::kAvcHasQp | avc_records::kAvcHasVectors |
                                               avc_records::kAvcHasPartitions |
                                               avc_records::kAvcHasPredDirections |
                                               avc_records::kAvcHasSliceNumbers;

// The bits of `available` the walker adds on a picture it read whole (a
// macroblock whose direct indices it could not derive says so itself, with
// kAvcMbRefIdxUnknown).
inline constexpr uint32_t kCaldrithWalkedAvailable =
    avc_records::kAvcHasMbKind | avc_records::kAvcHasFieldFlags | avc_records::kAvcHasTransform8x8 |
    avc_records::kAvcHasCodedBlockBits | avc_records::kAvcHasIntraModes | avc_records::kAvcHasSubPartitions |
    avc_records::kAvcHasMbBits | avc_records::kAvcHasRefIdx;

// Why pictures were left unwalked, counted since Restart.
struct CaldrithWalkCounts {
  uint32_t pictures = 0;       // walked whole
  uint32_t errors = 0;         // slices ended early by a syntax error, or whose header or sets are missing
  uint32_t unsupported = 0;    // slices the walker does not read
  h264walk::Unsupported last_unsupported = h264walk::Unsupported::kNone;
};

// The parameter-set units a stream has sent up to a unit, by id, as coded.
struct AvcParameterUnits {
  std::array<std::vector<uint8_t>, avc_records::kAvcSpsSlots> sps;
  std::array<std::vector<uint8_t>, avc_records::kAvcPpsSlots> pps;
};

class CaldrithRecords : public PictureRecords {
 public:
  CaldrithRecords();
  ~CaldrithRecords() override;

  void Restart(std::span<const uint8_t> streamHeaders) override;
  void KeepUnit(int64_t serial, std::span<const uint8_t> unit) override;
  void NextPicture(const AVFrame& picture) override;
  void DropUnits() override;

  // SEI units past the record's 32 slots, dropped, since Restart.
  uint32_t DroppedSeiUnits() const { return droppedSei_; }
  const CaldrithWalkCounts& WalkCounts() const { return walkCounts_; }

 private:
  using Units = KeptUnits<AvcParameterUnits>;
  // Takes the parameter sets among `bytes` into the state units share.
  void TakeParameterSets(std::span<const uint8_t> bytes);
  void LoadParameterSets(const AvcParameterUnits& units);
  void Build() override;
  const void* BuiltRecord() const override { return record_.get(); }
  // Slices and SEI of one unit; slice numbers go on from `sliceNumber`.
  void ReadUnit(const Units::Unit& unit, int& sliceNumber);
  void FillMacroblocks(int fieldCount);
  // Per macroblock: the slice that covers it (mbSpan_, mbAddr_), its QP and
  // the vectors libavcodec exported for it (mbQp_, vectorStart_).
  void GatherSlices(int w, int h, int fieldRows, int fieldCount, bool field);
  void GatherSideData(int w, int h);
  // Runs the walker over the picture's slices; true when it read them all.
  bool WalkMacroblocks(int fieldCount);
  void ReleaseSideData();

  Units units_;
  std::shared_ptr<const AvcParameterUnits> state_;
  // The picture being delivered.
  Units::Unit first_;
  int64_t serial_ = 0;  // of the picture's (first) unit
  AVBufferRef* vectors_ = nullptr;
  AVBufferRef* qp_ = nullptr;
  int pictureWidth_ = 0, pictureHeight_ = 0;

  // The parsed sets of the state last loaded.
  const AvcParameterUnits* loaded_ = nullptr;
  std::shared_ptr<const AvcParameterUnits> loadedHold_;
  SPL_H264::H264ParameterSets sets_;

  // The record and the tables it points to.
  std::unique_ptr<avc_records::AvcPictureInfo> record_;
  std::unique_ptr<avc_records::AvcSpsRecord[]> sps_;
  std::unique_ptr<avc_records::AvcPpsRecord[]> pps_;
  std::vector<std::unique_ptr<avc_records::AvcSliceInfo>> slices_;
  size_t slicesUsed_ = 0;
  std::vector<avc_records::AvcMbInfo> mbs_;
  std::vector<int> mbSpan_;  // index into spans_, -1: no slice
  std::vector<int32_t> mbAddr_;
  std::vector<int16_t> mbQp_;    // -1: none exported
  // The vectors of macroblock i are vectorOrder_[vectorStart_[i] ..
  // vectorStart_[i + 1]), indices into libavcodec's array.
  std::vector<uint32_t> vectorStart_, vectorOrder_, vectorNext_;
  std::vector<ptrdiff_t> vectorRecord_;
  // Per slice of the picture: its first macroblock address (pairs counted
  // twice in MBAFF), number, type bits and field parity (-1 for a frame).
  struct SliceSpan {
    uint32_t firstMb;
    int number;
    uint32_t typeBits;
    int field;
  };
  std::vector<SliceSpan> spans_;
  // The picture's slice units (inside first_ or the second field's unit).
  struct SliceUnit {
    const uint8_t* nal;
    size_t size;
  };
  std::vector<SliceUnit> sliceUnits_;
  h264walk::PictureWalker walker_;
  AvcReferenceFollower references_;
  CaldrithWalkCounts walkCounts_;
  const SPL_H264::H264HdrSeqParSet* pictureSps_ = nullptr;
  bool mbaff_ = false;
  uint32_t droppedSei_ = 0;
};

}  // namespace outside

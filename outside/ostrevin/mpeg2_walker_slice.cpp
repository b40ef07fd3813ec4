/*
 * Walks a slice's macroblocks in stream order and fills one record for each: flags, vectors, coded
 * block pattern and how many bits each part took. Walk reads the slice header, then macroblocks
 * until only zero bits remain; one reader passes through every step, so bit counts are differences
 * of its position. The quantiser, the vector predictions and the current address start afresh with
 * each slice, while pictureAddress_ carries over and rejects a slice that goes back. Records
 * passed over between slices are cleared on the way, and Finish, called after the last slice,
 * clears the tail.
 */
#include "outside/ostrevin/mpeg2_walker_slice.h"

#include <algorithm>

#include "outside/ostrevin/mpeg2_walker_vlc.h"

namespace ostrevin {

using namespace mpeg2_records;

namespace {

constexpr int kMotionTypeShift = 8;
constexpr int kFrameMotion = 2;  // frame_motion_type of frame-based prediction
constexpr int kFieldMotion = 1;  // field_motion_type of field-based prediction

int BlockCountOf(int chromaFormat) { return chromaFormat == 3 ? 12 : chromaFormat == 2 ? 8 : 6; }

}  // namespace

// params is kept by reference, so it must outlive the walker. Coding type 4 (D-pictures) selects
// blocks that stop after the DC coefficient.
Mpeg2SliceWalker::Mpeg2SliceWalker(const Mpeg2WalkParams& params, Mpeg2MbInfo* mbs)
    : params_(params),
      mbs_(mbs),
      total_(params.width_mbs * params.height_mbs),
      framePicture_(params.picture_structure == kMpeg2FramePicture),
      blockCount_(BlockCountOf(params.chroma_format)),
      addressIncrement_(AddressIncrementVlc()),
      macroblockType_(MacroblockTypeVlc(params.picture_coding_type)),
      codedBlockPattern_(CodedBlockPatternVlc()),
      blockSyntax_{params.intra_vlc_format ? &DctTableOne() : &DctTableZero(),
                   &DctTableZero(),
                   &DcSizeLuminanceVlc(),
                   &DcSizeChrominanceVlc(),
                   !params.mpeg2,
                   params.picture_coding_type == 4} {}

bool Mpeg2SliceWalker::Walk(uint8_t startCode, const uint8_t* data, size_t size, int sliceNumber,
                            int& macroblocks) {
  Mpeg2SliceBits bits(data, size);
  sliceNumber_ = sliceNumber;
  predictor_.Reset();
  if (!ReadHeader(bits, startCode)) return false;
  for (bool first = true;; first = false) {
    if (!ReadMacroblock(bits, first, macroblocks)) return false;
    if (bits.AtSliceEnd()) return true;
  }
}

bool Mpeg2SliceWalker::ReadHeader(Mpeg2SliceBits& bits, uint8_t startCode) {
  int row = startCode - 1;
  // Tall pictures send three more row bits above the start code's seven: start code 5 with
  // extension 1 gives row 4 + (1 << 7) = 132.
  if (params_.mpeg2 && params_.vertical_size > 2800) row += static_cast<int>(bits.Read(3)) << 7;
  quantiser_ = static_cast<int>(bits.Read(5));
  // MPEG-2's intra_slice_flag, intra_slice and reserved bits, then (both
  // standards) extra_information_slice bytes while extra_bit_slice is 1.
  if (params_.mpeg2 && bits.Peek(1)) bits.Skip(9);
  while (bits.Read(1)) bits.Skip(8);
  // The address before the slice's first macroblock: the first increment
  // counts from the end of the previous row.
  address_ = row * params_.width_mbs - 1;
  // Zeros past the end stop the extra-information loop, so a header cut short shows up here as an
  // overrun.
  return row < params_.height_mbs && quantiser_ != 0 && !bits.Overrun();
}

// With no slice walked, pictureAddress_ is -1 and the whole picture is cleared. Afterwards every
// address fails ReadMacroblock's range or order check, so no slice can follow.
void Mpeg2SliceWalker::Finish() {
  std::fill(mbs_ + pictureAddress_ + 1, mbs_ + total_, Mpeg2MbInfo{});
  pictureAddress_ = total_ - 1;
}

// address must lie past pictureAddress_, or the fill would get a reversed range; ReadMacroblock
// checks this first. Going from 9 to 12 clears 10 and 11, then starts 12.
Mpeg2MbInfo& Mpeg2SliceWalker::Begin(int address) {
  std::fill(mbs_ + pictureAddress_ + 1, mbs_ + address, Mpeg2MbInfo{});
  pictureAddress_ = address;
  Mpeg2MbInfo& mb = mbs_[address];
  mb = Mpeg2MbInfo{};
  mb.slice_number = sliceNumber_;
  mb.quantiser = quantiser_;
  return mb;
}

void Mpeg2SliceWalker::Skip(int address) {
  // Skips come after the slice's first macroblock, so address - 1 exists and is complete. It may
  // be a skipped one itself, which is how a run of skips in a B picture hands the same vectors
  // along.
  const Mpeg2MbInfo previous = mbs_[address - 1];
  Mpeg2MbInfo& mb = Begin(address);
  mb.modes = kMpeg2MbSkipped;
  if (params_.picture_coding_type == 2) {
    // P: forward prediction from the same place, as frame or same-parity
    // field, and the predictions start again from zero.
    mb.modes |= kMpeg2MbForward | (framePicture_ ? kFrameMotion : kFieldMotion) << kMotionTypeShift;
    predictor_.Reset();
  } else {
    // B: the previous macroblock's directions, motion type and vectors.
    mb.modes |= previous.modes & (kMpeg2MbForward | kMpeg2MbBackward | kMpeg2MbMotionTypeMask);
    // predictor_ keeps its values here, unlike in the P case, so the next coded macroblock
    // predicts from the last vectors read.
    for (int t = 0; t < 2; ++t) {
      mb.forward[t] = previous.forward[t];
      mb.forward_bottom[t] = previous.forward_bottom[t];
      mb.backward[t] = previous.backward[t];
      mb.backward_bottom[t] = previous.backward_bottom[t];
    }
  }
}

// The per-macroblock steps are inlined into the slice loop, where the
// reader can stay in registers between the calls that take it.
[[gnu::always_inline]] inline bool Mpeg2SliceWalker::ReadMacroblock(Mpeg2SliceBits& bits, bool first,
                                                                   int& macroblocks) {
  const int64_t start = bits.Position();
  int increment = 0;
  for (;;) {
    // Two escapes and then '011' give 33 + 33 + 2 = 68. All-zero bits match no code, so running
    // off the data ends the loop.
    const Mpeg2VlcEntry& e = addressIncrement_.entries[bits.Peek(11)];
    if (!e.length) return false;
    bits.Skip(e.length);
    if (e.value > 0) {
      increment += e.value;
      break;
    }
    if (e.value == 0) {
      increment += 33;  // macroblock_escape
    } else if (params_.mpeg2) {
      return false;  // stuffing is MPEG-1's alone
    }
    if (bits.Overrun()) return false;
  }
  const int address = address_ + increment;
  if (address >= total_ || address <= pictureAddress_) return false;
  // The first macroblock's increment is its place in the row and skips nothing; Begin clears what
  // it passes over.
  if (!first) {
    // Skipped macroblocks: none in I and D pictures.
    if (increment > 1 && (params_.picture_coding_type == 1 || params_.picture_coding_type == 4)) return false;
    for (int skipped = address_ + 1; skipped < address; ++skipped) {
      Skip(skipped);
      ++macroblocks;
    }
  }
  address_ = address;
  Mpeg2MbInfo& mb = Begin(address);

  int modes, motionType;
  if (!ReadMacroblockType(bits, modes, motionType)) return false;
  const int64_t afterModes = bits.Position();
  // A new quantiser stays in force for later macroblocks, skipped ones included, until the next
  // change or slice header.
  if (modes & kMpeg2MbQuant) {
    quantiser_ = static_cast<int>(bits.Read(5));
    if (quantiser_ == 0) return false;
    mb.quantiser = quantiser_;
  }
  const int64_t afterQuantiser = bits.Position();
  if (!ReadMotion(bits, modes, motionType, mb)) return false;
  const int64_t afterMotion = bits.Position();
  if (!ReadBlocks(bits, modes, mb)) return false;
  if (params_.picture_coding_type == 4 && bits.Read(1) != 1) return false;  // end_of_macroblock
  if (bits.Overrun()) return false;

  // Written last, so a macroblock that fails midway keeps the flags and bit counts Begin gave it.
  mb.modes = modes | (modes & (kMpeg2MbForward | kMpeg2MbBackward) ? motionType << kMotionTypeShift : 0);
  mb.mode_bits = static_cast<int32_t>(afterModes - start);
  mb.quantiser_bits = static_cast<int32_t>(afterQuantiser - afterModes);
  mb.mv_bits = static_cast<int32_t>(afterMotion - afterQuantiser);
  mb.size_bits = static_cast<int32_t>(bits.Position() - start);
  // What remains is the coded block pattern, the blocks and a D-picture's end bit: of 100 bits,
  // 12, 5 and 20 for the other parts leave 63.
  mb.residual_bits = mb.size_bits - mb.mode_bits - mb.quantiser_bits - mb.mv_bits;
  ++macroblocks;
  return true;
}

[[gnu::always_inline]] inline bool Mpeg2SliceWalker::ReadMacroblockType(Mpeg2SliceBits& bits, int& modes,
                                                                       int& motionType) {
  const Mpeg2VlcEntry& e = macroblockType_.entries[bits.Peek(6)];
  if (!e.length) return false;
  bits.Skip(e.length);
  modes = e.value;
  // Stands when the stream sends no motion type: in MPEG-1, and in frame pictures with
  // frame_pred_frame_dct set.
  motionType = framePicture_ ? kFrameMotion : kFieldMotion;
  if (!params_.mpeg2) return true;
  if (modes & (kMpeg2MbForward | kMpeg2MbBackward)) {
    if (!framePicture_ || !params_.frame_pred_frame_dct) {
      motionType = static_cast<int>(bits.Read(2));
      if (motionType == 0) return false;
    }
  }
  if (framePicture_ && !params_.frame_pred_frame_dct && (modes & (kMpeg2MbIntra | kMpeg2MbPattern)))
    bits.Skip(1);  // dct_type
  return true;
}

[[gnu::always_inline]] inline bool Mpeg2SliceWalker::ReadMotion(Mpeg2SliceBits& bits, int modes, int motionType,
                                                               Mpeg2MbInfo& mb) {
  const bool intra = modes & kMpeg2MbIntra;
  const bool concealment = intra && params_.concealment_motion_vectors;
  if (intra && !concealment) {
    predictor_.Reset();
    return true;
  }
  if (!intra && !(modes & kMpeg2MbForward) && params_.picture_coding_type == 2) {
    predictor_.Reset();  // P without motion: a zero vector
    return true;
  }
  // Concealment vectors take the single-vector form of the picture.
  const int vectorMotionType = concealment ? (framePicture_ ? kFrameMotion : kFieldMotion) : motionType;
  const MotionSyntax syntax = MotionSyntaxOf(framePicture_, vectorMotionType);
  // Each direction's vectors in the record, full-pel ones (MPEG-1) in half pixels.
  auto read = [&](int s, int32_t* first, int32_t* second) {
    // The predictor keeps vectors in their coded unit and only the record is scaled, so a full-pel
    // 5 is recorded as 10. With a single vector the second pair stays as Begin left it.
    int32_t vectors[2][2];
    if (!predictor_.Read(bits, s, syntax, params_.f_code[s], framePicture_, vectors)) return false;
    const int scale = params_.full_pel[s] ? 2 : 1;
    first[0] = vectors[0][0] * scale;
    first[1] = vectors[0][1] * scale;
    if (syntax.vectorCount == 2) {
      second[0] = vectors[1][0] * scale;
      second[1] = vectors[1][1] * scale;
    }
    return true;
  };
  // Concealment vectors land in the forward fields although modes has no forward flag for them.
  if (((modes & kMpeg2MbForward) || concealment) && !read(0, mb.forward, mb.forward_bottom)) return false;
  if ((modes & kMpeg2MbBackward) && !read(1, mb.backward, mb.backward_bottom)) return false;
  if (concealment) bits.Skip(1);  // marker_bit
  return !bits.Overrun();
}

[[gnu::always_inline]] inline bool Mpeg2SliceWalker::ReadBlocks(Mpeg2SliceBits& bits, int modes, Mpeg2MbInfo& mb) {
  const int extraBlocks = blockCount_ - 6;
  uint32_t pattern;  // bit blockCount_ - 1 - i: block i coded
  if (modes & kMpeg2MbIntra) {
    pattern = (1u << blockCount_) - 1;
    mb.coded_block_pattern = static_cast<int32_t>(pattern >> extraBlocks | (pattern & ((1u << extraBlocks) - 1)) << 6);
  } else if (modes & kMpeg2MbPattern) {
    const Mpeg2VlcEntry& e = codedBlockPattern_.entries[bits.Peek(9)];
    if (!e.length) return false;
    bits.Skip(e.length);
    const uint32_t extra = extraBlocks ? bits.Read(extraBlocks) : 0;
    // In 4:2:2, value 60 with extra bits 01 gives pattern 60 << 2 | 1 = 241 for reading, but 60 |
    // 1 << 6 = 124 in the record.
    pattern = static_cast<uint32_t>(e.value) << extraBlocks | extra;
    // The 4:2:0 pattern in bits 0..5, the further chroma blocks above it.
    mb.coded_block_pattern = static_cast<int32_t>(e.value | extra << 6);
  } else {
    return true;
  }
  // Qualified because the member of the same name hides the free function.
  return ostrevin::ReadBlocks(bits, blockSyntax_, modes & kMpeg2MbIntra, pattern, blockCount_);
}

}  // namespace ostrevin

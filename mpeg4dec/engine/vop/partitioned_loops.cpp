// The macroblock loops of data-partitioned I- and P-VOPs. Each video packet
// carries its macroblocks three times over: the first partition (modes, and
// the intra DC values of an I-VOP or the vectors of a P-VOP) up to a marker,
// the second (cbpy, ac_pred_flag, and the quantiser changes and intra DC
// values of a P-VOP), then the texture of every macroblock.
#include <algorithm>

#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr int32_t kI = 0;
constexpr int kDcMarkerLength = 19;
constexpr uint32_t kDcMarker = 0x6B001;
constexpr int kMotionMarkerLength = 17;
constexpr uint32_t kMotionMarker = 0x1F001;
constexpr int kMcbpcIStuffing = 8;
constexpr int kMcbpcPStuffing = 20;
constexpr int kDquant[4] = {-1, -2, 1, 2};

}  // namespace

// mcbpc of a coded macroblock into the mode; stuffing code words are
// dropped. false (vopError set) when no code word decodes.
bool VopDecoder::ReadMcbpc(MacroblockMode& mode, bool intraVop) {
  int32_t error = 0;
  const VlcTable& table = intraVop ? tables_->mcbpcI : tables_->mcbpcP;
  const int stuffing = intraVop ? kMcbpcIStuffing : kMcbpcPStuffing;
  int value;
  do value = DecodeVlc(*reader_, table, error);
  while (!error && value == stuffing && !reader_->Overrun());
  if (error || value >= stuffing) {
    Fail();
    return false;
  }
  static constexpr int32_t kModes[5] = {kInter, kInterQ, kInter, kIntra, kIntraQ};
  const int type = intraVop ? 3 + value / 4 : value / 4;
  mode.codingMode = kModes[type];
  mode.fourMv = type == 2;
  mode.notCoded = false;
  mode.gmc = false;
  mode.cbpc = value & 3;
  mode.acPred = 0;
  return true;
}

// The intra DC differentials of a macroblock whose DC is not coded with the
// AC coefficients.
void VopDecoder::DecodeIntraPartitionDc(size_t index) {
  PartitionedMb& p = partitioned_[index];
  p.dc.fill(0);
  const MacroblockMode& mode = modes_[index];
  if (IntraDcWithAc(mode.quantiser, h_->vop.intra_dc_vlc_thr)) return;
  for (int b = 0; b < 6 && !vopError_; ++b) {
    // Transparent blocks of a shape VOP code no DC.
    if (b < 4 && mode.textureStatus[static_cast<size_t>(b)] == kShapeTransparent) continue;
    p.dc[static_cast<size_t>(b)] = static_cast<int16_t>(DecodeIntraDc(b < 4));
  }
}

// Runs the packets of the VOP: partition 1 for each macroblock until the
// marker is next, partition 2 and the texture for the packet's macroblocks,
// then the next packet's header.
template <typename Partition1, typename Partition2>
void VopDecoder::DecodePartitionedPackets(int markerLength, uint32_t marker, Partition1 partition1,
                                          Partition2 partition2) {
  const int total = mbWidth_ * mbHeight_;
  const int resyncLength =
      ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, h_->layer.binaryOnly);
  if (partitioned_.size() != static_cast<size_t>(total)) partitioned_.assign(static_cast<size_t>(total), PartitionedMb{});
  int mb = 0;
  while (!vopError_) {
    if (IsResyncMarkerNext(*reader_, resyncLength)) {
      if (!StartVideoPacket(mb, false, mb)) return;
      if (shapeVop_) bab_.StartPacket(mb);
    }
    const int first = mb;
    do {
      // A first partition that runs to the end of the VOP lost its marker.
      if (mb >= total) {
        Fail();
        return;
      }
      const size_t index = static_cast<size_t>(mb);
      StartMacroblock(index);
      const int64_t start = reader_->BitsLeft();
      partition1(index, mb % mbWidth_, mb / mbWidth_);
      partitioned_[index].headerBits = static_cast<int32_t>(start - reader_->BitsLeft());
      ++mb;
      if (vopError_ || reader_->Overrun()) {
        Fail();
        return;
      }
    } while (reader_->PeekBits(markerLength) != marker);
    reader_->SkipBits(markerLength);
    for (int i = first; i < mb && !vopError_; ++i) {
      const size_t index = static_cast<size_t>(i);
      const int64_t start = reader_->BitsLeft();
      partition2(index);
      partitioned_[index].headerBits += static_cast<int32_t>(start - reader_->BitsLeft());
    }
    if (vopError_ || reader_->Overrun()) {
      Fail();
      return;
    }
    DecodePartitionedTexture(first, mb);
    if (mb >= total) return;
    // Macroblocks are left: another packet must follow.
    if (!vopError_ && !IsResyncMarkerNext(*reader_, resyncLength)) Fail();
  }
}

void VopDecoder::DecodeIVopPartitioned() {
  DecodePartitionedPackets(
      kDcMarkerLength, kDcMarker,
      [this](size_t index, int col, int row) {
        MacroblockMode& mode = modes_[index];
        partitioned_[index].transparent = false;
        if (shapeVop_ && !DecodePartitionedBab(index, col, row)) return;
        if (!ReadMcbpc(mode, true)) return;
        if (mode.codingMode == kIntraQ) quant_ = std::clamp(quant_ + kDquant[reader_->ReadBits(2)], 1, maxQuant_);
        mode.quantiser = quant_;
        const int64_t dcStart = reader_->BitsLeft();
        DecodeIntraPartitionDc(index);
        partitioned_[index].dcBits = static_cast<int32_t>(dcStart - reader_->BitsLeft());
        partitioned_[index].skipped = false;
        partitioned_[index].vectorBits = 0;
      },
      [this](size_t index) {
        if (partitioned_[index].transparent) return;
        MacroblockMode& mode = modes_[index];
        mode.acPred = static_cast<int32_t>(reader_->ReadBit());
        ReadCbpy(mode, true);
      });
}

void VopDecoder::DecodePVopPartitioned() {
  DecodePartitionedPackets(
      kMotionMarkerLength, kMotionMarker,
      [this](size_t index, int col, int row) {
        MacroblockMode& mode = modes_[index];
        PartitionedMb& p = partitioned_[index];
        p.vectorBits = 0;
        p.skipped = p.transparent = false;
        if (shapeVop_ && !DecodePartitionedBab(index, col, row)) return;
        // not_coded, then mcbpc; a stuffing macroblock repeats both.
        for (;;) {
          if (reader_->ReadBit()) {
            p.skipped = mode.notCoded = true;
            mode.codingMode = kInter;
            mode.fourMv = false;
            mode.cbpc = mode.cbpy = mode.acPred = 0;
            // Warped now: the next macroblocks predict from its vector.
            mode.gmc = gmcVop_;
            if (mode.gmc) PredictGmcMacroblock(vectors_[index], col, row);
            return;
          }
          if (reader_->PeekBits(9) != 1) break;
          reader_->SkipBits(9);
          if (reader_->Overrun()) {
            Fail();
            return;
          }
        }
        if (!ReadMcbpc(mode, false) || mode.Intra()) return;
        // mcsel travels with the mode in the first partition.
        mode.gmc = gmcVop_ && !mode.fourMv && reader_->ReadBit();
        if (mode.gmc) {
          PredictGmcMacroblock(vectors_[index], col, row);
          return;
        }
        const int64_t vectorStart = reader_->BitsLeft();
        DecodeInterMvs(mode, vectors_[index], col, row);
        p.vectorBits = static_cast<int32_t>(vectorStart - reader_->BitsLeft());
      },
      [this](size_t index) {
        MacroblockMode& mode = modes_[index];
        PartitionedMb& p = partitioned_[index];
        p.dcBits = 0;
        if (p.transparent) return;
        if (p.skipped) {
          mode.quantiser = quant_;
          return;
        }
        const int64_t start = reader_->BitsLeft();
        const bool intra = mode.Intra();
        // ac_pred_flag comes before cbpy.
        if (intra) mode.acPred = static_cast<int32_t>(reader_->ReadBit());
        ReadCbpyAndDquant(mode, intra);
        if (intra && !vopError_) DecodeIntraPartitionDc(index);
        p.dcBits = static_cast<int32_t>(start - reader_->BitsLeft());
      });
}

// The texture of macroblocks [first, end) of a packet, reconstructed into
// the picture, and their records.
void VopDecoder::DecodePartitionedTexture(int first, int end) {
  for (int i = first; i < end && !vopError_; ++i) {
    const size_t index = static_cast<size_t>(i);
    const int col = i % mbWidth_, row = i / mbWidth_;
    MacroblockMode& mode = modes_[index];
    const PartitionedMb& p = partitioned_[index];
    const int64_t start = reader_->BitsLeft();
    if (p.transparent) {
      // Nothing coded; padding fills it.
    } else if (shapeVop_ && p.skipped) {
      // The reference's window may lie elsewhere: predict with the zero vector.
      residualY_.fill(0);
      residualU_.fill(0);
      residualV_.fill(0);
      PredictInterMb(mode, vectors_[index], col, row);
    } else if (p.skipped && mode.gmc) {
      // Warped in the first partition.
    } else if (p.skipped && overlapped_) {
      // Its zero vector still blends with its neighbours' vectors.
      residualY_.fill(0);
      residualU_.fill(0);
      residualV_.fill(0);
      PredictInterMb(mode, vectors_[index], col, row);
    } else if (p.skipped) {
      CopySkippedMb(col, row);
    } else if (mode.Intra()) {
      partitionDc_ = p.dc.data();
      DecodeIntraMbTexture(mode, col, row);
      partitionDc_ = nullptr;
    } else {
      DecodeInterMbTexture(mode);
      if (!vopError_ && mode.gmc) {
        AddResidualInPicture(col, row);
      } else if (!vopError_ && shapeVop_) {
        PredictShapeInterMb(mode, vectors_[index], col, row);
      } else if (!vopError_) {
        PredictInterMb(mode, vectors_[index], col, row);
      }
    }
    // Alpha follows each macroblock's texture.
    if (shapeVop_ && !p.transparent) DecodeAlphaOf(mode, vectors_[index], col, row);
    if (reader_->Overrun()) Fail();
    if (vopError_) return;
    const int64_t texture = start - reader_->BitsLeft();
    RecordMacroblock(index, p.skipped, p.headerBits + texture, p.dcBits + texture, p.vectorBits);
    if (shapeVop_) PadShapeMacroblocksUpTo(i + 1);
  }
}

}  // namespace mpeg4dec

// Macroblock headers, motion-vector differences, their prediction and wrap.
#include <algorithm>
#include <cstdlib>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr int kMcbpcIStuffing = 8;
constexpr int kMcbpcPStuffing = 20;
constexpr int kDquant[4] = {-1, -2, 1, 2};

// A code word of `table` from the window: its value, or kNoVlcCode with
// nothing taken.
int ReadVlc(BitWindow& r, const VlcTable& table) {
  const VlcEntry e = table.entries[r.Peek(table.bits)];
  r.Skip(e.length);
  return e.value;
}

}  // namespace

int32_t DecodeUvlc(CoreBitReader& reader) {
  if (reader.ReadBit()) return 0;
  int32_t a = 2;
  // A code runs at most 13 pairs for the largest vector; stop a run of
  // zeros in broken data there.
  for (int pairs = 0; pairs < 16; ++pairs) {
    const int32_t b = a + static_cast<int32_t>(reader.ReadBit());
    if (reader.ReadBit() == 0) return (b & 1) ? -(b >> 1) : b >> 1;
    a = b << 1;
  }
  return 0;
}

bool DecodeMvd(CoreBitReader& reader, const VlcTable& mvd, const VectorCoding& coding, MotionVector& diff) {
  if (coding.shortHeaderUmv == 2) {
    diff.x = DecodeUvlc(reader);
    if (reader.Overrun()) return false;
    diff.y = DecodeUvlc(reader);
    if (reader.Overrun()) return false;
    // The pair (1, 1) is followed by a bit that keeps it from imitating a start code.
    if (diff.x == 1 && diff.y == 1) reader.SkipBits(1);
    return true;
  }
  // Two codes of at most 13 bits, each with a residual of at most 6 (f_code
  // 7): one window of 64 bits holds both. The table and the coding are read
  // once, before the stores of the components.
  uint64_t window = reader.PeekBits64();
  int used = 0;
  const VlcEntry* const entries = mvd.entries.data();
  const int tableShift = 64 - mvd.bits;
  const int32_t scale = coding.scale, residualBits = coding.fcode - 1;
  // One component, unrolled: false when its code does not decode.
  const auto component = [&](int32_t& out) __attribute__((always_inline)) {
    const VlcEntry e = entries[window >> tableShift];
    if (e.value == kNoVlcCode) return false;
    window <<= e.length;
    used += e.length;
    const int32_t code = e.value - 32;
    if (code == 0 || scale == 1) {
      out = code;
      return true;
    }
    const int32_t residual = static_cast<int32_t>(window >> (64 - residualBits));
    window <<= residualBits;
    used += residualBits;
    const int32_t magnitude = (std::abs(code) - 1) * scale + residual + 1;
    out = code < 0 ? -magnitude : magnitude;
    return true;
  };
  const bool ok = component(diff.x) && component(diff.y);
  reader.SkipBits(used);
  return ok;
}

int32_t UvlcVectorLimit(int32_t size, bool vertical) {
  // 32, 64, 128 or 256 samples: horizontally up to 352, 704, 1408 samples
  // wide, vertically up to 288, 576, 1152 samples high.
  const int32_t step = vertical ? 288 : 352;
  int32_t samples = 32;
  for (int32_t top = step; size > top && samples < 256; top *= 2) samples *= 2;
  return 2 * samples;
}

void VopDecoder::ReadCbpyAndDquant(MacroblockMode& mode, bool intra) {
  BitWindow r(*reader_);
  ReadCbpyAndDquant(mode, intra, r);
  r.Commit(*reader_);
}

void VopDecoder::ReadCbpy(MacroblockMode& mode, bool intra) {
  BitWindow r(*reader_);
  ReadCbpy(mode, intra, r);
  r.Commit(*reader_);
}

// The window readers are inlined into the headers, which then keep the
// window in registers.
[[gnu::always_inline]] inline void VopDecoder::ReadCbpyAndDquant(MacroblockMode& mode, bool intra, BitWindow& r) {
  ReadCbpy(mode, intra, r);
  if (vopError_) return;
  mode.quantiser = quant_;
  if (mode.codingMode == kIntraQ || mode.codingMode == kInterQ) {
    quant_ = std::clamp(quant_ + kDquant[r.Read(2)], 1, maxQuant_);
    mode.quantiser = quant_;
  }
}

[[gnu::always_inline]] inline void VopDecoder::ReadCbpy(MacroblockMode& mode, bool intra, BitWindow& r) {
  // In shape VOPs only the blocks holding part of the object have a bit.
  const int blocks = shapeVop_ ? NonTransparentBlocks(mode.lumaStatus) : 4;
  const VlcTable* table = shapeVop_ ? CbpyTableFor(*tables_, blocks) : &tables_->cbpy4;
  const int all = (1 << blocks) - 1;
  const int cbpy = table ? ReadVlc(r, *table) : 0;
  if (!table || cbpy > all) {
    Fail();
    return;
  }
  // The table gives the intra meaning; inter blocks code the inverse, except
  // with the alternative inter VLC when the chroma blocks are both coded.
  const bool keep = intra || (shortHeader_ && alternativeInterVlc_ && mode.cbpc == 3);
  mode.cbpy = keep ? cbpy : all - cbpy;
  if (shapeVop_) mode.cbpy = SpreadCbpyOverBlocks(mode.cbpy, mode.lumaStatus);
}

// mcbpc after any stuffing: its value, or kNoVlcCode with the window at the
// code that does not decode.
[[gnu::always_inline]] inline int VopDecoder::ReadMcbpcSkippingStuffing(BitWindow& r, const VlcTable& table, int stuffing) {
  for (;;) {
    const int value = ReadVlc(r, table);
    if (value != stuffing) return value;
    // A long run of stuffing outgrows one window: a fresh one after each.
    r.Commit(*reader_);
    r = BitWindow(*reader_);
  }
}

// ac_pred_flag, or the short header's intra mode; false on a mode that does
// not decode.
[[gnu::always_inline]] inline bool VopDecoder::ReadIntraPrediction(MacroblockMode& mode, BitWindow& r) {
  if (!shortHeader_) {
    mode.acPred = static_cast<int32_t>(r.ReadBit());
  } else if (advancedIntra_) {
    mode.acPred = ReadVlc(r, tables_->intraMode);
    if (mode.acPred == kNoVlcCode) return false;
  }
  return true;
}

// The header up to the interlaced modes (at most 20 bits after any
// stuffing) is read from one window.
void VopDecoder::DecodeIntraMbHeader(MacroblockMode& mode) {
  BitWindow r(*reader_);
  const int value = ReadMcbpcSkippingStuffing(r, tables_->mcbpcI, kMcbpcIStuffing);
  if (value > 7) {
    r.Commit(*reader_);
    Fail();
    return;
  }
  mode.codingMode = value >= 4 ? kIntraQ : kIntra;
  mode.notCoded = mode.fourMv = mode.gmc = false;
  mode.cbpc = value & 3;
  mode.acPred = 0;
  if (!ReadIntraPrediction(mode, r)) {
    r.Commit(*reader_);
    Fail();
    return;
  }
  ReadCbpyAndDquant(mode, true, r);
  r.Commit(*reader_);
  ReadInterlacedModes(mode);
}

// As the intra header, from one window (a fresh one after each stuffing).
bool VopDecoder::DecodeInterMbHeader(MacroblockMode& mode) {
  mode.fourMv = false;
  mode.acPred = 0;
  BitWindow r(*reader_);
  int value;
  for (;;) {
    if (r.ReadBit()) {
      r.Commit(*reader_);
      mode.notCoded = true;
      mode.gmc = gmcVop_;
      mode.codingMode = kInter;
      mode.cbpc = mode.cbpy = 0;
      mode.quantiser = quant_;
      mode.dctType = mode.fieldPrediction = 0;
      return false;
    }
    value = ReadVlc(r, tables_->mcbpcP);
    if (value != kMcbpcPStuffing) break;
    // Stuffing in a predicted picture is a whole header, not_coded and
    // mcbpc: the macroblock's own header follows it. A long run of stuffing
    // outgrows one window: a fresh one after each.
    r.Commit(*reader_);
    r = BitWindow(*reader_);
  }
  mode.notCoded = false;
  if (value > 19) {
    r.Commit(*reader_);
    Fail();
    return true;
  }
  static constexpr int32_t kModes[5] = {kInter, kInterQ, kInter, kIntra, kIntraQ};
  mode.codingMode = kModes[value / 4];
  mode.fourMv = value / 4 == 2;
  mode.cbpc = value & 3;
  const bool intra = mode.Intra();
  mode.gmc = gmcVop_ && !intra && !mode.fourMv && r.ReadBit();
  if (intra && !ReadIntraPrediction(mode, r)) {
    r.Commit(*reader_);
    Fail();
    return true;
  }
  ReadCbpyAndDquant(mode, intra, r);
  r.Commit(*reader_);
  ReadInterlacedModes(mode);
  return true;
}

// Candidates of block k (0 the whole macroblock, taken as block 1): the
// macroblock offset (column, row) and the block of that macroblock.
namespace {
struct Candidate {
  int dcol, drow, block;  // block 1-4
};
constexpr Candidate kCandidates[4][3] = {
    {{-1, 0, 2}, {0, -1, 3}, {1, -1, 3}},
    {{0, 0, 1}, {0, -1, 4}, {1, -1, 3}},
    {{-1, 0, 4}, {0, 0, 1}, {0, 0, 2}},
    {{0, 0, 3}, {0, 0, 1}, {0, 0, 2}},
};
}  // namespace

MotionVector VopDecoder::PredictMv(int block, int col, int row, const MbVectorSet& current) const {
  // The macroblock's vector (the commonest) outside shape VOPs and short
  // headers: its three candidates read straight, without the registers the
  // candidates' rules take. Those outside the picture or the packet count
  // as zero, and a single one inside is the prediction.
  if (block == 0 && !shapeVop_ && !shortHeader_) {
    const int index = row * mbWidth_ + col, above = index - mbWidth_;
    const bool hasLeft = col > 0 && index - 1 >= packetFirstMb_;
    const bool hasAbove = row > 0 && above >= packetFirstMb_;
    const bool hasAboveRight = row > 0 && col + 1 < mbWidth_ && above + 1 >= packetFirstMb_;
    const MotionVector left = hasLeft ? vectors_[static_cast<size_t>(index - 1)][2] : MotionVector{};
    const MotionVector up = hasAbove ? vectors_[static_cast<size_t>(above)][3] : MotionVector{};
    const MotionVector upRight = hasAboveRight ? vectors_[static_cast<size_t>(above + 1)][3] : MotionVector{};
    if (hasLeft + hasAbove + hasAboveRight == 1) return hasLeft ? left : hasAbove ? up : upRight;
    return MedianMv(left, up, upRight);
  }
  return PredictMvFromCandidates(block, col, row, current);
}

MotionVector VopDecoder::PredictMvFromCandidates(int block, int col, int row, const MbVectorSet& current) const {
  const int k = block == 0 ? 0 : block - 1;
  MotionVector v[3];
  bool valid[3];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    const Candidate& c = kCandidates[k][i];
    valid[i] = false;
    v[i] = {};
    if (c.dcol == 0 && c.drow == 0) {
      valid[i] = true;
      v[i] = current[static_cast<size_t>(c.block)];
    } else {
      const int ncol = col + c.dcol, nrow = row + c.drow;
      if (ncol >= 0 && ncol < mbWidth_ && nrow >= 0) {
        const int index = nrow * mbWidth_ + ncol;
        if (index >= packetFirstMb_ && (!shapeVop_ || MvCandidateValid(index, c.block, block != 0))) {
          valid[i] = true;
          v[i] = vectors_[static_cast<size_t>(index)][static_cast<size_t>(c.block)];
        }
      }
    }
    // A transparent block of the current macroblock holds no vector yet.
    if (shapeVop_ && c.dcol == 0 && c.drow == 0 && current[static_cast<size_t>(c.block)] == kNoVectorMarker) {
      valid[i] = false;
      v[i] = {};
    }
    count += valid[i];
  }
  if (shortHeader_) {
    // H.263 counts a candidate outside the picture, GOB or slice as zero;
    // above and above-right outside it both take the left candidate's
    // place, which makes that the prediction.
    if (kCandidates[k][1].drow < 0 && !valid[1]) return v[0];
    return MedianMv(v[0], v[1], v[2]);
  }
  if (count == 1) {
    for (int i = 0; i < 3; ++i)
      if (valid[i]) return v[i];
  }
  return MedianMv(v[0], v[1], v[2]);
}

void VopDecoder::DecodeInterMvs(const MacroblockMode& mode, MbVectorSet& vectors, int col, int row) {
  if (mode.fieldPrediction) {
    DecodeFieldMvs(mode, vectors, col, row);
    return;
  }
  const int blocks = mode.fourMv ? 4 : 1;
  for (int b = 0; b < blocks; ++b) {
    const int block = mode.fourMv ? b + 1 : 0;
    // A transparent block of a shape VOP codes no vector.
    if (shapeVop_ && mode.fourMv && mode.lumaStatus[static_cast<size_t>(b)] == kShapeTransparent) {
      vectors[static_cast<size_t>(block)] = kNoVectorMarker;
      continue;
    }
    const MotionVector p = PredictMv(block, col, row, vectors);
    MotionVector d;
    if (!DecodeMvd(*reader_, tables_->mvd, forward_, d)) {
      Fail();
      return;
    }
    const MotionVector mv{WrapMv(p.x + d.x, p.x, forward_), WrapMv(p.y + d.y, p.y, forward_)};
    if (forward_.OutsideLimits(mv)) {
      Fail();
      return;
    }
    if (mode.fourMv) {
      vectors[static_cast<size_t>(block)] = mv;
    } else {
      // Assigned whole: a few wide stores, where fill loops.
      vectors = MbVectorSet{mv, mv, mv, mv, mv, mv, mv, mv, mv};
    }
  }
  if (mode.fourMv && shapeVop_) {
    // The macroblock's own entry takes its first block that holds a vector;
    // transparent blocks take a neighbouring block's, so they predict and
    // serve direct mode like the others.
    int first = 1;
    while (first < 4 && vectors[static_cast<size_t>(first)] == kNoVectorMarker) ++first;
    vectors[0] = vectors[static_cast<size_t>(first)];
    FillTransparentBlockMvs(mode.lumaStatus, vectors);
  } else if (mode.fourMv) {
    vectors[0] = vectors[1];
  }
}

}  // namespace mpeg4dec

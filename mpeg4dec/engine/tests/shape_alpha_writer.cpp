// The grey-scale alpha side of the test-only shape texture writer: alpha
// headers (CODA, ac prediction, cbpa) and alpha blocks after each
// macroblock's texture, and the alpha planes a decoder must make of them.
#include <algorithm>
#include <cstdlib>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/shape_texture_writer.h"

namespace mpeg4dec_test {

using test_support::BitWriter;
using namespace mpeg4dec;

namespace {

// The DC used where a neighbour can't predict: 8 times the mid-grey 128, on the same scale as the
// stored level times scaler.
constexpr int kMissingDc = 1024;

// Moves a block off a rounding tie: its last level from position 1 on
// dropped, or with none left, its DC level one step toward zero (a DC-only
// block ties only on every fourth DC level).
void MoveOffTie(BlockLevels& levels) {
  for (int i = 63; i >= 1; --i)
    if (levels[static_cast<size_t>(i)] != 0) {
      // One level goes per call, so the callers' loops test the samples again after each small
      // change.
      levels[static_cast<size_t>(i)] = 0;
      return;
    }
  levels[0] += levels[0] > 0 ? -1 : 1;
}

}  // namespace

int ShapeTextureModel::AlphaQuantiser() const { return std::max(kQuant * kVopAlphaQuant / kQuant, 1); }

const ShapeTextureModel::Mb::AlphaRecord* ShapeTextureModel::AlphaNeighbour(int col, int row, int block, int dcol,
                                                                            int drow) const {
  // Works on a grid of 8x8 blocks, so a step may stay inside the macroblock or leave it: column 2,
  // row 1, block 0 moved one left gives bx 3, by 2, which is block 1 of column 1, row 1.
  const int bx = 2 * col + (block & 1) + dcol, by = 2 * row + (block >> 1) + drow;
  if (bx < 0 || by < 0) return nullptr;
  const int ncol = bx >> 1, nrow = by >> 1, nblock = (bx & 1) + 2 * (by & 1);
  const Mb& n = mbs_[static_cast<size_t>(nrow * cols_ + ncol)];
  // Prediction doesn't cross packets or use inter macroblocks, which store no alpha record. Blocks
  // of the current macroblock are looked up here as well, so its entry in mbs_ needs its flags set
  // before its alpha is written.
  if (!n.intra || n.status == 0 || n.packet != packet_ || n.blockStatus[nblock] == 0) return nullptr;
  return &n.alpha[static_cast<size_t>(nblock)];
}

// cbpa: the flags of the non-transparent blocks, first block highest, sent
// inverted with the cbpy code of that many blocks.
void ShapeTextureModel::WriteCbpa(BitWriter& out, const Mb& mb, const std::array<bool, 4>& coded) const {
  // With blocks 0, 1 and 3 present and coded 1, 0, 1, flags is 5 and n is 3, so entry 7 - 5 = 2 is
  // written.
  int n = 0, flags = 0;
  for (int b = 0; b < 4; ++b) {
    if (mb.blockStatus[b] == 0) continue;
    flags = (flags << 1) | (coded[static_cast<size_t>(b)] ? 1 : 0);
    ++n;
  }
  WriteCode(out, CbpyCodes(n), ((1 << n) - 1) - flags);
}

void ShapeTextureModel::WriteAlphaIntra(BitWriter& out, int col, int row, const AlphaMbPlan& plan, Mb& mb) {
  const int q = AlphaQuantiser(), scaler = PlainLumaDcScaler(q);
  std::vector<uint8_t>& a = current_.a;
  auto sample = [&](int b, int r, int c) -> uint8_t& {
    return a[static_cast<size_t>((16 * row + 8 * (b >> 1) + r) * current_.width + 16 * col + 8 * (b & 1) + c)];
  };
  if (plan.coding == AlphaCoding::Opaque) {
    out.Bit(true);
    for (int b = 0; b < 4; ++b) {
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) sample(b, r, c) = 255;
      // Later blocks may predict from an opaque one, so it records the DC of a flat 255 block, 8 *
      // 255 = 2040, as a multiple of the scaler, with no AC levels.
      mb.alpha[static_cast<size_t>(b)] = Mb::AlphaRecord{PlainRoundedDivide(2040, scaler) * scaler, {}, {}};
    }
    return;
  }
  out.Bit(false).Bit(plan.acPred);
  // The pattern comes before the blocks in the stream but is known only after all of them, so they
  // are collected apart and appended.
  BitWriter blocks;
  std::array<bool, 4> coded{};
  for (int b = 0; b < 4; ++b) {
    if (mb.blockStatus[b] == 0) continue;
    const Mb::AlphaRecord* left = AlphaNeighbour(col, row, b, -1, 0);
    const Mb::AlphaRecord* aboveLeft = AlphaNeighbour(col, row, b, -1, -1);
    const Mb::AlphaRecord* above = AlphaNeighbour(col, row, b, 0, -1);
    const int da = left ? left->dc : kMissingDc, db = aboveLeft ? aboveLeft->dc : kMissingDc,
              dc = above ? above->dc : kMissingDc;
    // The smaller gradient decides: left 1024, above-left 1024 and above 800 give 0 < 224, so the
    // block above predicts. A tie goes to the left block.
    const bool fromAbove = std::abs(da - db) < std::abs(db - dc);
    const Mb::AlphaRecord* predictor = fromAbove ? above : left;
    const uint8_t* scan = !plan.acPred ? ScanZigzag : fromAbove ? ScanAlternateHorizontal : ScanAlternateVertical;
    BlockLevels levels = plan.levels[static_cast<size_t>(b)];
    std::array<double, 64> samples = PlainBlockSamples(levels, q, scaler);
    // A sample halfway between two integers could round differently in another IDCT, so the levels
    // are changed until none is left; all that follows uses the changed levels.
    while (!ClearOfTies(samples)) {
      MoveOffTie(levels);
      samples = PlainBlockSamples(levels, q, scaler);
    }
    // What is sent: the levels less their prediction.
    BlockLevels sent = levels;
    // With scaler 8 and no predictor, 1024 becomes 128, so a DC level of 130 is sent as 2.
    sent[0] -= PlainRoundedDivide(predictor ? predictor->dc : kMissingDc, scaler);
    if (plan.acPred && predictor)
      for (int i = 1; i < 8; ++i) {
        // Neighbour levels are subtracted without rescaling, because AlphaQuantiser() is the same
        // for each macroblock.
        if (fromAbove) sent[static_cast<size_t>(i)] -= predictor->row[static_cast<size_t>(i - 1)];
        else sent[static_cast<size_t>(8 * i)] -= predictor->column[static_cast<size_t>(i - 1)];
      }
    // Judged on what is sent, not on the levels: prediction can cancel every AC level or create
    // new ones. The DC is left out, as it is written either way.
    coded[static_cast<size_t>(b)] = HasLevels(sent, 1);
    WriteDcDifference(blocks, true, sent[0]);
    if (coded[static_cast<size_t>(b)]) WriteBlockEvents(blocks, sent, 1, scan, true, reversible_);
    Mb::AlphaRecord& record = mb.alpha[static_cast<size_t>(b)];
    // Stores the full levels, not the differences, since the decoder predicts from reconstructed
    // values.
    record.dc = levels[0] * scaler;
    for (int i = 1; i < 8; ++i) {
      record.row[static_cast<size_t>(i - 1)] = levels[static_cast<size_t>(i)];
      record.column[static_cast<size_t>(i - 1)] = levels[static_cast<size_t>(8 * i)];
    }
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        sample(b, r, c) = static_cast<uint8_t>(std::clamp(RoundSample(samples[static_cast<size_t>(8 * r + c)]), 0, 255));
  }
  WriteCbpa(out, mb, coded);
  AppendBits(out, blocks);
}

// `into` holds the macroblock's alpha prediction already.
void ShapeTextureModel::WriteAlphaInter(BitWriter& out, int col, int row, const AlphaMbPlan& plan, const Mb& mb,
                                        TexturePlanes& into) {
  auto sample = [&](int b, int r, int c) -> uint8_t& {
    return into.a[static_cast<size_t>((16 * row + 8 * (b >> 1) + r) * into.width + 16 * col + 8 * (b & 1) + c)];
  };
  // One bit is enough here: the prediction already in `into` is the result.
  if (plan.coding == AlphaCoding::NotCoded) {
    out.Bit(true);
    return;
  }
  if (plan.coding == AlphaCoding::Opaque) {
    out.Bit(false).Bit(true);
    for (int b = 0; b < 4; ++b)
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) sample(b, r, c) = 255;
    return;
  }
  out.Bit(false).Bit(false);
  BitWriter blocks;
  std::array<bool, 4> coded{};
  for (int b = 0; b < 4; ++b) {
    if (mb.blockStatus[b] == 0) continue;
    BlockLevels levels = plan.levels[static_cast<size_t>(b)];
    std::array<double, 64> residual = PlainBlockSamples(levels, AlphaQuantiser());
    while (!ClearOfTies(residual)) {
      MoveOffTie(levels);
      residual = PlainBlockSamples(levels, AlphaQuantiser());
    }
    // Counts from position 0, because an inter block has no separate DC. An uncoded block keeps
    // its prediction unchanged.
    coded[static_cast<size_t>(b)] = HasLevels(levels, 0);
    if (!coded[static_cast<size_t>(b)]) continue;
    WriteBlockEvents(blocks, levels, 0, ScanZigzag, false, reversible_);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        uint8_t& s = sample(b, r, c);
        // The residual is rounded before it is added, and the sum is clamped: 250 plus 10 gives
        // 255.
        s = static_cast<uint8_t>(std::clamp(s + RoundSample(residual[static_cast<size_t>(8 * r + c)]), 0, 255));
      }
  }
  WriteCbpa(out, mb, coded);
  AppendBits(out, blocks);
}

}  // namespace mpeg4dec_test

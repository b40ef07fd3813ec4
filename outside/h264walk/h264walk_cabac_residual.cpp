// residual_block_cabac(): coded_block_flag, the significance map and the
// levels of one block, counted rather than kept.

#include <algorithm>

#include "outside/h264walk/h264walk_cabac.h"
#include "outside/h264walk/h264walk_residual.h"

namespace h264walk {
namespace {

// Where each ctxBlockCat's contexts start: ctxIdxOffset plus
// ctxBlockCatOffset of every element of a residual block.
struct CatContexts {
  int codedBlockFlag;
  int significant[2];  // frame coded, field coded
  int last[2];
  int absLevel;
};

constexpr CatContexts kCatContexts[14] = {
    {85 + 0, {105 + 0, 277 + 0}, {166 + 0, 338 + 0}, 227 + 0},     // Intra16x16DCLevel
    {85 + 4, {105 + 15, 277 + 15}, {166 + 15, 338 + 15}, 227 + 10},  // Intra16x16ACLevel
    {85 + 8, {105 + 29, 277 + 29}, {166 + 29, 338 + 29}, 227 + 20},  // LumaLevel4x4
    {85 + 12, {105 + 44, 277 + 44}, {166 + 44, 338 + 44}, 227 + 30}, // ChromaDCLevel
    {85 + 16, {105 + 47, 277 + 47}, {166 + 47, 338 + 47}, 227 + 39}, // ChromaACLevel
    {1012 + 0, {402, 436}, {417, 451}, 426},                          // LumaLevel8x8
    {460 + 0, {484 + 0, 776 + 0}, {572 + 0, 864 + 0}, 952 + 0},       // Cb
    {460 + 4, {484 + 15, 776 + 15}, {572 + 15, 864 + 15}, 952 + 10},
    {460 + 8, {484 + 29, 776 + 29}, {572 + 29, 864 + 29}, 952 + 20},
    {1012 + 4, {660, 675}, {690, 699}, 708},
    {472 + 0, {528 + 0, 820 + 0}, {616 + 0, 908 + 0}, 982 + 0},       // Cr
    {472 + 4, {528 + 15, 820 + 15}, {616 + 15, 908 + 15}, 982 + 10},
    {472 + 8, {528 + 29, 820 + 29}, {616 + 29, 908 + 29}, 982 + 20},
    {1012 + 8, {718, 733}, {748, 757}, 766},
};

constexpr uint8_t kChromaDc420[4] = {0, 1, 2, 2};
constexpr uint8_t kChromaDc422[8] = {0, 0, 1, 1, 2, 2, 2, 2};

bool IsDc(BlockCat cat) { return cat == BlockCat::kLumaDc || cat == BlockCat::kCbDc || cat == BlockCat::kCrDc; }
bool Is8x8(BlockCat cat) { return cat == BlockCat::kLuma8x8 || cat == BlockCat::kCb8x8 || cat == BlockCat::kCr8x8; }
}  // namespace

// coded_block_flag's ctxIdxInc: the flags of the blocks left of and above
// this one (the same kind of block in the neighbouring macroblock), with
// missing neighbours counting as coded for intra and uncoded for inter
// macroblocks, I_PCM ones as coded, and blocks their macroblock did not
// code as uncoded. MbState::coded_blocks says all of that for 4x4 and DC
// blocks: a skipped macroblock has no bit set, an I_PCM one all, and a
// block's bit is set only when its macroblock read it (or, with the 8x8
// transform, inferred it) coded.
[[gnu::always_inline]] inline int CabacReader::CodedBlockFlagInc(const MbContext& c, const ResidualBlock& r) const {
  if (Is8x8(r.cat)) return CodedBlockFlagInc8x8(c, r);
  const int missing = c.cur->intra ? 1 : 0;
  auto flag = [missing](const MbState* n, int bit) {
    return n ? static_cast<int>((n->coded_blocks >> bit) & 1) : missing;
  };
  if (IsDc(r.cat) || r.cat == BlockCat::kChromaDc) {
    const int bit = kCodedBlockDcBit + r.comp;
    return flag(c.nb->A(), bit) + 2 * flag(c.nb->B(), bit);
  }
  // Most neighbouring blocks lie inside the macroblock, read already.
  const bool chroma = r.cat == BlockCat::kChromaAc;
  const Neighbours::Block a = chroma ? c.nb->Chroma4x4A(r.blk) : c.nb->Luma4x4A(r.blk);
  const Neighbours::Block b = chroma ? c.nb->Chroma4x4B(r.blk) : c.nb->Luma4x4B(r.blk);
  const int base = 16 * r.comp;
  return flag(a.mb, base + a.blk) + 2 * flag(b.mb, base + b.blk);
}

// The same for an 8x8 block (4:4:4 only): a neighbouring 8x8 block counts
// only when its macroblock used the 8x8 transform.
int CabacReader::CodedBlockFlagInc8x8(const MbContext& c, const ResidualBlock& r) const {
  const int blk = r.blk * 4;
  const uint64_t own = c.cur->coded_blocks >> (16 * r.comp);
  auto flag = [&](bool left) {
    const int inside = left ? Neighbours::LeftInside(blk) : Neighbours::AboveInside(blk);
    if (inside >= 0) return static_cast<int>((own >> inside) & 1);
    const Neighbours::Block nb = left ? c.nb->Luma4x4A(blk) : c.nb->Luma4x4B(blk);
    const MbState* n = nb.mb;
    if (!n) return c.cur->intra ? 1 : 0;
    if (n->Pcm()) return 1;
    if (n->Skipped() || !((n->cbp >> (nb.blk >> 2)) & 1) || !n->transform8x8) return 0;
    return static_cast<int>((n->coded_blocks >> (16 * r.comp + nb.blk)) & 1);
  };
  return flag(true) + 2 * flag(false);
}

// The significance map: how many coefficients of the block are
// significant (the last one whenever no earlier one was marked last).
// Here and in the levels a bin that always follows a Decision leaves its
// refill to the bin after it.
template <CabacReader::Scan kScan>
__attribute__((always_inline)) inline int CabacReader::SignificanceMap(CabacEngine& engine, CabacState* significant,
                                                                       CabacState* last, const uint8_t* sigInc,
                                                                       int start, int end) {
  int count = 0;
  for (int i = start; i < end; ++i) {
    // ctxIdxInc of each scanning position: 8x8 blocks by table, chroma DC
    // by Min(i / NumC8x8, 2), the others the position itself.
    const int sig = kScan == kScanPositions ? i : sigInc[i];
    const int lastInc = kScan == kScanPositions ? i : kScan == kScan8x8 ? kCabacLast8x8Inc[i] : sigInc[i];
    if (!engine.Decision(significant[sig])) continue;
    ++count;
    if (engine.DecisionNoRefill(last[lastInc])) return count;
  }
  return count + 1;
}

// coeff_abs_level_minus1 and coeff_sign_flag of each significant
// coefficient. Until a level above 1 the first bin's context counts the
// levels of 1 (up to 4); from then on it is context 0, and the unary bins'
// context counts the levels above 1 (capped at kGt1Cap). Each phase keeps
// its context pointer rather than working it out per coefficient.
template <int kGt1Cap>
__attribute__((always_inline)) inline int CabacReader::Levels(CabacEngine& engine, CabacState* levels, int count) {
  int k = 0;
  CabacState* first = levels + 1;
  for (;;) {
    if (engine.Decision(*first)) break;
    engine.BypassNoRefill();  // coeff_sign_flag
    if (++k == count) return count;
    if (first != levels + 4) ++first;
  }
  CabacState* unary = levels + 5;
  for (;;) {
    // The unary bins share one context: kept in a register meanwhile.
    CabacState state = *unary;
    int unaryLeft = 13;  // the prefix's bins after the first, counted down
    while (unaryLeft != 0 && engine.Decision(state)) --unaryLeft;
    *unary = state;
    if (unaryLeft == 0) {  // UEG0 suffix, rare: through the reader's engine
      engine_ = engine;
      ExpGolombBypass(0);
      engine = engine_;
    }
    engine.BypassNoRefill();
    if (++k == count) return count;
    if (unary != levels + 5 + kGt1Cap) ++unary;
    while (!engine.Decision(levels[0])) {
      engine.BypassNoRefill();
      if (++k == count) return count;
    }
  }
}

[[gnu::always_inline]] inline int CabacReader::ReadBlock(CabacEngine& engine, const MbContext& c,
                                                       const ResidualBlock& r) {
  const CatContexts& ctx = kCatContexts[static_cast<int>(r.cat)];
  if (r.max_coeff != 64 || c.chroma_array_type == 3) {
    if (!engine.Decision(states_[ctx.codedBlockFlag + CodedBlockFlagInc(c, r)])) return 0;
  }

  // Field macroblocks and field pictures scan their blocks the field way.
  const int field = c.cur->field ? 1 : 0;
  CabacState* significant = states_ + ctx.significant[field];
  CabacState* last = states_ + ctx.last[field];
  CabacState* levels = states_ + ctx.absLevel;
  int count;
  if (Is8x8(r.cat)) {
    count = SignificanceMap<kScan8x8>(engine, significant, last, kCabacSignificant8x8Inc[field], r.start, r.end);
    count = Levels<4>(engine, levels, count);
  } else if (r.cat == BlockCat::kChromaDc) {
    const uint8_t* inc = c.chroma_array_type == 2 ? kChromaDc422 : kChromaDc420;
    count = SignificanceMap<kScanChromaDc>(engine, significant, last, inc, r.start, r.end);
    count = Levels<3>(engine, levels, count);
  } else {
    count = SignificanceMap<kScanPositions>(engine, significant, last, nullptr, r.start, r.end);
    count = Levels<4>(engine, levels, count);
  }
  return count;
}

int CabacReader::Residual(const MbContext& c, const ResidualBlock& r) {
  const int cat = static_cast<int>(r.cat);
  if (cat < 0 || cat > 13 || r.start < 0 || r.end >= r.max_coeff || r.start > r.end || r.max_coeff > 64) {
    bits_.SetFailed();
    return 0;
  }
  // A local copy of the engine, so that its registers stay in machine
  // registers through the block's bins rather than in this object.
  CabacEngine engine = engine_;
  const int count = ReadBlock(engine, c, r);
  engine_ = engine;
  return count;
}

// The blocks of one macroblock as residual()'s flow asks for them, all
// through one local copy of the engine (its blocks are the flow's
// constants, so each kind of block is read by code of its own).
class CabacReader::MacroblockBlocks {
 public:
  static constexpr bool kCabac = true;
  MacroblockBlocks(CabacReader& reader) : reader_(reader), engine(reader.engine_) {}
  [[gnu::always_inline]] int Residual(const MbContext& c, const ResidualBlock& r) {
    return reader_.ReadBlock(engine, c, r);
  }

 private:
  CabacReader& reader_;

 public:
  CabacEngine engine;
};

void CabacReader::ReadMacroblockResidual(int chromaArrayType, MbContext& c) {
  MacroblockBlocks blocks(*this);
  detail::ReadResidualBlocks(blocks, chromaArrayType, c);
  engine_ = blocks.engine;
}

}  // namespace h264walk

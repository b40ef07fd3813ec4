#pragma once
// The picture decoder of the engine: the macroblock loops of I- and
// P-pictures of rectangular layers (MPEG-4 VOPs and short-header pictures
// with their GOBs), the macroblock headers and vectors, intra prediction
// and texture, and motion compensation through the reconstruction kernels.
// Decodes into the target store, predicting from the previous reference of
// the core's stores, and fills the picture's MacroblockInfo records.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/motion/shape_vectors.h"
#include "mpeg4dec/engine/picture_hooks.h"
#include "mpeg4dec/engine/records/macroblock_records.h"
#include "mpeg4dec/engine/shape/bab_decoder.h"
#include "mpeg4dec/engine/shape/shape_padding.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/store/large_table_allocator.h"
#include "mpeg4dec/engine/texture/alpha_header.h"
#include "mpeg4dec/engine/vop/unchanged_macroblocks.h"
#include "mpeg4dec/engine/dsp/dequant.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

// What the first row and column of an intra block leave for the blocks to
// its right and below: the dequantised DC and the quantised levels of the
// first row (1-7) and first column (8, 16, ... 56) after prediction.
struct IntraPredictor {
  int32_t dc = 0;
  std::array<int16_t, 7> row{}, column{};
};

struct MacroblockMode {
  int32_t codingMode = kInter;  // MbCodingMode
  bool notCoded = false, fourMv = false;
  // mcsel: predicted by global motion compensation (S-VOPs of GMC layers).
  bool gmc = false;
  int32_t quantiser = 1;
  int32_t packetNumber = 0;
  uint32_t picture = 0;  // the picture that decoded the macroblock last
  int32_t acPred = 0;         // ac_pred_flag, or INTRA_MODE with advanced intra coding
  int32_t cbpc = 0, cbpy = 0;
  // Interlaced layers: field DCT, and field prediction with the field each
  // prediction reads (0 top, 1 bottom).
  int32_t dctType = 0, fieldPrediction = 0;
  int32_t forwardTopFieldRef = 0, forwardBottomFieldRef = 0;
  int32_t backwardTopFieldRef = 0, backwardBottomFieldRef = 0;
  // Luma 0-3, chroma 4-5 and, in grey-scale layers, alpha 6-9.
  std::array<IntraPredictor, 10> predictors{};
  // Grey-scale layers: the alpha header (CODA, ac prediction, which alpha
  // blocks carry coefficients) and the alpha quantiser.
  AlphaMbHeader alpha{};
  // VOPs with shape: the transparency of the macroblock and of its luma
  // blocks (rectangular VOPs leave them opaque and never read them).
  int8_t shapeStatus = kShapeOpaque;
  LumaBlockStatus lumaStatus{kShapeOpaque, kShapeOpaque, kShapeOpaque, kShapeOpaque};
  // Interlaced VOPs with shape: the statuses of the field blocks (top field
  // left and right, bottom field left and right), and those of the blocks
  // the texture is coded in (the frame or the field blocks by dct_type).
  LumaBlockStatus fieldBlockStatus{kShapeOpaque, kShapeOpaque, kShapeOpaque, kShapeOpaque};
  LumaBlockStatus textureStatus{kShapeOpaque, kShapeOpaque, kShapeOpaque, kShapeOpaque};

  bool Intra() const { return codingMode == kIntra || codingMode == kIntraQ; }
  uint8_t Cbp() const { return static_cast<uint8_t>((cbpy << 2) | cbpc); }
  bool BlockCoded(int block) const {
    if (block >= 6) return ((alpha.cbpa >> (9 - block)) & 1) != 0;
    return block < 4 ? ((cbpy >> (3 - block)) & 1) != 0 : ((cbpc >> (5 - block)) & 1) != 0;
  }
};

// The motion-vector decoding parameters of one direction.
struct VectorCoding {
  int32_t fcode = 1, scale = 1, range = 32;
  int32_t shortHeaderUmv = 0;  // 0 none, 1 plain unrestricted vectors, 2 with PLUSPTYPE (UVLC)
  // UVLC vectors are the prediction plus the difference, never wrapped. With
  // UUI "1" each component must stay within -limit .. limit - 1 (half
  // samples; the limits follow the picture's width and height); 0: unlimited.
  int32_t limitX = 0, limitY = 0;
  bool OutsideLimits(const MotionVector& v) const {
    return limitX != 0 && (v.x < -limitX || v.x >= limitX || v.y < -limitY || v.y >= limitY);
  }
};
// The limit of one UVLC vector component of a picture `size` samples wide
// (horizontal) or high (vertical) under UUI "1", in half samples.
int32_t UvlcVectorLimit(int32_t size, bool vertical);

// The differential (motion_code and residual, or UVLC) of both components
// of a vector; false when a code is undecodable, with the components before
// it consumed.
bool DecodeMvd(CoreBitReader& reader, const VlcTable& mvd, const VectorCoding& coding, MotionVector& diff);
// The H.263 UVLC of one component.
int32_t DecodeUvlc(CoreBitReader& reader);
// Brings one vector component (prediction + difference) into range.
// Inline, as the median: every coded vector takes both.
inline int32_t WrapMv(int32_t v, int32_t prediction, const VectorCoding& coding) {
  if (coding.shortHeaderUmv == 2) return v;
  if (coding.shortHeaderUmv == 1) {
    const int32_t p = prediction;
    if (p < -31 || p > 32) {
      if (p < -31 && v < -63) v += 64;
      if (p > 32 && v >= 64) v -= 64;
    } else {
      if (v < p - 32) v += 32;
      if (v > p + 31) v -= 32;
    }
    return v;
  }
  if (v < -coding.range) v += 2 * coding.range;
  else if (v >= coding.range) v -= 2 * coding.range;
  return v;
}
// Component-wise median of three.
inline MotionVector MedianMv(const MotionVector& a, const MotionVector& b, const MotionVector& c) {
  auto median = [](int32_t x, int32_t y, int32_t z) { return std::max(std::min(x, y), std::min(std::max(x, y), z)); };
  return {median(a.x, b.x, c.x), median(a.y, b.y, c.y)};
}
// Chroma vector component of a 1MV luma component (T4) and of the sum of
// four block vectors (T16). Inline: every predicted macroblock or field
// asks for two.
// For T4 the magnitude's rule (|v| / 4) * 2 + (|v| % 4 != 0), with v's
// sign, is the half of v when v is even and the odd one of its two
// neighbouring halves when v is odd: (v >> 1) | (v & 1) for either sign.
inline int32_t ChromaFromLuma(int32_t v) { return (v >> 1) | (v & 1); }
inline int32_t ChromaFromSumOfFour(int32_t s) {
  static constexpr int32_t kT16[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  const int32_t a = s < 0 ? -s : s;
  const int32_t c = (a / 16) * 2 + kT16[a % 16];
  return s < 0 ? -c : c;
}
// Whether an intra macroblock of quantiser q codes its DC among the AC
// coefficients instead of with the DC size VLC.
bool IntraDcWithAc(int32_t q, int32_t intraDcVlcThr);
// The DC scaler of quantiser q for luma or chroma blocks.
int32_t DcScaler(int32_t q, bool luma);
// The vector a field-predicted macroblock leaves for its neighbours'
// prediction, from its two field vectors (vertical at frame scale).
MotionVector FieldAverageMv(const MotionVector& top, const MotionVector& bottom);
// Where predictions from a reference of a shape VOP may read: its window
// and the margin its edges are repeated into.
ReferenceBounds ShapeReferenceBounds(const FrameStore& ref);
// Field selectors name field 0 or 1; anything else is damage.
inline bool FieldSelectorsValid(int32_t top, int32_t bottom) { return ((top | bottom) & ~1) == 0; }

// The temporal distances of field direct mode: the frame distances TRB and
// TRD (in frames) doubled to field periods and adjusted per field by the
// field order and the co-located macroblock's field selectors.
struct FieldDirectDistances {
  int64_t trbTop, trdTop, trbBottom, trdBottom;
  bool Positive() const { return trbTop > 0 && trdTop > 0 && trbBottom > 0 && trdBottom > 0; }
};
FieldDirectDistances FieldDirectAdjust(bool topFieldFirst, int32_t colocatedTopRef, int32_t colocatedBottomRef,
                                       int64_t trb, int64_t trd);
// Whole frames from `from` to `to` (times in ticks, `framePeriod` ticks a
// frame): each time is rounded to its nearest frame first, so times that
// are not whole multiples of the period still count whole frames.
int64_t FramesBetween(int64_t from, int64_t to, int64_t framePeriod);
// The chroma vector component of one macroblock vector or of the sum of four
// block vectors; quarter-sample luma vectors are halved toward zero first,
// so P- and B-VOPs share one rule.
inline int32_t ChromaComponent(int32_t v, bool quarterSample) {
  return ChromaFromLuma(quarterSample ? v / 2 : v);
}
inline int32_t ChromaComponentOfFour(const MbVectorSet& vectors, bool y, bool quarterSample) {
  // Written out: a loop here costs more than the four additions.
  const int32_t a = y ? vectors[1].y : vectors[1].x, b = y ? vectors[2].y : vectors[2].x,
                c = y ? vectors[3].y : vectors[3].x, d = y ? vectors[4].y : vectors[4].x;
  return ChromaFromSumOfFour(quarterSample ? a / 2 + b / 2 + c / 2 + d / 2 : a + b + c + d);
}
// A macroblock's prediction (read at pitches predLuma and predChroma)
// copied into the picture.
void StorePrediction(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* y, const uint8_t* u,
                     const uint8_t* v, ptrdiff_t lumaStride, ptrdiff_t chromaStride, ptrdiff_t predLuma,
                     ptrdiff_t predChroma);

// A store's Y, U and V window origins and pitches. The decoder takes them
// when a picture starts and again wherever a VOP moves a window, so the
// macroblocks do not work the origins out block by block.
struct StorePlanes {
  uint8_t* y = nullptr;
  uint8_t* u = nullptr;
  uint8_t* v = nullptr;
  ptrdiff_t lumaStride = 0, chromaStride = 0;

  static StorePlanes Of(const FrameStore* store) {
    if (!store) return {};
    return {store->Origin(kPlaneY), store->Origin(kPlaneU), store->Origin(kPlaneV), store->Stride(kPlaneY),
            store->Stride(kPlaneU)};
  }
  // The first sample of macroblock (col, row) in each plane.
  uint8_t* LumaAt(int col, int row) const { return y + 16 * (row * lumaStride + col); }
  uint8_t* CbAt(int col, int row) const { return u + 8 * (row * chromaStride + col); }
  uint8_t* CrAt(int col, int row) const { return v + 8 * (row * chromaStride + col); }
};

// The prediction modes of a B macroblock, as mb_type codes them.
enum BMbType : int32_t { kBDirect = 0, kBInterpolate = 1, kBBackward = 2, kBForward = 3 };

// What the header and vectors of one B macroblock leave for its prediction.
class SpritePieces;

struct BMacroblock {
  // The vectors lie apart: cleared together, the compiler would clear them
  // with a slow string store.
  MbVectorSet forward{};
  int32_t type = kBDirect;
  bool skipped = false;   // modb, or a co-located macroblock that was not coded
  bool fourMv = false;    // direct mode from four co-located vectors
  MbVectorSet backward{};
  bool UsesForward() const { return type != kBBackward; }
  bool UsesBackward() const { return type != kBForward; }
  // Back to a fresh one. Assigning a zero set is a few vector stores;
  // fill() would loop over the vectors.
  void Clear() {
    type = kBDirect;
    skipped = fourMv = false;
    forward = MbVectorSet{};
    backward = MbVectorSet{};
  }
};

class VopDecoder : public PictureDecoder {
 public:
  VopDecoder(const CoreStores& stores, const DspTable& dsp);
  bool DecodePicture(const HeaderParser& headers, CoreBitReader& unit, FrameStore& target) override;
  // While a low-latency sprite arrives in pieces, I-VOPs with shape are its
  // pieces: only the macroblocks no earlier piece decoded are read, and the
  // piece is taken from and put back into the sprite; P-VOPs are its update
  // pieces. Null: plain VOPs.
  void SetSpritePieces(SpritePieces* pieces) { spritePieces_ = pieces; }

 private:
  // Loops.
  bool Supported() const;
  void BeginPicture(FrameStore& target);
  void CopyNotCodedPicture();
  void DecodeMpeg4Vop();
  void DecodeShortHeaderPicture();
  void DecodeMacroblock(int col, int row);
  void StartMacroblock(size_t index);
  void RecordMacroblock(size_t index, bool skipped, int64_t bits, int64_t textureBits, int64_t vectorBits);
  // Where macroblock `index` of the VOP keeps its record, quantiser and side
  // record in the picture's tables; kNoRecord when nowhere.
  static constexpr size_t kNoRecord = static_cast<size_t>(-1);
  size_t RecordIndex(size_t index) const;
  void ClearPictureRecords();
  void NoteReferenceTimes();
  void ReadVideoPacketHeader(int& macroblockNumber);
  bool StartVideoPacket(int mb, bool mayLeaveOut, int& next);
  bool ReadGobHeader(int& gobNumber, int previous);
  // Slice-structured short-header pictures (h263_slices.cpp).
  void DecodeSlicedPicture();
  bool ReadSliceHeader(int& firstMb);

  // Layers with shape (shape_loops.cpp): the shape planes and BAB decoder
  // set up for the VOP, and the loop of binary-only layers, whose VOPs
  // carry shape and nothing else.
  bool BeginShapeVop();
  void DecodeShapeOnlyVop();
  // A not-coded VOP repeats the reference's shape too, so the next P-VOP
  // predicts its shape from it.
  void CopyNotCodedShape();
  void CopyNotCodedAlpha();

  // Grey-scale layers (alpha_texture.cpp): after a macroblock's texture its
  // alpha header and the alpha of its blocks that hold part of the object.
  // Intra macroblocks decode alpha like intra luma; the others add a
  // residual to (or keep, or replace with opaque) the alpha prediction,
  // which the callers make first into alphaPrediction_.
  bool GreyScale() const { return h_->layer.video_object_layer_shape == 3; }
  void DecodeAlphaIntra(MacroblockMode& mode, int col, int row);
  void DecodeAlphaInter(MacroblockMode& mode, int col, int row);
  void DecodeAlphaOf(MacroblockMode& mode, const MbVectorSet& vectors, int col, int row);
  void PredictAlpha(const FrameStore& ref, const MbVectorSet& vectors, bool fourMv, int col, int row, int32_t rc,
                    uint8_t* dst);
  void PredictAlphaB(const BMacroblock& b, int col, int row);
  void StoreAlphaPrediction(int col, int row);
  uint8_t* AlphaAt(int col, int row) const;
  // Layers with binary shape and texture (shape_texture_loops.cpp): every
  // macroblock's BAB comes before its header; transparent macroblocks and
  // blocks carry no texture, and every macroblock is padded once decoded.
  void DecodeIntraVopWithShape();
  void DecodePVopWithShape();
  void DecodeIVopWithShapePartitioned();
  void DecodePVopWithShapePartitioned();
  void DecodeShapeTextureVop(bool isB);
  void DecodeShapeTextureMacroblocks();
  // An intra piece of a low-latency sprite (sprite_piece_loop.cpp), and an
  // update piece, which refines what the intra pieces decoded
  // (sprite_update_loop.cpp).
  void DecodeIntraSpritePiece();
  void DecodeUpdateSpritePiece();
  bool BeginShapeTextureVop();
  // Pads the macroblocks up to `end` (raster index) that are not padded
  // yet, each from its BAB in the shape plane.
  void PadShapeMacroblocksUpTo(int end);
  void DecodeShapeMacroblock(int col, int row);
  // What follows the BAB of a macroblock whose statuses are set: header,
  // vectors, texture, prediction and alpha; `start` is where its bits began.
  void DecodeShapeMacroblockTexture(int col, int row, int64_t start);
  // Partition 1 of a shape VOP starts with the BAB; false for a
  // transparent macroblock, which carries nothing more.
  bool DecodePartitionedBab(size_t index, int col, int row);
  void TakeShapeStatus(MacroblockMode& mode, const BabResult& bab) const;
  void MarkTransparent(MacroblockMode& mode) const;
  ShapeMvCandidates TextureVectorCandidates(int col, int row) const;
  void DecodeInterMvsShape(const MacroblockMode& mode, MbVectorSet& vectors, int col, int row);
  void PredictShapeInterMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row);
  bool MvCandidateValid(int index, int block, bool blockWise) const;

  // Data-partitioned VOPs (partitioned_loops.cpp).
  void DecodeIVopPartitioned();
  void DecodePVopPartitioned();
  template <typename Partition1, typename Partition2>
  void DecodePartitionedPackets(int markerLength, uint32_t marker, Partition1 partition1, Partition2 partition2);
  bool ReadMcbpc(MacroblockMode& mode, bool intraVop);
  void DecodeIntraPartitionDc(size_t index);
  void DecodePartitionedTexture(int first, int end);

  // Overlapped motion compensation (overlapped_prediction.cpp).
  void KeepOverlappedResidual(int col, bool coded);
  void PredictOverlappedRow(int row);
  MotionVector OverlapVector(int col, int row, int block, const MotionVector& fallback) const;
  void PredictLumaOverlapped(int col, int row);

  // Headers and vectors.
  void DecodeIntraMbHeader(MacroblockMode& mode);
  // false: not coded.
  bool DecodeInterMbHeader(MacroblockMode& mode);
  void ReadCbpyAndDquant(MacroblockMode& mode, bool intra);
  void ReadCbpy(MacroblockMode& mode, bool intra);
  void ReadCbpyAndDquant(MacroblockMode& mode, bool intra, BitWindow& r);
  void ReadCbpy(MacroblockMode& mode, bool intra, BitWindow& r);
  int ReadMcbpcSkippingStuffing(BitWindow& r, const VlcTable& table, int stuffing);
  bool ReadIntraPrediction(MacroblockMode& mode, BitWindow& r);
  void DecodeInterMvs(const MacroblockMode& mode, MbVectorSet& vectors, int col, int row);
  MotionVector PredictMv(int block, int col, int row, const MbVectorSet& current) const;
  // PredictMv by the candidates' rules: for block vectors, in shape VOPs and
  // in short headers.
  [[gnu::noinline]] MotionVector PredictMvFromCandidates(int block, int col, int row, const MbVectorSet& current) const;
  // Interlaced layers: dct_type, and field_prediction with the field
  // selectors of an inter macroblock; then the two field vectors.
  void ReadInterlacedModes(MacroblockMode& mode);
  void TakeFieldDctTransparency(MacroblockMode& mode) const;
  void DecodeFieldMvs(const MacroblockMode& mode, MbVectorSet& vectors, int col, int row);

  // Texture.
  void DecodeIntraMbTexture(MacroblockMode& mode, int col, int row);
  // The macroblocks left, above and above-left whose blocks may predict an
  // intra macroblock's (null where none may).
  struct IntraNeighbourMbs {
    const MacroblockMode *left, *above, *aboveLeft;
  };
  IntraNeighbourMbs IntraNeighboursOf(int col, int row) const;
  void DecodeIntraBlock(MacroblockMode& mode, const IntraNeighbourMbs& around, int block, uint8_t* dest,
                        ptrdiff_t stride);
  void DequantDcOnly(int32_t dcScaler);
  bool DecodeAdvancedIntraBlock(MacroblockMode& mode, const IntraNeighbourMbs& around, int block, uint32_t& positions);
  const IntraPredictor* IntraNeighbour(const MacroblockMode& self, const IntraNeighbourMbs& around, int block, int dcol,
                                       int drow, int32_t& quantiser) const;
  // An inter macroblock's coded blocks into the residual buffers (the
  // others cleared), or kept as coefficients (DecodeInterMbBlocks) until
  // its prediction is in the picture, then added into it (AddInterMbBlocks).
  void DecodeInterMbTexture(const MacroblockMode& mode);
  bool DecodeInterMbBlocks(const MacroblockMode& mode);
  // The kept blocks added to the macroblock's prediction (pitches given;
  // the picture itself when already there) into the picture; blocks not
  // coded take the prediction as it is.
  void AddInterMbBlocks(const MacroblockMode& mode, int col, int row, const uint8_t* predY, const uint8_t* predU,
                        const uint8_t* predV, ptrdiff_t predLumaStride, ptrdiff_t predChromaStride);
  // `zeroed`: coefficients holds zeros already.
  bool DecodeInterBlock(const MacroblockMode& mode, int16_t* coefficients, bool zeroed, IdctExtent& extent);
  // The coefficient decoders add the raster positions they write to
  // `positions` (an OR: IdctExtent tells from it which transform a block needs).
  bool DecodeCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions);
  bool DecodeH263InterCoefficients(const uint8_t* scan, bool intraTable, int32_t q, int16_t* coefficients,
                                   uint32_t& positions);
  bool DecodeH263InterMbCoefficients(const MacroblockMode& mode, const uint8_t* scan);
  template <class Sink>
  bool DecodeCoefficientsTo(int start, const uint8_t* scan, bool intraTable, uint32_t& positions, const Sink& sink);
  int32_t DecodeIntraDc(bool luma);
  bool DecodeBlockCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions);
  bool DecodeRvlcCoefficients(int start, const uint8_t* scan, bool intraTable, uint32_t& positions);

  // B-VOPs.
  void DecodeBVop();
  void DecodeBMacroblock(int col, int row);
  bool StartBVideoPacket(int mb);
  void DecodeBVopWithShape();
  bool DecodeBShape(int col, int row, size_t& colocated);
  bool DecodeBMbHeader(MacroblockMode& mode, BMacroblock& b);
  void DecodeBMvs(BMacroblock& b, size_t colocated);
  void DeriveDirectVectors(BMacroblock& b, const MotionVector& delta, size_t colocated);
  // `residual`: the coded blocks kept by DecodeInterMbBlocks are added.
  void PredictBMb(const BMacroblock& b, int col, int row, bool residual);
  // A direct or interpolated macroblock of a rectangular VOP predicted by frames.
  void PredictAveragedBMb(const BMacroblock& b, bool fourBlocks, int col, int row, bool residual);

  // Motion compensation.
  // The prediction plus the residual blocks (the macroblock's texture) into
  // the picture.
  void PredictInterMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row);
  // Where a plane of one direction's prediction is a copy of whole samples:
  // its first sample in the reference (the reference's pitch), or null when
  // the prediction buffer holds it.
  struct WholeSampleViews {
    const uint8_t* y = nullptr;
    const uint8_t* chroma[2] = {nullptr, nullptr};
  };
  // Its prediction alone, into predictionY_, predictionU_ and predictionV_;
  // with `views`, see PredictFromReference.
  void PredictInterMbSamples(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row,
                             WholeSampleViews* views = nullptr);
  // Where one direction's prediction is read: each plane from its buffer
  // (pitches 16 and 8) or from its view in the reference.
  struct PredictionSource {
    const uint8_t *y, *u, *v;
    ptrdiff_t lumaPitch, chromaPitch;
  };
  static PredictionSource SourceOf(const WholeSampleViews& views, const FrameStore& ref, const uint8_t* y,
                                   const uint8_t* u, const uint8_t* v);
  // A P macroblock of a rectangular VOP without overlapped compensation:
  // its prediction into the picture, with the kept coded blocks
  // (DecodeInterMbBlocks) added when `coded`. A plane that is a copy of
  // whole samples goes straight from the reference.
  void PredictPlainInterMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row, bool coded);
  // The luma and chroma prediction of one direction into the three buffers;
  // with `views` (rectangular VOPs), a plane that would be a whole-sample
  // copy is left in the reference and its view set instead.
  // `planes`: the kept planes of `ref`.
  void PredictFromReference(const FrameStore& ref, const StorePlanes& planes, const MbVectorSet& vectors, bool fourMv,
                            int col, int row, int32_t rc, uint8_t* y, uint8_t* u, uint8_t* v,
                            WholeSampleViews* views = nullptr);
  void PredictLumaBlock(uint8_t* dst, const FrameStore& ref, int32_t size, int32_t x, int32_t y,
                        const MotionVector& v, int32_t rc, int plane = kPlaneY);
  // The position (in the vector's units) a size x size block at (x, y)
  // predicts from: 8x8 blocks limited as libavcodec limits them.
  void LumaBlockPosition(int32_t size, int32_t x, int32_t y, const MotionVector& v, int32_t& px, int32_t& py) const;
  bool QuarterPelTile(const MbVectorSet& vectors, int32_t x0, int32_t y0, int32_t& px, int32_t& py) const;
  // The same from a plane's window origin and stride.
  void PredictLumaBlockFrom(uint8_t* dst, const uint8_t* origin, ptrdiff_t stride, int32_t size, int32_t x,
                            int32_t y, const MotionVector& v, int32_t rc, const uint8_t** view = nullptr);
  // The luma-geometry prediction of one direction (luma, or the alpha
  // plane, at `origin` and `stride` in ref) with one or four vectors into a
  // 16x16 buffer; sets the bounds of the reference's window in shape VOPs.
  void PredictLumaPlane(const FrameStore& ref, const uint8_t* origin, ptrdiff_t stride, const MbVectorSet& vectors,
                        bool fourMv, int col, int row, int32_t rc, uint8_t* dst, const uint8_t** view = nullptr);
  void CopySkippedMb(int col, int row);
  // Global motion compensation of one macroblock of an S-VOP, straight into
  // the picture (gmc_prediction.cpp); the macroblock's average displacement
  // becomes its vectors. The residual is added to the picture afterwards.
  void PredictGmcMacroblock(MbVectorSet& vectors, int col, int row);
  void AddResidualInPicture(int col, int row);
  // The luma and chroma prediction of a field-predicted P macroblock, and
  // of the two fields of one direction (vectors 5-8 of the set, the fields
  // named by the selectors) into the three buffers.
  void PredictFieldMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row);
  void PredictFields(const FrameStore& ref, const StorePlanes& planes, int32_t topRef, int32_t bottomRef,
                     const MbVectorSet& vectors, int col, int row, int32_t rc, uint8_t* y, uint8_t* u, uint8_t* v);
  // Field f of a quarter-sample field macroblock at (x0, y0), y0 counting
  // half field rows, from reference field `field`.
  void PredictQuarterPelField(const StorePlanes& planes, int f, int32_t field, int32_t x0, int32_t y0,
                              const MotionVector& mv, int32_t rc, uint8_t* y, uint8_t* u, uint8_t* v);
  // Interlaced B macroblocks: dct_type, field_prediction and the selectors
  // of the directions used (from the header's window); the field vectors;
  // field direct mode.
  void ReadInterlacedBModes(MacroblockMode& mode, const BMacroblock& b, BitWindow& r);
  void DecodeBFieldMvs(BMacroblock& b);
  void DeriveFieldDirectVectors(BMacroblock& b, const MotionVector& delta, size_t colocated);
  void PredictBFields(const BMacroblock& b, int col, int row);

  void Fail() { vopError_ = true; }
  // Takes the planes of the target and the references (after any window move).
  void KeepStorePlanes();

  const CoreStores& stores_;
  const DspTable& dsp_;
  const HeaderParser* h_ = nullptr;
  const SharedVlcTables* tables_ = nullptr;
  CoreBitReader* reader_ = nullptr;
  FrameStore* current_ = nullptr;
  const FrameStore* reference_ = nullptr;
  StorePlanes currentPlanes_, referencePlanes_, futurePlanes_;
  // VOPs with shape: statuses count in cbpy, intra and vector prediction;
  // a reference's window may lie elsewhere in the picture than the current
  // one's, so predictions add the distance between them.
  bool shapeVop_ = false;
  // VOPs of shape layers number their macroblocks in their window; their
  // records go to the picture's grid (RecordIndex).
  bool windowRecords_ = false;
  SpritePieces* spritePieces_ = nullptr;
  // The luma block statuses the chroma vector of a four-vector prediction
  // counts (all opaque outside shape VOPs).
  LumaBlockStatus predictionStatus_{kShapeOpaque, kShapeOpaque, kShapeOpaque, kShapeOpaque};
  std::vector<MacroblockPadding> padding_;
  std::optional<ShapePadder> padder_;
  int paddedUpTo_ = 0;

  int32_t mbWidth_ = 0, mbHeight_ = 0;
  int32_t codingType_ = 0;
  bool shortHeader_ = false, advancedIntra_ = false, alternativeInterVlc_ = false;
  bool mpegQuant_ = false, quarterSample_ = false;
  bool interlaced_ = false;
  int32_t rounding_ = 0;
  int32_t quant_ = 1, maxQuant_ = 31;
  int32_t intraDcThreshold_ = 0;
  int32_t packetNumber_ = 0, packetFirstMb_ = 0;
  // Numbers the pictures, so a macroblock a picture skipped is never
  // taken for one of its own (the arrays live from picture to picture).
  uint32_t pictureSerial_ = 0;
  bool vopError_ = false;
  bool dataPartitioned_ = false, reversibleVlc_ = false;
  // The intra DC values of the macroblock being reconstructed when partition 1
  // already read them; null otherwise.
  const int16_t* partitionDc_ = nullptr;
  // P-pictures with overlapped compensation predict a row once it is decoded.
  bool overlapped_ = false;
  // S-VOPs of GMC layers: macroblocks may be warped from the reference.
  bool gmcVop_ = false;
  std::vector<int16_t> rowResidual_;
  VectorCoding forward_, backward_;
  ReferenceBounds bounds_;

  // B-VOPs: the future reference, whose modes and vectors stay in modes_
  // and vectors_ as its co-located macroblocks, the times (in ticks) of the
  // two references and of the B-VOP, and the vector predictors of the two
  // directions.
  const FrameStore* future_ = nullptr;
  bool futureGmc_ = false;
  int64_t pastTime_ = 0, futureTime_ = 0, currentTime_ = 0;
  // Forward and backward (0, 1): the last frame vector or top field
  // vector; 2, 3: the last bottom field vector (frame vectors set both).
  std::array<MotionVector, 4> bPredictors_{};
  MacroblockMode bMode_;
  BMacroblock bMacroblock_;
  MacroblockInfo scratchInfo_;  // the record of a macroblock the picture files nowhere

  // Skipped macroblocks whose copy the target store already holds.
  UnchangedMacroblocks unchanged_;
  std::vector<MacroblockMode, LargeTableAllocator<MacroblockMode>> modes_;
  std::vector<MbVectorSet, LargeTableAllocator<MbVectorSet>> vectors_;
  BabDecoder bab_;
  BabResult babResult_;
  // What the partitions of a data-partitioned VOP leave for its texture pass.
  struct PartitionedMb {
    std::array<int16_t, 6> dc{};
    bool skipped = false;
    bool transparent = false;  // shape VOPs: nothing of the object, nothing coded
    int32_t headerBits = 0, dcBits = 0, vectorBits = 0;
  };
  std::vector<PartitionedMb> partitioned_;

  alignas(16) std::array<int16_t, 64> levels_{};
  alignas(16) std::array<int16_t, 64> coefficients_{};
  // The coded blocks of an inter macroblock between DecodeInterMbBlocks and
  // AddInterMbBlocks, with the transform path each needs (B macroblocks:
  // added by PredictBMb). The extent also tells what a block's last use
  // left besides zeros (a transformed block: anything; an undecodable
  // one: Full).
  alignas(16) std::array<std::array<int16_t, 64>, 6> interBlocks_{};
  std::array<IdctExtent, 6> interExtents_{};
  alignas(16) std::array<int16_t, 256> residualY_{};
  alignas(16) std::array<int16_t, 64> residualU_{}, residualV_{};
  alignas(16) std::array<uint8_t, 256> predictionY_{};
  alignas(16) std::array<uint8_t, 64> predictionU_{}, predictionV_{};
  // The backward prediction of B macroblocks.
  alignas(16) std::array<uint8_t, 256> backwardY_{};
  alignas(16) std::array<uint8_t, 64> backwardU_{}, backwardV_{};
  // Grey-scale layers: the alpha prediction (forward, or both averaged),
  // the backward one of B macroblocks and the alpha residual.
  alignas(16) std::array<uint8_t, 256> alphaPrediction_{}, alphaBackward_{};
  alignas(16) std::array<int16_t, 256> alphaResidual_{};
};

}  // namespace mpeg4dec

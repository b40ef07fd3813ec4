#pragma once
// Test-only writer of I- and P-VOPs of layers with binary shape and
// texture, with its own plain model of what a decoder must make of them:
// BABs through the shape writer, then for every macroblock holding part of
// the object its header, vectors and DC-only intra blocks or residual-free
// inter blocks, reconstructed and padded here without the engine's code.

#include <array>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/tests/shape_bab_writer.h"
#include "mpeg4dec/engine/tests/texture_block_writer.h"

namespace mpeg4dec_test {

enum class TextureKind { Skipped, OneVector, FourVectors, Intra };

// Grey-scale layers: the alpha of one macroblock. Intra macroblocks code
// their alpha blocks like intra luma (DC and AC levels, with or without ac
// prediction); the others keep the predicted alpha, make it opaque or add
// the residual of the blocks' levels.
enum class AlphaCoding { Coded = 0, NotCoded = 1, Opaque = 2 };
struct AlphaMbPlan {
  AlphaCoding coding = AlphaCoding::Coded;
  bool acPred = false;
  // The levels each alpha block decodes to (raster order; intra blocks:
  // [0] the DC level, after prediction). Where a block's samples would
  // fall on a rounding tie the writer drops its last levels, or moves a
  // lone DC level one step toward zero.
  std::array<BlockLevels, 4> levels{};
};

struct ShapeTextureMbPlan {
  BabPlan bab;
  TextureKind kind = TextureKind::Intra;  // I-VOPs: always intra
  // Half samples: [0] the macroblock's vector, or one per luma block.
  std::array<ShapeVector, 4> vectors{};
  // Intra blocks: the sample value each of the six blocks decodes to.
  std::array<int, 6> values{};
  // B-VOPs: mb_type (0 direct, 1 interpolated, 2 backward, 3 forward),
  // modb (direct without delta), the direct delta and the backward vector
  // (half samples); vectors[0] is the forward one.
  int bType = 0;
  bool modb = false;
  bool withCbpb = false;  // an all-zero cbpb, one bit per block of the object and two for chroma
  ShapeVector delta{}, backward{};
  AlphaMbPlan alpha;  // grey-scale layers only
  // Interlaced layers: intra texture in field blocks (dct_type 1); the
  // other macroblocks code no residual and predict frame-wise.
  bool fieldDct = false;
  // Interlaced layers, one-vector macroblocks of P-VOPs: each field from
  // the reference field its selector names (0 top, 1 bottom), with its
  // vector in half samples across and half field rows down.
  bool fieldPrediction = false;
  std::array<int, 2> fieldRefs{};
  std::array<ShapeVector, 2> fieldVectors{};
  // B-VOPs, not direct: field prediction in each direction it uses; the
  // forward fields as above, the backward ones here.
  std::array<int, 2> backwardFieldRefs{};
  std::array<ShapeVector, 2> backwardFieldVectors{};
};

struct ShapeTextureVopPlan {
  bool predicted = false;
  // A B-VOP between the last two I- or P-VOPs written (predicted, too).
  bool bidirectional = false;
  bool partitioned = false;  // data-partitioned packets
  // P-VOPs that send no shape (a sprite's update pieces): every macroblock
  // keeps the previous VOP's.
  bool shapeKept = false;
  // Packet headers repeat the VOP header's codes, shape fields included.
  bool headerExtension = false;
  std::vector<ShapeTextureMbPlan> mbs;  // raster order
  std::vector<int> packetStarts;        // macroblock indices after the first
};

// Picture planes of one VOP window: luma width x height, chroma halved;
// the window's top-left luma sample lies at (left, top) in the picture.
struct TexturePlanes {
  int width = 0, height = 0;
  int left = 0, top = 0;
  std::vector<uint8_t> y, u, v;
  std::vector<uint8_t> a;  // grey-scale layers: the alpha plane
};

class ShapeTextureModel {
 public:
  // The VOP's quantiser (I and P alike) is 4, so DC scalers are 8.
  static constexpr int kQuant = 4;
  // The layer's vop_time_increment length in header extensions.
  static constexpr int kTimeIncrementBits = 5;

  // Grey-scale layers: vop_alpha_quant, so the alpha quantiser is 7 and
  // its DC scaler 14.
  static constexpr int kVopAlphaQuant = 7;

  ShapeTextureModel(int mbCols, int mbRows, bool greyScale = false);
  // The next I- or P-VOP lies in `window`; the VOP before it, its
  // reference, keeps its own. B-VOPs lie where their future reference does.
  void MoveTo(const ModelWindow& window) { nextWindow_ = window; }
  // Layers with reversible_vlc: alpha coefficients in the reversible tables.
  void SetReversibleVlc(bool reversible) { reversible_ = reversible; }
  // Interlaced layers: the macroblocks' interlaced fields, and the VOP
  // padded field by field.
  void SetInterlaced(bool interlaced) { interlaced_ = interlaced; }
  // One VOP body (what follows the VOP header), stuffed to a byte; the
  // model then holds the padded planes the decoder must give.
  std::vector<uint8_t> WriteVop(const ShapeTextureVopPlan& plan);
  // The last VOP written.
  const TexturePlanes& Planes() const { return lastWasB_ ? bPicture_ : current_; }
  const std::vector<uint8_t>& Shape() const { return lastWasB_ ? bShape_ : shape_.Plane(); }
  // B-VOPs lie at time 1 between references at times 0 and 2.
  static constexpr int kTrb = 1, kTrd = 2;
  int MacroblockNumberBits() const;
  // The length of the last VOP's macroblock data, its stuffing left out.
  int64_t DataBits() const { return dataBits_; }
  // Where the last VOP's last video packet header starts.
  int64_t LastPacketBit() const { return lastPacketBit_; }

 private:
  struct Mb {
    int status = 0;                 // 0 transparent, 1 boundary, 2 opaque
    std::array<int, 4> blockStatus{};
    // The blocks the texture is coded in: the frame blocks, or with field
    // DCT the top field's left and right and the bottom field's.
    std::array<int, 4> textureStatus{};
    bool fieldDct = false;
    bool intra = false, fourMv = false, skipped = false;
    int packet = 0;
    std::array<ShapeVector, 5> vectors{};  // 0 the macroblock, 1-4 blocks
    std::array<bool, 5> noVector{};        // transparent blocks of four-vector macroblocks
    std::array<int, 6> dc{};               // dequantised DC of intra blocks
    // Alpha blocks of intra macroblocks: dequantised DC, first row and
    // column of levels.
    struct AlphaRecord {
      int dc = 0;
      std::array<int, 7> row{}, column{};
    };
    std::array<AlphaRecord, 4> alpha{};
  };

  void TakeStatus(int col, int row, Mb& mb) const;
  void WriteDctType(test_support::BitWriter& out, int col, int row, bool fieldDct, Mb& mb) const;
  bool VectorValid(int col, int row, int block, bool blockWise) const;
  ShapeVector PredictVector(int col, int row, int block, const Mb& current) const;
  const ShapeVector* ShapeFallback(int col, int row, ShapeVector& out) const;
  int IntraDcNeighbour(int col, int row, int block, int dcol, int drow) const;
  void WriteIntraBlocks(test_support::BitWriter& out, int col, int row, const ShapeTextureMbPlan& plan, Mb& mb);
  void WriteVectors(test_support::BitWriter& out, int col, int row, const ShapeTextureMbPlan& plan, Mb& mb);
  void Predict(int col, int row, const Mb& mb);
  void PredictFields(const TexturePlanes& ref, int col, int row, const std::array<int, 2>& refs,
                     const std::array<ShapeVector, 2>& vectors, TexturePlanes& into) const;
  void WriteBVop(test_support::BitWriter& out, const ShapeTextureVopPlan& plan);
  void PredictFrom(const TexturePlanes& ref, int col, int row, const std::array<ShapeVector, 5>& vectors,
                   bool four, const Mb& mb, TexturePlanes& into) const;
  void Pad();
  void TakeWindow(const ModelWindow& window);
  // Alpha (shape_alpha_writer.cpp): after the macroblock's texture.
  int AlphaQuantiser() const;
  const Mb::AlphaRecord* AlphaNeighbour(int col, int row, int block, int dcol, int drow) const;
  void WriteAlphaIntra(test_support::BitWriter& out, int col, int row, const AlphaMbPlan& plan, Mb& mb);
  void WriteAlphaInter(test_support::BitWriter& out, int col, int row, const AlphaMbPlan& plan, const Mb& mb,
                       TexturePlanes& into);
  void WriteCbpa(test_support::BitWriter& out, const Mb& mb, const std::array<bool, 4>& coded) const;

  int cols_, rows_;
  bool grey_;
  bool reversible_ = false;
  bool interlaced_ = false;
  int packetStart_ = 0, packet_ = 0;
  int64_t dataBits_ = 0, lastPacketBit_ = 0;
  ShapeModel shape_;
  std::vector<Mb> mbs_;
  TexturePlanes current_, reference_;
  TexturePlanes bPicture_;
  std::vector<uint8_t> bShape_;
  bool lastWasB_ = false;
  ModelWindow nextWindow_;
};

}  // namespace mpeg4dec_test

// Low-latency sprite pieces: the intra loop decoding a piece that overlaps
// an earlier one reads only the macroblocks not yet decoded and predicts
// across the seam (intra DC/AC, babType contexts, shape samples) from what
// the earlier piece left, so two pieces give the sprite the whole VOP would
// have; the copies between sprite and picture; the update pieces' map.
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/sprite/piece_copies.h"
#include "mpeg4dec/engine/sprite/plane8.h"
#include "mpeg4dec/engine/tests/shape_test_support.h"
#include "mpeg4dec/engine/tests/shape_texture_writer.h"
#include "mpeg4dec/engine/vop/sprite_piece_reader.h"
#include "mpeg4dec/engine/vop/sprite_pieces.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"
#include "spl/tests/mutation.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

// The sprite's own planes, each with the stride of its width (narrower
// than the picture's), every sample 0 before the first piece.
struct SpritePlanes {
  SpritePlanes(int cols, int rows) : width(cols * 16), height(rows * 16) {
    for (int p = 0; p < 6; ++p) {
      const bool half = p == kPlaneU || p == kPlaneV || p == kPlaneChromaShape;
      const int w = half ? width / 2 : width, h = half ? height / 2 : height;
      samples[static_cast<size_t>(p)].assign(static_cast<size_t>(w * h), 0);
      view.data[static_cast<size_t>(p)] = samples[static_cast<size_t>(p)].data();
      view.stride[static_cast<size_t>(p)] = w;
    }
  }
  uint8_t At(int plane, int x, int y) const {
    return samples[static_cast<size_t>(plane)][static_cast<size_t>(y * view.stride[static_cast<size_t>(plane)] + x)];
  }
  int width, height;
  std::array<std::vector<uint8_t>, 6> samples;
  PiecePlanes view;
};

// Decodes pieces with the engine's picture decoder into a picture of at
// most 4x3 macroblocks whose window is the piece.
class PieceEngine {
 public:
  explicit PieceEngine(bool grey) {
    AcquireGlobalTables();
    headers_.tables = GlobalTables();
    LayerState& l = headers_.layer;
    l.video_object_layer_shape = grey ? 3 : 1;
    l.workingShape = grey ? 2 : 1;
    l.obmc_disable = 1;
    l.timeIncrementBits = ShapeTextureModel::kTimeIncrementBits;
    l.vop_time_increment_resolution = 25;
    VopState& v = headers_.vop;
    v.vop_coded = 1;
    v.vop_coding_type = 0;
    v.intraQuant = v.quant = ShapeTextureModel::kQuant;
    v.vop_alpha_quant = ShapeTextureModel::kVopAlphaQuant;
    v.vop_fcode_forward = v.vop_fcode_backward = 1;
    SetUpDspTable(dsp_, CpuInfo{}, 0);
    stores_.Allocate(64, 48);
    decoder_ = std::make_unique<VopDecoder>(stores_, dsp_);
  }
  ~PieceEngine() {
    decoder_.reset();
    ReleaseGlobalTables();
  }

  // Update pieces are P-type, intra pieces I-type.
  void SetUpdate(bool update) { headers_.vop.vop_coding_type = update ? 1 : 0; }

  bool DecodePiece(SpritePieces& pieces, int x, int y, int cols, int rows, const std::vector<uint8_t>& body) {
    pieces.BeginPiece(x, y, cols);
    decoder_->SetSpritePieces(&pieces);
    headers_.vop.vop_width = cols * 16;
    headers_.vop.vop_height = rows * 16;
    stores_.AdvanceReferences();
    CoreBitReader reader;
    reader.Bind(body.data(), body.size());
    const bool ok = decoder_->DecodePicture(headers_, reader, *stores_.Slot(StoreRole::CurrentReference));
    decoder_->SetSpritePieces(nullptr);
    return ok;
  }

  // Pieces as the sprite data sends them, headers and all; the ending
  // mode, or -1 with `vopError`.
  int32_t DecodeStream(SpritePieces& pieces, const std::vector<uint8_t>& data, bool& vopError) {
    CoreBitReader reader;
    reader.Bind(data.data(), data.size());
    headers_.vopError = 0;
    const int32_t mode = DecodeSpritePieces(headers_, reader, *decoder_, stores_, pieces);
    vopError = headers_.vopError != 0;
    return mode;
  }

 private:
  HeaderParser headers_;
  DspTable dsp_;
  CoreStores stores_;
  std::unique_ptr<VopDecoder> decoder_;
};

// The bits of `body` from bit `first` on, stuffed to a byte.
std::vector<uint8_t> BitsFrom(const std::vector<uint8_t>& body, int64_t first) {
  BitWriter out;
  for (int64_t i = first; i < static_cast<int64_t>(body.size()) * 8; ++i)
    out.Bit(((body[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1) != 0);
  out.AlignZero();
  return out.Take();
}

bool SameBits(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const size_t byte = static_cast<size_t>(i / 8);
    const int shift = static_cast<int>(7 - i % 8);
    if (((a[byte] >> shift) & 1) != ((b[byte] >> shift) & 1)) return false;
  }
  return true;
}

// The sprite against the writer's model of the whole VOP where the object
// lies: luma and alpha under the shape, chroma where any of its four luma
// samples is opaque (the rest is padding, which pieces leave to the
// finished sprite).
void ExpectSpriteHoldsTheVop(const SpritePlanes& sprite, const ShapeTextureModel& model, bool grey,
                             const std::string& where) {
  const std::vector<uint8_t>& shape = model.Shape();
  const TexturePlanes& planes = model.Planes();
  int mismatches = 0;
  for (int y = 0; y < sprite.height; ++y)
    for (int x = 0; x < sprite.width; ++x) {
      const size_t i = static_cast<size_t>(y * sprite.width + x);
      const bool opaque = shape[i] != 0;
      if ((sprite.At(kPlaneShape, x, y) != 0) != opaque) ++mismatches;
      if (opaque && sprite.At(kPlaneY, x, y) != planes.y[i]) ++mismatches;
      if (opaque && grey && sprite.At(kPlaneAlpha, x, y) != planes.a[i]) ++mismatches;
    }
  for (int y = 0; y < sprite.height / 2; ++y)
    for (int x = 0; x < sprite.width / 2; ++x) {
      bool any = false;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) any |= shape[static_cast<size_t>((2 * y + dy) * sprite.width + 2 * x + dx)] != 0;
      const size_t i = static_cast<size_t>(y * sprite.width / 2 + x);
      if (any && (sprite.At(kPlaneU, x, y) != planes.u[i] || sprite.At(kPlaneV, x, y) != planes.v[i])) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0) << where;
}

struct PieceRectMb {
  int x, y, cols, rows;
};

// Every plane of the sprite under `area` as it was in `before`.
void ExpectAreaKept(const SpritePlanes& before, const SpritePlanes& after, const PieceRectMb& area,
                    const std::string& where) {
  int changed = 0;
  for (int p = 0; p < 6; ++p) {
    const int size = p == kPlaneU || p == kPlaneV || p == kPlaneChromaShape ? 8 : 16;
    for (int y = area.y * size; y < (area.y + area.rows) * size; ++y)
      for (int x = area.x * size; x < (area.x + area.cols) * size; ++x) changed += before.At(p, x, y) != after.At(p, x, y);
  }
  EXPECT_EQ(changed, 0) << where;
}

// Two pieces of one sprite, the second overlapping the first; the first
// piece's VOP is the whole VOP's first macroblocks in their own VOP, whose
// bits are the whole VOP's first bits (nothing a macroblock codes depends
// on what follows it).
struct OverlapCase {
  const char* name;
  int spriteCols, spriteRows;
  PieceRectMb first, second;
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

const OverlapCase kOverlaps[] = {
    {"RowsBelowARowTheFirstPieceDecoded", 3, 3, {0, 0, 3, 2}, {0, 1, 3, 2}},
    {"ColumnsRightOfAColumnTheFirstPieceDecoded", 3, 1, {0, 0, 2, 1}, {1, 0, 2, 1}},
};

// The two pieces' data of a random whole VOP (no packets) of the sprite.
struct OverlapStreams {
  OverlapStreams(const OverlapCase& c, bool grey, unsigned seed)
      : wholeModel(c.spriteCols, c.spriteRows, grey), firstModel(c.first.cols, c.first.rows, grey) {
    std::mt19937 random(seed);
    ShapeTextureVopPlan whole = RandomTextureVop(random, c.spriteCols * c.spriteRows, false);
    whole.packetStarts.clear();
    whole.headerExtension = false;
    if (grey) AddRandomAlpha(random, whole);
    ShapeTextureVopPlan firstPlan = whole;
    firstPlan.mbs.resize(static_cast<size_t>(c.first.cols * c.first.rows));
    wholeBody = wholeModel.WriteVop(whole);
    first = firstModel.WriteVop(firstPlan);
    second = BitsFrom(wholeBody, firstModel.DataBits());
  }
  bool FirstIsPrefix() const { return SameBits(wholeBody, first, firstModel.DataBits()); }

  ShapeTextureModel wholeModel, firstModel;
  std::vector<uint8_t> wholeBody, first, second;
};

class SpritePieceOverlap : public testing::TestWithParam<std::tuple<OverlapCase, bool>> {};

TEST_P(SpritePieceOverlap, SecondPieceDecodesOnlyNewMacroblocksAndPredictsAcrossTheSeam) {
  const auto& [c, grey] = GetParam();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const OverlapStreams streams(c, grey, seed);
    const std::string where = std::string(c.name) + " seed " + std::to_string(seed);
    ASSERT_TRUE(streams.FirstIsPrefix()) << where;

    SpritePlanes sprite(c.spriteCols, c.spriteRows);
    SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, grey);
    PieceEngine engine(grey);
    ASSERT_TRUE(engine.DecodePiece(pieces, c.first.x, c.first.y, c.first.cols, c.first.rows, streams.first)) << where;
    for (int r = 0; r < c.spriteRows; ++r)
      for (int col = 0; col < c.spriteCols; ++col) {
        pieces.BeginPiece(0, 0, c.spriteCols);
        EXPECT_EQ(pieces.Decoded(col, r), col < c.first.cols && r < c.first.rows) << where;
      }
    const SpritePlanes afterFirst = sprite;
    // Only the macroblocks the first piece left out are in the second
    // piece's data: the rest of the whole VOP's bits.
    ASSERT_TRUE(engine.DecodePiece(pieces, c.second.x, c.second.y, c.second.cols, c.second.rows, streams.second))
        << where;
    // Nor does the second piece's padding reach into the first piece.
    ExpectAreaKept(afterFirst, sprite, c.first, where);
    pieces.BeginPiece(0, 0, c.spriteCols);
    for (int r = 0; r < c.spriteRows; ++r)
      for (int col = 0; col < c.spriteCols; ++col) EXPECT_TRUE(pieces.Decoded(col, r)) << where;
    ExpectSpriteHoldsTheVop(sprite, streams.wholeModel, grey, where);
  }
}

TEST_P(SpritePieceOverlap, CutSecondPieceFailsWithinTheSpriteAndLeavesTheFirstPieceAlone) {
  const auto& [c, grey] = GetParam();
  const OverlapStreams streams(c, grey, 7);
  const std::vector<uint8_t>& rest = streams.second;
  for (size_t cut = 0; cut < rest.size(); ++cut) {
    SpritePlanes sprite(c.spriteCols, c.spriteRows);
    SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, grey);
    PieceEngine engine(grey);
    ASSERT_TRUE(engine.DecodePiece(pieces, c.first.x, c.first.y, c.first.cols, c.first.rows, streams.first));
    const SpritePlanes afterFirst = sprite;
    const std::vector<uint8_t> cutBody(rest.begin(), rest.begin() + static_cast<ptrdiff_t>(cut));
    engine.DecodePiece(pieces, c.second.x, c.second.y, c.second.cols, c.second.rows, cutBody);
    // The first piece's macroblocks stay as it decoded them.
    for (int y = 0; y < c.first.rows * 16; ++y)
      for (int x = 0; x < c.first.cols * 16; ++x)
        ASSERT_EQ(sprite.At(kPlaneY, c.first.x * 16 + x, c.first.y * 16 + y),
                  afterFirst.At(kPlaneY, c.first.x * 16 + x, c.first.y * 16 + y))
            << c.name << " cut " << cut;
  }
}

std::string OverlapName(const testing::TestParamInfo<std::tuple<OverlapCase, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "GreyScale" : "Binary");
}

INSTANTIATE_TEST_SUITE_P(Sprite, SpritePieceOverlap, testing::Combine(testing::ValuesIn(kOverlaps), testing::Bool()),
                         OverlapName);

// A piece with video packets: its macroblocks predict from those of their
// own packet, in later packets as in the first, so a piece covering the
// whole sprite gives what the whole VOP with the same packets gives.
TEST(SpritePiecePackets, MacroblocksOfEveryPacketPredictWithinTheirPacket) {
  for (const bool grey : {false, true})
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const std::string where = std::string(grey ? "grey-scale" : "binary") + " seed " + std::to_string(seed);
      std::mt19937 random(seed);
      ShapeTextureModel model(4, 3, grey);
      ShapeTextureVopPlan plan = RandomTextureVop(random, 12, false);
      plan.packetStarts = {3, 5, 9};
      plan.headerExtension = false;
      if (grey) AddRandomAlpha(random, plan);
      const std::vector<uint8_t> body = model.WriteVop(plan);
      SpritePlanes sprite(4, 3);
      SpritePieces pieces(4, 3, sprite.view, grey);
      PieceEngine engine(grey);
      ASSERT_TRUE(engine.DecodePiece(pieces, 0, 0, 4, 3, body)) << where;
      ExpectSpriteHoldsTheVop(sprite, model, grey, where);
    }
}

// An update piece over a sprite the intra pieces made whole refines it as
// a P-VOP without shape refines its reference (every macroblock opaque, so
// the writer's padded reference and the unpadded sprite agree); a second
// update over the same macroblocks reads nothing and leaves them alone.
TEST(SpritePieceUpdate, AnUpdatePieceRefinesTheSpriteAsAPVopItsReferenceAndOnlyOnce) {
  for (const bool grey : {false, true})
    for (unsigned seed = 1; seed <= 8; ++seed) {
      const std::string where = std::string(grey ? "grey-scale" : "binary") + " seed " + std::to_string(seed);
      std::mt19937 random(seed);
      ShapeTextureModel model(4, 3, grey);
      ShapeTextureVopPlan intra = RandomTextureVop(random, 12, false);
      for (ShapeTextureMbPlan& mb : intra.mbs) mb.bab.type = kBabOpaque;
      ShapeTextureVopPlan update = RandomTextureVop(random, 12, true);
      update.shapeKept = true;
      for (ShapeTextureVopPlan* plan : {&intra, &update}) {
        plan->packetStarts.clear();
        plan->headerExtension = false;
        if (grey) AddRandomAlpha(random, *plan);
      }
      const std::vector<uint8_t> intraBody = model.WriteVop(intra);
      const std::vector<uint8_t> updateBody = model.WriteVop(update);

      SpritePlanes sprite(4, 3);
      SpritePieces pieces(4, 3, sprite.view, grey);
      PieceEngine engine(grey);
      ASSERT_TRUE(engine.DecodePiece(pieces, 0, 0, 4, 3, intraBody)) << where;
      engine.SetUpdate(true);
      ASSERT_TRUE(engine.DecodePiece(pieces, 0, 0, 4, 3, updateBody)) << where;
      ExpectSpriteHoldsTheVop(sprite, model, grey, where);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(pieces.UpdateMark(c, r), 2) << where;

      const SpritePlanes refined = sprite;
      engine.DecodePiece(pieces, 0, 0, 4, 3, updateBody);
      EXPECT_EQ(sprite.samples, refined.samples) << where;
    }
}

// Mutants of the second piece (rows below the first piece's, grey-scale):
// whatever they decode to stays inside the picture and the sprite.
const OverlapCase& MutatedCase() { return kOverlaps[0]; }

void RunPieceMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  const OverlapCase& c = MutatedCase();
  static const OverlapStreams streams(c, true, 3);
  SpritePlanes sprite(c.spriteCols, c.spriteRows);
  SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, true);
  PieceEngine engine(true);
  ASSERT_TRUE(engine.DecodePiece(pieces, c.first.x, c.first.y, c.first.cols, c.first.rows, streams.first));
  engine.DecodePiece(pieces, c.second.x, c.second.y, c.second.cols, c.second.rows, mutant);
}

TEST(SpritePieceMutation, MutatedPiecesNeverReadOrWriteOutside) {
  const OverlapStreams streams(MutatedCase(), true, 3);
  spl_test::RunMutants(streams.second, &RunPieceMutant);
}

// A piece at (x, y) of w x h luma samples, placed in a sprite plane of one
// stride and at the origin of a picture plane of another.
TEST(SpritePieceCopies, RowsGoBetweenTheirPlaceAndTheOriginWithEachPlanesStride) {
  constexpr int kSpriteStride = 40, kPictureStride = 24;
  std::vector<uint8_t> sprite(kSpriteStride * 30), picture(kPictureStride * 20, 0);
  for (size_t i = 0; i < sprite.size(); ++i) sprite[i] = static_cast<uint8_t>(i * 7 + 1);
  const PieceRect rect{6, 4, 22, 12};
  CopyPieceRows(sprite.data(), kSpriteStride, picture.data(), kPictureStride, rect, PieceDirection::ToOrigin);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < kPictureStride; ++x) {
      const bool inside = x < rect.Width() && y < rect.Height();
      const uint8_t expected = inside ? sprite[static_cast<size_t>((rect.top + y) * kSpriteStride + rect.left + x)] : 0;
      ASSERT_EQ(picture[static_cast<size_t>(y * kPictureStride + x)], expected) << x << "," << y;
    }
  std::vector<uint8_t> back(sprite.size(), 0);
  CopyPieceRows(back.data(), kSpriteStride, picture.data(), kPictureStride, rect, PieceDirection::ToPlaced);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < kSpriteStride; ++x) {
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      const size_t i = static_cast<size_t>(y * kSpriteStride + x);
      ASSERT_EQ(back[i], inside ? sprite[i] : 0) << x << "," << y;
    }
}

// Which planes travel, and chroma and chroma shape at half the rectangle.
TEST(SpritePieceCopies, PlanesTravelByLayerAndChromaTakesTheHalvedRectangle) {
  struct Case {
    bool shape, grey;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SpritePlanes sprite(3, 2), picture(2, 1);
    for (auto& s : sprite.samples)
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i % 251 + 1);
    const PieceRect rect{16, 16, 48, 32};
    CopySpriteToPicture(sprite.view, picture.view, rect, c.shape, c.grey);
    for (int p = 0; p < 6; ++p) {
      const bool travels = p <= kPlaneV || ((p == kPlaneShape || p == kPlaneChromaShape) && c.shape) ||
                           (p == kPlaneAlpha && c.grey);
      const bool half = p == kPlaneU || p == kPlaneV || p == kPlaneChromaShape;
      const PieceRect r = half ? rect.Halved() : rect;
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
          ASSERT_EQ(picture.At(p, x, y), travels ? sprite.At(p, r.left + x, r.top + y) : 0)
              << "plane " << p << " shape " << c.shape << " grey " << c.grey;
    }
    SpritePlanes emptied(3, 2);
    CopyPictureToSprite(picture.view, emptied.view, rect, c.shape, c.grey);
    for (int p = 0; p < 6; ++p) {
      const bool half = p == kPlaneU || p == kPlaneV || p == kPlaneChromaShape;
      const PieceRect r = half ? rect.Halved() : rect;
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
          ASSERT_EQ(emptied.At(p, r.left + x, r.top + y), picture.At(p, x, y)) << "plane " << p;
    }
  }
}

MacroblockMode ModeWithDc(int32_t dc) {
  MacroblockMode m;
  m.codingMode = kIntra;
  m.predictors[0].dc = dc;
  return m;
}

// The left macroblock is settled once the loop moves past it: recorded
// when new, given back its first record when an earlier piece had it.
TEST(SpritePieceMaps, LeftMacroblockIsRecordedOnceAndKeepsItsFirstDecoding) {
  SpritePlanes planes(4, 1);
  SpritePieces pieces(4, 1, planes.view, false);
  std::array<MacroblockMode, 4> row{};
  pieces.BeginPiece(0, 0, 2);
  pieces.SetPicture(1);
  EXPECT_TRUE(pieces.SpritePieceNeed(0, 0, row.data(), kBabNotDecoded));
  row[0] = ModeWithDc(100);
  EXPECT_TRUE(pieces.SpritePieceNeed(1, 0, row.data(), kBabOpaque));
  row[1] = ModeWithDc(200);
  row[1].packetNumber = 3;
  // Past the piece's width nothing is decoded, but the last column is kept.
  EXPECT_FALSE(pieces.SpritePieceNeed(2, 0, row.data(), kBabIntraCae));
  pieces.SavePredictorRow(0, row.data(), 2);

  // The next piece starts on sprite column 1.
  pieces.BeginPiece(1, 0, 3);
  pieces.SetPicture(2);
  std::array<MacroblockMode, 3> next{};
  pieces.RestorePredictorRow(0, next.data(), 3);
  EXPECT_EQ(next[0].predictors[0].dc, 200);
  EXPECT_EQ(next[1].predictors[0].dc, 0);
  EXPECT_FALSE(pieces.SpritePieceNeed(0, 0, next.data(), kBabNotDecoded));
  next[0] = ModeWithDc(999);  // whatever the loop left there
  EXPECT_TRUE(pieces.SpritePieceNeed(1, 0, next.data(), kBabNotDecoded));
  EXPECT_EQ(next[0].predictors[0].dc, 200);
  EXPECT_EQ(next[0].picture, 2u);
  // Decoded before the piece's first resync marker: in its first packet,
  // whatever packet of its own piece it lay in.
  EXPECT_EQ(next[0].packetNumber, 0);
  EXPECT_EQ(pieces.StoredBabType(0, 0), kBabIntraCae);
  next[1] = ModeWithDc(300);
  EXPECT_TRUE(pieces.SpritePieceNeed(2, 0, next.data(), kBabOpaque));
  EXPECT_TRUE(pieces.Decoded(1, 0));
  EXPECT_FALSE(pieces.Decoded(2, 0));
}

TEST(SpritePieceMaps, UpdatePiecesMarkTheLeftMacroblockAndTakeTheStoredRecord) {
  SpritePlanes planes(3, 1);
  SpritePieces pieces(3, 1, planes.view, false);
  std::array<MacroblockMode, 3> row{};
  pieces.BeginPiece(0, 0, 3);
  pieces.SetPicture(1);
  for (int col = 0; col <= 3; ++col) {
    pieces.SpritePieceNeed(col, 0, row.data(), kBabOpaque);
    if (col < 3) row[static_cast<size_t>(col)] = ModeWithDc(10 * (col + 1));
  }
  pieces.SetPicture(5);
  MacroblockMode mode;
  EXPECT_TRUE(pieces.SpritePieceUpdateNeed(0, 0, mode));
  EXPECT_EQ(mode.predictors[0].dc, 10);
  EXPECT_EQ(mode.picture, 5u);
  EXPECT_EQ(pieces.UpdateMark(0, 0), 0);
  EXPECT_TRUE(pieces.SpritePieceUpdateNeed(1, 0, mode));
  EXPECT_EQ(pieces.UpdateMark(0, 0), 2);
  EXPECT_EQ(mode.predictors[0].dc, 20);
  // A second update piece over the same macroblock: already updated.
  pieces.BeginPiece(0, 0, 2);
  EXPECT_FALSE(pieces.SpritePieceUpdateNeed(0, 0, mode));
  // Outside the sprite nothing is needed and nothing is read.
  pieces.BeginPiece(2, 0, 3);
  EXPECT_FALSE(pieces.SpritePieceUpdateNeed(1, 0, mode));
  EXPECT_EQ(pieces.UpdateMark(0, 0), 2);
}

// A piece covering the whole sprite is padded as the whole VOP is: its
// transparent and boundary macroblocks hold what the writer's padding
// model gives, in every plane.
TEST(SpritePiecePadding, APieceCoveringTheSpriteIsPaddedAsTheWholeVop) {
  for (const bool grey : {false, true})
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const std::string where = std::string(grey ? "grey-scale" : "binary") + " seed " + std::to_string(seed);
      std::mt19937 random(seed);
      ShapeTextureModel model(4, 3, grey);
      ShapeTextureVopPlan plan = RandomTextureVop(random, 12, false);
      plan.packetStarts.clear();
      plan.headerExtension = false;
      if (grey) AddRandomAlpha(random, plan);
      const std::vector<uint8_t> body = model.WriteVop(plan);
      SpritePlanes sprite(4, 3);
      SpritePieces pieces(4, 3, sprite.view, grey);
      PieceEngine engine(grey);
      ASSERT_TRUE(engine.DecodePiece(pieces, 0, 0, 4, 3, body)) << where;
      const TexturePlanes& planes = model.Planes();
      EXPECT_EQ(sprite.samples[kPlaneY], planes.y) << where;
      EXPECT_EQ(sprite.samples[kPlaneU], planes.u) << where;
      EXPECT_EQ(sprite.samples[kPlaneV], planes.v) << where;
      if (grey) {
        EXPECT_EQ(sprite.samples[kPlaneAlpha], planes.a) << where;
      }
    }
}

// The sprite data as it sends pieces: sprite_transmit_mode before each
// piece and after the last, each piece's header (quantiser, size, a bit,
// offsets) followed by its macroblock data.
struct SentPiece {
  int mode;
  SpritePieceHeader header;
  const std::vector<uint8_t>* body;
  int64_t first, bits;  // the piece's data: `bits` bits of `body` from `first` on
};

std::vector<uint8_t> PieceStream(const std::vector<SentPiece>& sent, int endMode) {
  BitWriter out;
  for (const SentPiece& p : sent) {
    out.Bits(static_cast<uint64_t>(p.mode), 2);
    out.Bits(static_cast<uint64_t>(p.header.quant), 5);
    out.Bits(static_cast<uint64_t>(p.header.width), 9).Bits(static_cast<uint64_t>(p.header.height), 9).Bit(true);
    out.Bits(static_cast<uint64_t>(p.header.xOffset), 9).Bits(static_cast<uint64_t>(p.header.yOffset), 9);
    for (int64_t i = p.first; i < p.first + p.bits; ++i)
      out.Bit((((*p.body)[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1) != 0);
  }
  out.Bits(static_cast<uint64_t>(endMode), 2);
  out.AlignZero();
  return out.Take();
}

// The two overlapping pieces of the first case, sent one after the other.
std::vector<SentPiece> OverlappingPieces(const OverlapStreams& s, const OverlapCase& c) {
  const int q = ShapeTextureModel::kQuant;
  const int64_t firstBits = s.firstModel.DataBits();
  return {{kSpritePiece, {q, c.first.cols, c.first.rows, c.first.x, c.first.y}, &s.wholeBody, 0, firstBits},
          {kSpritePiece,
           {q, c.second.cols, c.second.rows, c.second.x, c.second.y},
           &s.wholeBody,
           firstBits,
           s.wholeModel.DataBits() - firstBits}};
}

TEST(SpritePieceReader, PiecesSentInTheSpriteDataBuildTheSpriteUntilStopOrPause) {
  const OverlapCase& c = kOverlaps[0];
  for (const bool grey : {false, true})
    for (const int endMode : {kSpriteStop, kSpritePause})
      for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::string where = std::string(grey ? "grey-scale" : "binary") + " end " + std::to_string(endMode) +
                                  " seed " + std::to_string(seed);
        const OverlapStreams streams(c, grey, seed);
        SpritePlanes sprite(c.spriteCols, c.spriteRows);
        SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, grey);
        PieceEngine engine(grey);
        bool vopError = true;
        EXPECT_EQ(engine.DecodeStream(pieces, PieceStream(OverlappingPieces(streams, c), endMode), vopError), endMode)
            << where;
        EXPECT_FALSE(vopError) << where;
        ExpectSpriteHoldsTheVop(sprite, streams.wholeModel, grey, where);
      }
}

// An update piece sent after the intra piece refines the sprite as the
// P-VOP its reference, as when the pieces are decoded one by one.
TEST(SpritePieceReader, AnUpdatePieceSentAfterTheIntraPieceRefinesTheSprite) {
  std::mt19937 random(5);
  ShapeTextureModel model(4, 3, false);
  ShapeTextureVopPlan intra = RandomTextureVop(random, 12, false);
  for (ShapeTextureMbPlan& mb : intra.mbs) mb.bab.type = kBabOpaque;
  ShapeTextureVopPlan update = RandomTextureVop(random, 12, true);
  update.shapeKept = true;
  for (ShapeTextureVopPlan* plan : {&intra, &update}) {
    plan->packetStarts.clear();
    plan->headerExtension = false;
  }
  const std::vector<uint8_t> intraBody = model.WriteVop(intra);
  const int64_t intraBits = model.DataBits();
  const std::vector<uint8_t> updateBody = model.WriteVop(update);
  const SpritePieceHeader whole{ShapeTextureModel::kQuant, 4, 3, 0, 0};
  const std::vector<uint8_t> data = PieceStream(
      {{kSpritePiece, whole, &intraBody, 0, intraBits}, {kSpriteUpdate, whole, &updateBody, 0, model.DataBits()}},
      kSpriteStop);
  SpritePlanes sprite(4, 3);
  SpritePieces pieces(4, 3, sprite.view, false);
  PieceEngine engine(false);
  bool vopError = true;
  EXPECT_EQ(engine.DecodeStream(pieces, data, vopError), kSpriteStop);
  EXPECT_FALSE(vopError);
  ExpectSpriteHoldsTheVop(sprite, model, false, "update");
}

// Piece headers the sprite or the decoder's pictures have no room for, or
// that say nothing: vopError, and the sprite is left as it was.
TEST(SpritePieceReader, PiecesOutsideTheSpriteOrTooLargeAreRefusedUntouched) {
  struct Case {
    const char* name;
    int spriteCols, spriteRows;
    SpritePieceHeader header;
  };
  const int q = ShapeTextureModel::kQuant;
  const Case cases[] = {
      {"no width", 3, 3, {q, 0, 1, 0, 0}},
      {"no height", 3, 3, {q, 1, 0, 0, 0}},
      {"quantiser 0", 3, 3, {0, 1, 1, 0, 0}},
      {"past the right edge", 3, 3, {q, 2, 1, 2, 0}},
      {"past the bottom edge", 3, 3, {q, 1, 2, 0, 2}},
      {"offsets far outside", 3, 3, {q, 1, 1, 511, 511}},
      {"largest size", 3, 3, {q, 511, 511, 0, 0}},
      // Within the sprite, but wider than the decoder's pictures (4x3).
      {"wider than the pictures", 8, 8, {q, 5, 1, 0, 0}},
      {"taller than the pictures", 8, 8, {q, 1, 4, 0, 0}},
  };
  const OverlapStreams streams(kOverlaps[0], false, 1);
  for (const Case& c : cases) {
    SpritePlanes sprite(c.spriteCols, c.spriteRows);
    SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, false);
    PieceEngine engine(false);
    const std::vector<uint8_t> data =
        PieceStream({{kSpritePiece, c.header, &streams.wholeBody, 0, streams.wholeModel.DataBits()}}, kSpriteStop);
    bool vopError = false;
    EXPECT_EQ(engine.DecodeStream(pieces, data, vopError), -1) << c.name;
    EXPECT_TRUE(vopError) << c.name;
    const SpritePlanes untouched(c.spriteCols, c.spriteRows);
    EXPECT_EQ(sprite.samples, untouched.samples) << c.name;
  }
}

// Data cut anywhere, in a header, in a piece or before the closing mode.
TEST(SpritePieceReader, PiecesCutAnywhereFail) {
  const OverlapCase& c = kOverlaps[0];
  const OverlapStreams streams(c, true, 2);
  const std::vector<uint8_t> data = PieceStream(OverlappingPieces(streams, c), kSpriteStop);
  for (size_t cut = 0; cut < data.size(); ++cut) {
    SpritePlanes sprite(c.spriteCols, c.spriteRows);
    SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, true);
    PieceEngine engine(true);
    bool vopError = false;
    EXPECT_EQ(engine.DecodeStream(pieces, std::vector<uint8_t>(data.begin(), data.begin() + static_cast<ptrdiff_t>(cut)),
                                  vopError),
              -1)
        << "cut " << cut;
    EXPECT_TRUE(vopError) << "cut " << cut;
  }
}

void RunPieceStreamMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  const OverlapCase& c = kOverlaps[0];
  SpritePlanes sprite(c.spriteCols, c.spriteRows);
  SpritePieces pieces(c.spriteCols, c.spriteRows, sprite.view, true);
  PieceEngine engine(true);
  bool vopError = false;
  const int32_t mode = engine.DecodeStream(pieces, mutant, vopError);
  ASSERT_TRUE(mode == -1 ? vopError : !vopError && (mode == kSpriteStop || mode == kSpritePause));
}

TEST(SpritePieceMutation, MutatedPieceStreamsNeverReadOrWriteOutside) {
  const OverlapStreams streams(kOverlaps[0], true, 4);
  spl_test::RunMutants(PieceStream(OverlappingPieces(streams, kOverlaps[0]), kSpriteStop), &RunPieceStreamMutant);
}

}  // namespace
}  // namespace mpeg4dec_test

// Binary-only layers through the engine's picture decoder: I- and P-VOPs
// whose macroblocks carry nothing but their binary alpha blocks, with video
// packets, against the test-only shape writer's own model of the shape;
// damaged VOPs fail cleanly and the next I-VOP decodes again.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/tests/shape_test_support.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"
#include "spl/tests/mutation.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

constexpr int kCols = 5, kRows = 4, kMacroblocks = kCols * kRows;
// Numbers 0 to 19 need five bits, as four reach only 15; the deliberately wrong numbers of the
// tests must fit as well.
constexpr int kMacroblockNumberBits = 5;  // enough for 20 macroblocks

// One VOP of a binary-only layer: BABs with a video packet header (17-bit
// resync marker, macroblock_number, no header extension) before each
// packet start; `wrongNumber`, when not negative, is written as the last
// packet's macroblock_number.
std::vector<uint8_t> WriteShapeOnlyVop(ShapeModel& model, const ShapeVopPlan& plan, int wrongNumber = -1) {
  test_support::BitWriter out;
  // Writing also moves the model on: once the function returns, model.Plane() is the shape
  // expected from decoding the returned bytes.
  model.BeginVop();
  for (int i = 0; i < kMacroblocks; ++i) {
    for (int start : plan.packetStarts) {
      if (start != i) continue;
      // The stuffing brings the resync marker to a byte boundary.
      out.Bit(false).AlignOnes();
      // Only the number in the bitstream is falsified; the model is still given the true index i
      // below.
      const int number = wrongNumber >= 0 && start == plan.packetStarts.back() ? wrongNumber : i;
      out.Bits(1, 17).Bits(static_cast<uint64_t>(number), kMacroblockNumberBits).Bit(false);
      model.StartPacket(i);
    }
    // BABs are in raster order: i = 7 is column 2, row 1.
    const BabPlan& bab = plan.babs[static_cast<size_t>(i)];
    if (plan.predicted)
      model.WriteBabP(out, i % kCols, i / kCols, bab);
    else
      model.WriteBabI(out, i % kCols, i / kCols, bab);
  }
  out.Bit(false).AlignOnes();
  return out.Take();
}

// The engine's picture decoder over the core's stores, fed VOP bodies.
class ShapeOnlyEngine {
 public:
  // Sets by hand the layer and VOP fields the decoder needs, as no header bytes are parsed here.
  // The global tables must be acquired before their pointer is stored, and the stores allocated
  // and the DSP table filled before the decoder is built over them.
  ShapeOnlyEngine() {
    AcquireGlobalTables();
    headers_.tables = GlobalTables();
    headers_.layer.video_object_layer_shape = 2;
    headers_.layer.binaryOnly = true;
    headers_.vop.vop_coded = 1;
    headers_.vop.vop_width = kCols * 16;
    headers_.vop.vop_height = kRows * 16;
    SetUpDspTable(dsp_, CpuInfo{}, 0);
    stores_.Allocate(kCols * 16, kRows * 16);
    decoder_ = std::make_unique<VopDecoder>(stores_, dsp_);
  }
  ~ShapeOnlyEngine() {
    // Members are destroyed only after this body has run, so without the explicit reset the
    // decoder would outlive the global tables.
    decoder_.reset();
    ReleaseGlobalTables();
  }

  // Decodes one VOP into the current reference, as the driver does after
  // moving the references on; false on vopError.
  bool Decode(const std::vector<uint8_t>& body, bool predicted, bool coded = true) {
    // The references move on at every call, also for a VOP that is not coded or fails, so the
    // current reference is a different role holder each time and Shape() reads what this call left
    // there.
    stores_.AdvanceReferences();
    headers_.vop.vop_coding_type = predicted ? 1 : 0;
    headers_.vop.vop_coded = coded ? 1 : 0;
    CoreBitReader reader;
    reader.Bind(body.data(), body.size());
    return decoder_->DecodePicture(headers_, reader, *stores_.Slot(StoreRole::CurrentReference));
  }

  // Changes only the header fields for the following Decode calls; the stores keep their 80x64
  // picture size, so a window can be set that does not fit.
  void SetWindow(int left, int top, int width, int height) {
    headers_.vop.windowLeft = left;
    headers_.vop.windowTop = top;
    headers_.vop.vop_width = width;
    headers_.vop.vop_height = height;
  }

  // 0/1 per sample of the last decoded VOP's shape.
  std::vector<uint8_t> Shape() const {
    // Covers the whole picture in raster order, not just the window, and maps nonzero samples to 1
    // so that it compares directly with the model's plane. A slot without shape samples gives an
    // empty vector, which then differs from the expected plane.
    const FrameStore& s = *stores_.Slot(StoreRole::CurrentReference);
    std::vector<uint8_t> out;
    const Plane8& plane = s.planes[kPlaneShape];
    if (!plane.HasSamples()) return out;
    for (int y = 0; y < kRows * 16; ++y)
      for (int x = 0; x < kCols * 16; ++x) out.push_back(*plane.At(x, y) ? 1 : 0);
    return out;
  }

 private:
  HeaderParser headers_;
  DspTable dsp_;
  CoreStores stores_;
  std::unique_ptr<VopDecoder> decoder_;
};

// Model and engine live through all four pictures of a seed, so each P-VOP predicts from the shape
// before it. Comparing after every picture stops at the first one that differs instead of at a
// later one that inherited the error.
TEST(ShapeOnlyVops, IAndPVopsWithPacketsDecodeToTheWritersShape) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    ShapeModel model(kCols, kRows);
    ShapeOnlyEngine engine;
    for (int picture = 0; picture < 4; ++picture) {
      const bool predicted = picture > 0;
      const std::vector<uint8_t> body = WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, predicted));
      ASSERT_TRUE(engine.Decode(body, predicted)) << "seed " << seed << " picture " << picture;
      ASSERT_EQ(engine.Shape(), model.Plane()) << "seed " << seed << " picture " << picture;
    }
  }
}

struct PacketNumberCase {
  const char* name;
  int number;  // written for the packet starting at macroblock 13
  bool predicted;
};
class ShapeOnlyPacketTest : public testing::TestWithParam<PacketNumberCase> {};

// The first I-VOP is intact and must decode, which gives the P case a reference to predict from.
// The second VOP differs from a valid one only in its last packet's number.
TEST_P(ShapeOnlyPacketTest, PacketNumberOtherThanItsMacroblockFailsTheVop) {
  const PacketNumberCase& c = GetParam();
  std::mt19937 random(3);
  ShapeModel model(kCols, kRows);
  ShapeOnlyEngine engine;
  ASSERT_TRUE(engine.Decode(WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, false)), false));
  EXPECT_FALSE(engine.Decode(WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, c.predicted), c.number), c.predicted));
}

// 25 lies above the last index, 19, yet fits the five-bit field, so it reaches the decoder
// unchanged.
INSTANTIATE_TEST_SUITE_P(Numbers, ShapeOnlyPacketTest,
                         testing::Values(PacketNumberCase{"GoingBackInAnIVop", 3, false},
                                         PacketNumberCase{"PastTheLastMacroblock", 25, false},
                                         PacketNumberCase{"LeavingMacroblocksOutOfAPVop", 15, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeOnlyVops, VopWindowInsideThePictureDecodesOnlyItsMacroblocksAtItsPlace) {
  // A 3x2-macroblock VOP (40x20 samples, widened) at (32, 16).
  std::mt19937 random(4);
  // The model covers only the window, so its plane is 48 samples wide and starts at the window's
  // corner.
  ShapeModel model(3, 2);
  ShapeVopPlan plan;
  for (int i = 0; i < 6; ++i) {
    BabPlan bab;
    bab.type = kBabIntraCae;
    bab.mask = RandomMask(random);
    plan.babs.push_back(bab);
  }
  test_support::BitWriter out;
  model.BeginVop();
  // Written directly, without packets, because WriteShapeOnlyVop is tied to the 5x4 grid of the
  // full picture.
  for (int i = 0; i < 6; ++i) model.WriteBabI(out, i % 3, i / 3, plan.babs[static_cast<size_t>(i)]);
  out.Bit(false).AlignOnes();
  ShapeOnlyEngine engine;
  // The 40x20 window widens to whole macroblocks: 40 needs three columns (48 samples) and 20 needs
  // two rows (32 samples).
  engine.SetWindow(32, 16, 40, 20);
  ASSERT_TRUE(engine.Decode(out.Take(), false));
  const std::vector<uint8_t> shape = engine.Shape();
  for (int y = 0; y < kRows * 16; ++y)
    for (int x = 0; x < kCols * 16; ++x) {
      const bool inside = x >= 32 && x < 80 && y >= 16 && y < 48;
      // Picture coordinates are moved back into the window: (40, 20) reads model sample 4 * 48 + 8
      // = 200. Outside the widened window the shape must be 0.
      const uint8_t expected = inside ? model.Plane()[static_cast<size_t>((y - 16) * 48 + x - 32)] : 0;
      ASSERT_EQ(shape[static_cast<size_t>(y * kCols * 16 + x)], expected) << x << "," << y;
    }
}

TEST(ShapeOnlyVops, VopWindowReachingOutOfThePictureFailsTheVop) {
  ShapeOnlyEngine engine;
  // The window would span columns 48 to 111 of a picture 80 samples wide.
  engine.SetWindow(48, 0, 64, 16);
  EXPECT_FALSE(engine.Decode(std::vector<uint8_t>(64, 0x55), false));
}

TEST(ShapeOnlyVops, PVopAfterANotCodedVopPredictsFromTheShapeBeforeIt) {
  std::mt19937 random(8);
  ShapeModel model(kCols, kRows);
  ShapeOnlyEngine engine;
  ASSERT_TRUE(engine.Decode(WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, false)), false));
  const std::vector<uint8_t> intra = model.Plane();
  // The model is not called for this VOP, so it keeps the I-VOP's shape. The engine has moved its
  // references on, so the shape must be repeated into the new slot for the next P-VOP to predict
  // from the same samples as the model.
  ASSERT_TRUE(engine.Decode({}, true, false));
  EXPECT_EQ(engine.Shape(), intra) << "the not-coded VOP repeats the shape";
  ASSERT_TRUE(engine.Decode(WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, true)), true));
  EXPECT_EQ(engine.Shape(), model.Plane());
}

TEST(ShapeOnlyVops, CutVopsFailAndTheNextIVopDecodes) {
  std::mt19937 random(5);
  ShapeModel model(kCols, kRows);
  const ShapeVopPlan plan = RandomShapeVop(random, kMacroblocks, false);
  const std::vector<uint8_t> body = WriteShapeOnlyVop(model, plan);
  const std::vector<uint8_t> expected = model.Plane();
  ShapeOnlyEngine engine;
  // Starts with an empty body and leaves out at least three bytes at the end: a body of 10 bytes
  // is cut at 0, 3 and 6. Adding to cut, rather than subtracting from the unsigned size, avoids
  // wrapping on a tiny body.
  for (size_t cut = 0; cut + 2 < body.size(); cut += 3) {
    const std::vector<uint8_t> part(body.begin(), body.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_FALSE(engine.Decode(part, false)) << "cut at " << cut;
    // The same engine goes on after each failure, so state left behind by a cut VOP would show
    // here.
    ASSERT_TRUE(engine.Decode(body, false));
    ASSERT_EQ(engine.Shape(), expected) << "after the cut at " << cut;
  }
}

// The mutation loop: an I-VOP and a P-VOP built once, their mutants decoded
// after the clean I-VOP, then the clean I-VOP again.
struct MutationStreams {
  std::vector<uint8_t> intra, predicted, intraShape;
};

const MutationStreams& Streams() {
  static const MutationStreams streams = [] {
    std::mt19937 random(11);
    ShapeModel model(kCols, kRows);
    MutationStreams s;
    s.intra = WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, false));
    // Must be taken before the P-VOP is written, which moves the model on to the next shape.
    s.intraShape = model.Plane();
    s.predicted = WriteShapeOnlyVop(model, RandomShapeVop(random, kMacroblocks, true));
    return s;
  }();
  return streams;
}

void RunMutant(const std::vector<uint8_t>& mutant, bool predicted) {
  // A new engine for each mutant keeps the effects of one from reaching the next.
  ShapeOnlyEngine engine;
  ASSERT_TRUE(engine.Decode(Streams().intra, false));
  // The result is ignored, since a mutant may still be decodable; what counts is that the clean
  // I-VOP afterwards gives its exact shape.
  engine.Decode(mutant, predicted);
  ASSERT_TRUE(engine.Decode(Streams().intra, false));
  ASSERT_EQ(engine.Shape(), Streams().intraShape);
}

TEST(ShapeOnlyVops, MutatedIVopsNeverReadOrWriteOutsideAndTheNextIVopDecodes) {
  spl_test::RunMutants(Streams().intra, [](const std::vector<uint8_t>& m, std::mt19937&) { RunMutant(m, false); });
}

TEST(ShapeOnlyVops, MutatedPVopsNeverReadOrWriteOutsideAndTheNextIVopDecodes) {
  spl_test::RunMutants(Streams().predicted, [](const std::vector<uint8_t>& m, std::mt19937&) { RunMutant(m, true); });
}

}  // namespace
}  // namespace mpeg4dec_test

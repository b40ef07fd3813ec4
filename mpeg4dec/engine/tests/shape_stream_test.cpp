// Layers with binary shape, with texture or binary only, as whole streams
// through the driver and the stream API: the layer header carries no
// picture size, so the VOP windows size the pictures, growing them when a
// later window reaches further. I-, P- and B-VOPs in windows that move and
// change size between groups are delivered in display order with the
// planes and shape the test-only writers' models computed; cut and mutated
// streams never reach outside.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/store/frame_store.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/engine/tests/shape_header_writer.h"
#include "mpeg4dec/engine/tests/shape_test_support.h"
#include "mpeg4dec/engine/tests/shape_texture_writer.h"
#include "spl/tests/mutation.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

// Where one group of VOPs lies in the picture: luma position and size in
// macroblocks; `trim` samples less than whole macroblocks are coded as the
// VOP's width and height (the VOP still covers whole macroblocks).
struct GroupWindow {
  int left, top, cols, rows, trim;
};

// What a delivered picture must hold: its window and, inside it, the planes
// and shape of the model.
struct ExpectedPicture {
  int time = 0;
  int pictureWidth = 0, pictureHeight = 0;
  GroupWindow window{};
  bool texture = true;  // false in binary-only layers: the shape alone is checked
  TexturePlanes planes;
  std::vector<uint8_t> shape;
};

struct ShapeStream {
  std::vector<uint8_t> bytes;
  std::vector<ExpectedPicture> pictures;  // display order
};

void AppendBits(BitWriter& out, const std::vector<uint8_t>& bytes, int64_t bits) {
  for (int64_t i = 0; i < bits; ++i) out.Bit(((bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1) != 0);
}

// The times of a group's five VOPs in coding order: I P B P B at t, t+2,
// t+1, t+4, t+3.
int TimeInGroup(int index) { return index == 0 ? 0 : index % 2 == 1 ? index + 1 : index - 1; }

// One VOP body (its macroblock data and their length) and the planes and
// shape the writer's model says it decodes to.
struct WrittenVop {
  std::vector<uint8_t> body;
  int64_t bits = 0;
  ExpectedPicture picture;
};

// Appends one VOP, its header and then its body, to `stream` and returns
// the picture it should decode to, placed in `window`.
ExpectedPicture AppendVop(ShapeStream& stream, const ShapeLayerPlan& layer, int quant, int type, int time,
                          const GroupWindow& window, WrittenVop vop) {
  ShapeVopHeaderPlan header;
  header.type = type;
  header.timeIncrement = time;
  header.width = 16 * window.cols - window.trim;
  header.height = 16 * window.rows - window.trim;
  header.horizontalRef = window.left;
  header.verticalRef = window.top;
  header.quant = quant;
  header.alphaQuant = ShapeTextureModel::kVopAlphaQuant;
  int64_t headerBits = 0;
  const std::vector<uint8_t> headerBytes = ShapeVopHeaderBytes(layer, header, &headerBits);
  BitWriter out;
  AppendBits(out, headerBytes, headerBits + 24);
  AppendBits(out, vop.body, vop.bits);
  out.Bit(false).AlignOnes();
  test_support::Append(stream.bytes, out.Take());
  ExpectedPicture& e = vop.picture;
  e.time = time;
  e.window = window;
  return std::move(e);
}

// Groups of I P B P B, one window each, a new `Model` of the window's size
// for each group; `write(model, type, macroblocks, random)` writes one VOP
// body (type 0 I, 1 P, 2 B). The picture is as large as the windows so far.
template <typename Model, typename Write>
ShapeStream BuildGroups(const ShapeLayerPlan& layer, int quant, const std::vector<GroupWindow>& groups,
                        uint32_t seed, Write write) {
  std::mt19937 random(seed);
  ShapeStream stream;
  stream.bytes = ShapeLayerBytes(layer);
  int pictureWidth = 0, pictureHeight = 0, time = 0;
  for (const GroupWindow& g : groups) {
    pictureWidth = std::max(pictureWidth, g.left + 16 * g.cols);
    pictureHeight = std::max(pictureHeight, g.top + 16 * g.rows);
    Model model(g.cols, g.rows);
    std::vector<ExpectedPicture> group;
    for (int i = 0; i < 5; ++i) {
      const int type = i == 0 ? 0 : i % 2 == 1 ? 1 : 2;
      ExpectedPicture e =
          AppendVop(stream, layer, quant, type, time + TimeInGroup(i), g, write(model, type, g.cols * g.rows, random));
      e.pictureWidth = pictureWidth;
      e.pictureHeight = pictureHeight;
      group.push_back(std::move(e));
    }
    // Display order: I, B, P, B, P.
    for (int i : {0, 2, 1, 4, 3}) stream.pictures.push_back(std::move(group[static_cast<size_t>(i)]));
    time += 6;
  }
  return stream;
}

// One model through I P B P B ... whose references lie in `windows`, one
// each in coding order, every B-VOP in the window of the P-VOP before it:
// each P-VOP predicts from a reference that may lie elsewhere, and each
// B-VOP's past reference may too. The picture is as large as the windows
// so far; a picture shown after one that made it larger is shown at that
// size. `bWindows` (one per B-VOP, when given) places the B-VOPs in
// windows of their own.
template <typename Model, typename Write>
ShapeStream BuildMovingReferences(const ShapeLayerPlan& layer, int quant, const std::vector<GroupWindow>& windows,
                                  uint32_t seed, Write write, const std::vector<GroupWindow>& bWindows = {}) {
  std::mt19937 random(seed);
  ShapeStream stream;
  stream.bytes = ShapeLayerBytes(layer);
  Model model(windows.front().cols, windows.front().rows);
  std::vector<ExpectedPicture> pictures;
  int pictureWidth = 0, pictureHeight = 0;
  for (int i = 0; i < 2 * static_cast<int>(windows.size()) - 1; ++i) {
    const int type = i == 0 ? 0 : i % 2 == 1 ? 1 : 2;
    const GroupWindow& w = type == 2 && !bWindows.empty() ? bWindows[static_cast<size_t>(i / 2 - 1)]
                                                          : windows[static_cast<size_t>((i + 1) / 2)];
    pictureWidth = std::max(pictureWidth, w.left + 16 * w.cols);
    pictureHeight = std::max(pictureHeight, w.top + 16 * w.rows);
    if (type != 2 || !bWindows.empty()) model.MoveTo(ModelWindow{w.left, w.top, w.cols, w.rows});
    ExpectedPicture e = AppendVop(stream, layer, quant, type, TimeInGroup(i), w, write(model, type, w.cols * w.rows, random));
    e.pictureWidth = pictureWidth;
    e.pictureHeight = pictureHeight;
    pictures.push_back(std::move(e));
  }
  std::sort(pictures.begin(), pictures.end(),
            [](const ExpectedPicture& a, const ExpectedPicture& b) { return a.time < b.time; });
  for (size_t i = 1; i < pictures.size(); ++i) {
    pictures[i].pictureWidth = std::max(pictures[i].pictureWidth, pictures[i - 1].pictureWidth);
    pictures[i].pictureHeight = std::max(pictures[i].pictureHeight, pictures[i - 1].pictureHeight);
  }
  stream.pictures = std::move(pictures);
  return stream;
}

// The writer's model of a grey-scale layer.
struct GreyScaleTextureModel : ShapeTextureModel {
  GreyScaleTextureModel(int cols, int rows) : ShapeTextureModel(cols, rows, true) {}
};

// One VOP of a layer with binary (or grey-scale) shape and texture.
template <typename Model>
WrittenVop WriteTextureVop(Model& model, int type, int macroblocks, std::mt19937& random) {
  ShapeTextureVopPlan plan =
      type == 2 ? RandomTextureBVop(random, macroblocks) : RandomTextureVop(random, macroblocks, type == 1);
  if (std::is_same_v<Model, GreyScaleTextureModel>) AddRandomAlpha(random, plan);
  // Packets must start on stream bytes, which the model's VOP bodies do
  // not know: one packet per VOP.
  plan.packetStarts.clear();
  plan.headerExtension = false;
  WrittenVop vop;
  vop.body = model.WriteVop(plan);
  vop.bits = model.DataBits();
  vop.picture.planes = model.Planes();
  vop.picture.shape = model.Shape();
  return vop;
}

template <typename Model>
ShapeLayerPlan TextureLayer() {
  ShapeLayerPlan layer;
  layer.shape = std::is_same_v<Model, GreyScaleTextureModel> ? 3 : 1;
  layer.resolution = 25;  // vop_time_increment in 5 bits, as the model's header extensions
  return layer;
}

// A layer with binary (or grey-scale) shape and texture.
template <typename Model = ShapeTextureModel>
ShapeStream BuildStream(const std::vector<GroupWindow>& groups, uint32_t seed) {
  return BuildGroups<Model>(TextureLayer<Model>(), ShapeTextureModel::kQuant, groups, seed, WriteTextureVop<Model>);
}

template <typename Model = ShapeTextureModel>
ShapeStream BuildMovingStream(const std::vector<GroupWindow>& windows, uint32_t seed) {
  return BuildMovingReferences<Model>(TextureLayer<Model>(), ShapeTextureModel::kQuant, windows, seed,
                                      WriteTextureVop<Model>);
}

// One VOP of a binary-only layer: BABs alone, B-VOPs predicting theirs
// from the future reference.
WrittenVop WriteShapeOnlyVop(ShapeModel& model, int type, int macroblocks, std::mt19937& random) {
  ShapeVopPlan plan = RandomShapeVop(random, macroblocks, type != 0);
  plan.packetStarts.clear();
  // A B-VOP leaves the model as its future reference left it.
  const ShapeModel beforeB = model;
  WrittenVop vop;
  vop.body = WriteShapeVop(model, plan, &vop.bits);
  vop.picture.texture = false;
  vop.picture.shape = model.Plane();
  if (type == 2) model = beforeB;
  return vop;
}

ShapeLayerPlan ShapeOnlyLayer() {
  ShapeLayerPlan layer;
  layer.shape = 2;
  return layer;
}

// The same groups in a binary-only layer.
ShapeStream BuildShapeOnlyStream(const std::vector<GroupWindow>& groups, uint32_t seed) {
  return BuildGroups<ShapeModel>(ShapeOnlyLayer(), 0, groups, seed, WriteShapeOnlyVop);
}

ShapeStream BuildMovingShapeOnlyStream(const std::vector<GroupWindow>& windows, uint32_t seed,
                                       const std::vector<GroupWindow>& bWindows = {}) {
  return BuildMovingReferences<ShapeModel>(ShapeOnlyLayer(), 0, windows, seed, WriteShapeOnlyVop, bWindows);
}

// What the driver delivers: each picture's size, time, window and the
// planes and shape inside the window.
class WindowOutput : public OutputHook {
 public:
  struct Picture {
    int width = 0, height = 0, time = -1;
    PictureRect window;
    TexturePlanes planes;
    std::vector<uint8_t> shape;
  };

  void Deliver(const FrameStore& s) override {
    Picture p;
    p.width = s.width;
    p.height = s.height;
    p.time = s.picture.vopTimeIncrement;
    p.window = s.window;
    if (s.planeMode != PlaneMode::Rectangular && s.window.Valid()) {
      const PictureRect& w = s.window;
      p.planes.width = w.Width();
      p.planes.height = w.Height();
      for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x) {
          p.planes.y.push_back(*s.planes[kPlaneY].At(x, y));
          p.shape.push_back(*s.planes[kPlaneShape].At(x, y) ? 1 : 0);
          if (s.planeMode == PlaneMode::GreyScaleShape) p.planes.a.push_back(*s.planes[kPlaneAlpha].At(x, y));
        }
      const PictureRect& c = s.chromaWindow;
      for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) {
          p.planes.u.push_back(*s.planes[kPlaneU].At(x, y));
          p.planes.v.push_back(*s.planes[kPlaneV].At(x, y));
        }
    }
    pictures.push_back(std::move(p));
  }
  std::vector<Picture> pictures;
};

// `sized`: the picture has the size the windows so far give it (a mutant
// before the stream may have made it larger).
void ExpectPicture(const WindowOutput::Picture& got, const ExpectedPicture& want, const std::string& where,
                   bool sized = true) {
  EXPECT_EQ(got.time, want.time) << where;
  if (sized) {
    EXPECT_EQ(got.width, want.pictureWidth) << where;
    EXPECT_EQ(got.height, want.pictureHeight) << where;
  }
  const GroupWindow& w = want.window;
  ASSERT_EQ(got.window.left, w.left) << where;
  ASSERT_EQ(got.window.top, w.top) << where;
  ASSERT_EQ(got.window.Width(), 16 * w.cols) << where;
  ASSERT_EQ(got.window.Height(), 16 * w.rows) << where;
  ASSERT_EQ(got.shape, want.shape) << "shape, " << where;
  if (!want.texture) return;
  ASSERT_EQ(got.planes.y, want.planes.y) << "luma, " << where;
  ASSERT_EQ(got.planes.u, want.planes.u) << "Cb, " << where;
  ASSERT_EQ(got.planes.v, want.planes.v) << "Cr, " << where;
  ASSERT_EQ(got.planes.a, want.planes.a) << "alpha, " << where;
}

// The first group sizes the picture; the second reaches further right, so
// the picture grows (the first group's pictures are all shown before); the
// third is small, off the macroblock grid and codes a size short of whole
// macroblocks.
const std::vector<GroupWindow>& MovingWindows() {
  static const std::vector<GroupWindow> groups = {
      {16, 32, 5, 4, 0}, {64, 48, 4, 3, 0}, {2, 6, 2, 2, 6}};
  return groups;
}

// Every picture of `stream` is delivered, in display order, as the model
// made it.
void ExpectStreamDecodes(const ShapeStream& stream, const std::string& where) {
  WindowOutput output;
  DecodeWithEngine(stream.bytes, 1, output);
  ASSERT_EQ(output.pictures.size(), stream.pictures.size()) << where;
  for (size_t i = 0; i < stream.pictures.size(); ++i)
    ExpectPicture(output.pictures[i], stream.pictures[i], where + " picture " + std::to_string(i));
}

TEST(ShapeStream, PicturesAreSizedByTheVopWindowsAndDecodeToTheWritersPlanes) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildStream(MovingWindows(), seed), "seed " + std::to_string(seed));
}

// Each group alone: the picture is just as large as its window reaches.
class ShapeStreamWindow : public testing::TestWithParam<GroupWindow> {};

TEST_P(ShapeStreamWindow, OneGroupSizesThePictureToItsWindow) {
  ExpectStreamDecodes(BuildStream({GetParam()}, 7), "one group");
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeStreamWindow, testing::ValuesIn(MovingWindows()),
                         [](const testing::TestParamInfo<GroupWindow>& info) {
                           const GroupWindow& g = info.param;
                           return "At" + std::to_string(g.left) + "x" + std::to_string(g.top) + "Size" +
                                  std::to_string(g.cols) + "x" + std::to_string(g.rows) + "Trim" +
                                  std::to_string(g.trim);
                         });

TEST(ShapeStream, GreyScaleLayersDecodeIPAndBVopsInMovingWindowsToTheWritersPlanesAndAlpha) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildStream<GreyScaleTextureModel>(MovingWindows(), seed), "seed " + std::to_string(seed));
}

TEST(ShapeStream, BinaryOnlyLayersDecodeIPAndBVopsInMovingWindowsToTheWritersShapes) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildShapeOnlyStream(MovingWindows(), seed), "seed " + std::to_string(seed));
}

// References in one picture of 6 x 5 macroblocks, from the first (the
// whole picture) on: shrunk and moved, moved right, moved down, grown, off
// the macroblock grid with a trimmed size, moved left and up, and the
// whole picture again.
const std::vector<GroupWindow>& MovingReferenceWindows() {
  static const std::vector<GroupWindow> windows = {{0, 0, 6, 5, 0},  {16, 16, 3, 2, 0}, {32, 16, 3, 2, 0},
                                                   {32, 32, 3, 2, 0}, {16, 8, 5, 4, 0},  {2, 6, 4, 3, 6},
                                                   {30, 18, 4, 3, 0}, {0, 0, 6, 5, 0}};
  return windows;
}

TEST(ShapeStream, PAndBVopsPredictFromReferencesInOtherWindowsToTheWritersPlanes) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildMovingStream(MovingReferenceWindows(), seed), "seed " + std::to_string(seed));
}

TEST(ShapeStream, GreyScalePAndBVopsPredictFromReferencesInOtherWindowsToTheWritersPlanesAndAlpha) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildMovingStream<GreyScaleTextureModel>(MovingReferenceWindows(), seed),
                        "seed " + std::to_string(seed));
}

TEST(ShapeStream, BinaryOnlyPAndBVopsPredictFromReferencesInOtherWindowsToTheWritersShapes) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildMovingShapeOnlyStream(MovingReferenceWindows(), seed), "seed " + std::to_string(seed));
}

// As the decoder filter sees it: the picture format is the size the
// window gives (a layer header after it included), and each picture arrives whole in the caller's I420 buffer
// with the object where its window lies.
TEST(ShapeStream, TheStreamApiDeliversWholePicturesWithTheObjectInItsWindow) {
  const GroupWindow window{16, 32, 5, 4, 0};
  const int width = 96, height = 96;
  ShapeStream stream = BuildStream({window}, 3);
  // A repeated layer header leaves the picture format as the windows made it.
  ShapeLayerPlan layer;
  layer.resolution = 25;
  test_support::Append(stream.bytes, ShapeLayerBytes(layer));
  StreamPtr s(CreateDecoderStream());
  ASSERT_EQ(s->Control(s.get(), 0, DECODER_CMD_RESET, nullptr, 0), 0);
  std::vector<uint8_t> buffer(width * height * 3 / 2);
  DecoderOutputDesc desc{};
  desc.width = width;
  desc.height = height;
  desc.fourcc = MakeFourCC('I', '4', '2', '0');
  desc.buffer = buffer.data();
  desc.bufferSize = buffer.size();
  s->Control(s.get(), 0, DECODER_CMD_OPEN, &desc, sizeof desc);
  std::vector<std::vector<uint8_t>> shown;
  auto collect = [&] {
    if (s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & 1) shown.push_back(buffer);
  };
  for (int tries = 0; tries < 20; ++tries) {
    const int32_t r = s->Push(s.get(), stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()));
    collect();
    if (r != 0) break;
  }
  for (int i = 0; i < 20 && s->Push(s.get(), nullptr, 0) != 0; ++i) collect();

  PictureFormat* format = nullptr;
  ASSERT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_FORMAT, &format, sizeof format), 0);
  EXPECT_EQ(format->width, width);
  EXPECT_EQ(format->height, height);
  ASSERT_EQ(shown.size(), stream.pictures.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const TexturePlanes& want = stream.pictures[i].planes;
    TexturePlanes got;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        got.y.push_back(shown[i][static_cast<size_t>((window.top + y) * width + window.left + x)]);
    const uint8_t* u = shown[i].data() + width * height;
    const uint8_t* v = u + width * height / 4;
    for (int y = 0; y < want.height / 2; ++y)
      for (int x = 0; x < want.width / 2; ++x) {
        const size_t at = static_cast<size_t>((window.top / 2 + y) * (width / 2) + window.left / 2 + x);
        got.u.push_back(u[at]);
        got.v.push_back(v[at]);
      }
    ASSERT_EQ(got.y, want.y) << "luma, picture " << i;
    ASSERT_EQ(got.u, want.u) << "Cb, picture " << i;
    ASSERT_EQ(got.v, want.v) << "Cr, picture " << i;
  }
}

// P-VOPs whose windows reach past the picture make it larger: the pictures
// of the old size are shown first, and the references, moved into the
// larger stores, predict the P-VOP and the B-VOP after it, their texture
// repeated beyond their windows into the new part of the picture and
// their shape transparent there.
const std::vector<GroupWindow>& GrowingWindows() {
  static const std::vector<GroupWindow> windows = {
      {0, 0, 2, 2, 0}, {16, 16, 3, 2, 0}, {48, 8, 2, 3, 0}, {0, 0, 4, 3, 0}, {2, 6, 6, 4, 6}, {64, 48, 2, 2, 0}};
  return windows;
}

TEST(ShapeStream, PVopsWhoseWindowsMakeThePictureLargerPredictFromTheirReferences) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildMovingStream(GrowingWindows(), seed), "seed " + std::to_string(seed));
}

TEST(ShapeStream, GreyScalePVopsWhoseWindowsMakeThePictureLargerPredictFromTheirReferences) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildMovingStream<GreyScaleTextureModel>(GrowingWindows(), seed),
                        "seed " + std::to_string(seed));
}

TEST(ShapeStream, BinaryOnlyPVopsWhoseWindowsMakeThePictureLargerPredictFromTheirReferences) {
  for (uint32_t seed = 1; seed <= 6; ++seed)
    ExpectStreamDecodes(BuildMovingShapeOnlyStream(GrowingWindows(), seed), "seed " + std::to_string(seed));
}

// B-VOPs whose own windows reach past the picture (further right, further
// down, both, or larger than their references') make it larger too: the
// pictures before them are shown at the old size, each B-VOP decodes from
// its references moved into the larger stores, and the reference held for
// after it is shown after it, at the new size.
TEST(ShapeStream, BVopsWhoseWindowsMakeThePictureLargerAreShownBeforeTheirFutureReference) {
  const std::vector<GroupWindow> references = {{0, 0, 2, 2, 0}, {16, 0, 2, 2, 0}, {0, 16, 2, 2, 0}, {0, 0, 2, 2, 0}};
  const std::vector<GroupWindow> bVops = {{32, 0, 2, 2, 0}, {16, 32, 3, 2, 0}, {0, 0, 5, 4, 0}};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const ShapeStream stream = BuildMovingShapeOnlyStream(references, seed, bVops);
    ASSERT_EQ(stream.pictures[1].pictureWidth, 64) << "the first B-VOP grows the picture";
    ExpectStreamDecodes(stream, "seed " + std::to_string(seed));
  }
}

// What post-processing and the records' readers see of each delivered
// picture: its records and quantisers in the picture's macroblock grid.
class RecordOutput : public OutputHook {
 public:
  void Deliver(const FrameStore& s) override {
    const std::string where = "picture " + std::to_string(count++);
    ASSERT_EQ(s.picture.info.mb_width, static_cast<uint32_t>(s.mbWidth)) << where;
    ASSERT_EQ(s.picture.info.mb_height, static_cast<uint32_t>(s.mbHeight)) << where;
    ASSERT_EQ(s.picture.info.macroblocks, s.macroblockInfo.data()) << where;
    ASSERT_EQ(s.macroblockInfo.size(), static_cast<size_t>(s.mbWidth * s.mbHeight)) << where;
    // The picture macroblock that holds the centre of each of the window's.
    std::vector<bool> under(s.macroblockInfo.size(), false);
    for (int y = s.window.top + 8; y < s.window.bottom; y += 16)
      for (int x = s.window.left + 8; x < s.window.right; x += 16)
        under[static_cast<size_t>(y / 16 * s.mbWidth + x / 16)] = true;
    for (size_t i = 0; i < under.size(); ++i) {
      const MacroblockInfo& info = s.macroblockInfo[i];
      const std::string at = where + ", macroblock " + std::to_string(i % static_cast<size_t>(s.mbWidth)) + "," +
                             std::to_string(i / static_cast<size_t>(s.mbWidth));
      if (under[i]) {
        // Every macroblock of a shape VOP codes at least its bab_type.
        ASSERT_GT(info.bits, 0) << at;
        ASSERT_EQ(s.quantisers[i], info.quantiser) << at;
      } else {
        const MacroblockInfo zero{};
        ASSERT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << at << " lies outside the window";
        ASSERT_EQ(s.quantisers[i], 1) << at << " lies outside the window";
      }
    }
  }
  int count = 0;
};

// Windows narrower than the picture, moved right and down, off the
// macroblock grid, pictures grown by P- and B-VOPs, and a reference held for
// display moved into the larger stores: every record sits under its VOP's
// window in the picture's grid.
TEST(ShapeStream, RecordsAndQuantisersLieUnderTheWindowInThePicturesMacroblockGrid) {
  const std::vector<std::pair<std::string, ShapeStream>> streams = {
      {"groups", BuildStream(MovingWindows(), 4)},
      {"moving references", BuildMovingStream(MovingReferenceWindows(), 4)},
      {"growing", BuildMovingStream(GrowingWindows(), 4)},
      {"binary only", BuildMovingShapeOnlyStream(MovingReferenceWindows(), 4)},
      {"held reference moved into larger stores",
       BuildMovingShapeOnlyStream({{0, 0, 2, 2, 0}, {16, 0, 2, 2, 0}, {0, 16, 2, 2, 0}, {0, 0, 2, 2, 0}}, 4,
                                  {{32, 0, 2, 2, 0}, {16, 32, 3, 2, 0}, {0, 0, 5, 4, 0}})}};
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    RecordOutput output;
    DecodeWithEngine(stream.bytes, 1, output);
    EXPECT_EQ(output.count, static_cast<int>(stream.pictures.size()));
  }
}

// A window above or left of the picture's corner cannot be placed: that
// VOP is lost, and the layer goes on with the next I-VOP.
TEST(ShapeStream, AWindowLeftOfThePictureIsNotDecodedAndTheNextGroupIs) {
  const ShapeStream placed = BuildStream({{16, 16, 2, 2, 0}}, 9);
  ShapeStream stream = BuildStream({{-16, 16, 2, 2, 0}}, 9);
  const ShapeStream after = BuildStream({{16, 16, 2, 2, 0}, {16, 16, 2, 2, 0}}, 9);
  // The second group of `after`, behind the unplaceable one.
  const size_t layerBytes = ShapeLayerBytes(ShapeLayerPlan{}).size();
  const size_t firstGroup = placed.bytes.size() - layerBytes;
  stream.bytes.insert(stream.bytes.end(), after.bytes.begin() + static_cast<ptrdiff_t>(layerBytes + firstGroup),
                      after.bytes.end());
  WindowOutput output;
  DecodeWithEngine(stream.bytes, 1, output);
  ASSERT_FALSE(output.pictures.empty());
  ExpectPicture(output.pictures.back(), after.pictures.back(), "the last picture");
}

// A P-VOP whose window starts left of or above the picture's corner
// (vop_horizontal_mc_spatial_ref and vop_vertical_mc_spatial_ref are
// signed) cannot be placed: the pictures before it are shown as the model
// made them, it and the B-VOP before it are lost, and the next group
// decodes.
class ShapeStreamNegativeWindow : public testing::TestWithParam<GroupWindow> {};

TEST_P(ShapeStreamNegativeWindow, APVopThereIsLostAndTheNextGroupDecodes) {
  const ShapeStream moving = BuildMovingStream({{0, 0, 4, 3, 0}, {16, 16, 2, 2, 0}, GetParam()}, 13);
  const ShapeStream after = BuildStream({{0, 0, 4, 3, 0}, {16, 16, 2, 2, 0}}, 13);
  const std::vector<Unit> afterUnits = SplitUnits(after.bytes);
  std::vector<uint8_t> bytes = moving.bytes;
  bytes.insert(bytes.end(), after.bytes.begin() + static_cast<ptrdiff_t>(afterUnits[6].begin), after.bytes.end());
  WindowOutput output;
  DecodeWithEngine(bytes, 1, output);
  ASSERT_GE(output.pictures.size(), 4u);
  for (size_t i = 0; i < 3; ++i)
    ExpectPicture(output.pictures[i], moving.pictures[i], "picture " + std::to_string(i) + " before the P-VOP");
  ExpectPicture(output.pictures.back(), after.pictures.back(), "the next group's last picture");
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeStreamNegativeWindow,
                         testing::Values(GroupWindow{-16, 16, 2, 2, 0}, GroupWindow{16, -16, 2, 2, 0},
                                         GroupWindow{-2, -2, 2, 2, 0}, GroupWindow{-4096, 0, 2, 2, 0}),
                         [](const testing::TestParamInfo<GroupWindow>& info) {
                           auto name = [](int v) { return (v < 0 ? "Minus" : "") + std::to_string(std::abs(v)); };
                           return "At" + name(info.param.left) + "x" + name(info.param.top);
                         });

enum class LayerKind { WithTexture, BinaryOnly, GreyScale, Growing };

// Two groups in different windows, with texture, binary only or with
// grey-scale alpha; or P-VOPs whose windows make the picture grow.
const ShapeStream& DamageStream(LayerKind kind) {
  static const std::vector<GroupWindow> groups = {{16, 32, 3, 2, 0}, {48, 16, 2, 3, 0}};
  static const std::vector<GroupWindow> growing(GrowingWindows().begin(), GrowingWindows().begin() + 4);
  static const ShapeStream texture = BuildStream(groups, 11), shapeOnly = BuildShapeOnlyStream(groups, 11),
                           grey = BuildStream<GreyScaleTextureModel>(groups, 11),
                           grown = BuildMovingStream(growing, 11);
  switch (kind) {
    case LayerKind::BinaryOnly: return shapeOnly;
    case LayerKind::GreyScale: return grey;
    case LayerKind::Growing: return grown;
    default: return texture;
  }
}

class ShapeStreamDamage : public testing::TestWithParam<LayerKind> {};

std::string LayerName(const testing::TestParamInfo<LayerKind>& info) {
  switch (info.param) {
    case LayerKind::BinaryOnly: return "BinaryOnly";
    case LayerKind::GreyScale: return "GreyScale";
    case LayerKind::Growing: return "GrowingPicture";
    default: return "WithTexture";
  }
}

TEST_P(ShapeStreamDamage, CutStreamsNeverReachOutside) {
  const ShapeStream& stream = DamageStream(GetParam());
  for (size_t cut = 0; cut < stream.bytes.size(); ++cut) {
    const std::vector<uint8_t> part(stream.bytes.begin(), stream.bytes.begin() + static_cast<ptrdiff_t>(cut));
    WindowOutput output;
    DecodeWithEngine(part, 1, output);
    EXPECT_LE(output.pictures.size(), stream.pictures.size()) << "cut at " << cut;
  }
}

// A mutant, then the whole stream again: whatever the mutant left, the
// clean stream's last picture decodes as the model made it.
template <LayerKind kKind>
void RunStreamMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  const ShapeStream& stream = DamageStream(kKind);
  std::vector<uint8_t> bytes = mutant;
  bytes.insert(bytes.end(), stream.bytes.begin(), stream.bytes.end());
  WindowOutput output;
  DecodeWithEngine(bytes, 1, output);
  ASSERT_FALSE(output.pictures.empty());
  ExpectPicture(output.pictures.back(), stream.pictures.back(), "the clean stream's last picture", false);
}

TEST_P(ShapeStreamDamage, MutatedStreamsNeverReadOrWriteOutsideAndTheCleanStreamDecodesAfter) {
  const LayerKind kind = GetParam();
  spl_test::RunMutants(DamageStream(kind).bytes, kind == LayerKind::BinaryOnly  ? &RunStreamMutant<LayerKind::BinaryOnly>
                                                 : kind == LayerKind::GreyScale ? &RunStreamMutant<LayerKind::GreyScale>
                                                 : kind == LayerKind::Growing   ? &RunStreamMutant<LayerKind::Growing>
                                                                                : &RunStreamMutant<LayerKind::WithTexture>);
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeStreamDamage,
                         testing::Values(LayerKind::WithTexture, LayerKind::BinaryOnly, LayerKind::GreyScale,
                                         LayerKind::Growing),
                         LayerName);

}  // namespace
}  // namespace mpeg4dec_test

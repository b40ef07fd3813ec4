#pragma once
// The engine's picture decoder set up for a layer with binary or grey-scale
// shape and texture, decoding VOP bodies of the test-only shape writer into
// its own stores, with the VOP window's planes read back for comparison
// with the writer's model.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/tests/shape_texture_writer.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec_test {

using namespace mpeg4dec;

// A 5x4-macroblock VOP at (16, 32) in a 7x6-macroblock picture.
constexpr int kCols = 5, kRows = 4, kMacroblocks = kCols * kRows;
constexpr int kLeft = 16, kTop = 32, kPictureWidth = 112, kPictureHeight = 96;

class ShapeTextureEngine {
 public:
  explicit ShapeTextureEngine(bool partitioned = false, bool grey = false, bool reversible = false) : grey_(grey) {
    AcquireGlobalTables();
    headers_.tables = GlobalTables();
    LayerState& l = headers_.layer;
    l.video_object_layer_shape = grey ? 3 : 1;
    l.workingShape = grey ? 2 : 1;
    l.obmc_disable = 1;
    l.timeIncrementBits = ShapeTextureModel::kTimeIncrementBits;
    l.vop_time_increment_resolution = 25;
    l.data_partitioned = partitioned ? 1 : 0;
    l.reversible_vlc = reversible ? 1 : 0;
    VopState& v = headers_.vop;
    v.vop_coded = 1;
    v.intraQuant = v.quant = ShapeTextureModel::kQuant;
    v.vop_alpha_quant = ShapeTextureModel::kVopAlphaQuant;
    v.vop_fcode_forward = v.vop_fcode_backward = 1;
    v.windowLeft = kLeft;
    v.windowTop = kTop;
    v.vop_width = kCols * 16;
    v.vop_height = kRows * 16;
    SetUpDspTable(dsp_, CpuInfo{}, 0);
    stores_.Allocate(kPictureWidth, kPictureHeight);
    decoder_ = std::make_unique<VopDecoder>(stores_, dsp_);
  }
  // Interlaced layers: field DCT and field vectors may be coded.
  void SetInterlaced(bool interlaced) { headers_.layer.interlaced = interlaced ? 1 : 0; }
  ~ShapeTextureEngine() {
    decoder_.reset();
    ReleaseGlobalTables();
  }

  // Decodes one I- or P-VOP body into the current reference and pads its
  // borders, as the driver does; false on vopError. References lie two
  // ticks apart.
  bool Decode(const std::vector<uint8_t>& body, bool predicted) {
    stores_.AdvanceReferences();
    headers_.vop.vop_coding_type = predicted ? 1 : 0;
    referenceTime_ = predicted ? referenceTime_ + ShapeTextureModel::kTrd : 0;
    headers_.vop.vop_time_increment = referenceTime_;
    last_ = StoreRole::CurrentReference;
    return DecodeInto(body, true);
  }
  // A VOP with vop_coded 0 after the last reference: the picture and
  // shape of the reference before it, in its window.
  bool DecodeNotCoded() {
    headers_.vop.vop_coded = 0;
    const bool ok = Decode({0}, true);
    headers_.vop.vop_coded = 1;
    return ok;
  }
  // Moves the window of the VOPs written next, and sizes it.
  void MoveWindow(int left, int top, int cols = kCols, int rows = kRows) {
    headers_.vop.windowLeft = left_ = left;
    headers_.vop.windowTop = top_ = top;
    headers_.vop.vop_width = 16 * (cols_ = cols);
    headers_.vop.vop_height = 16 * (rows_ = rows);
  }

  // A B-VOP between the last two references.
  bool DecodeB(const std::vector<uint8_t>& body) {
    headers_.vop.vop_coding_type = 2;
    headers_.vop.vop_time_increment = referenceTime_ - ShapeTextureModel::kTrd + ShapeTextureModel::kTrb;
    last_ = StoreRole::BTarget;
    return DecodeInto(body, false);
  }

  // The VOP window's planes of the last decoded VOP, or of another store.
  TexturePlanes Planes() const { return Planes(last_); }
  TexturePlanes Planes(StoreRole role) const {
    const FrameStore& s = *stores_.Slot(role);
    TexturePlanes p;
    p.width = cols_ * 16;
    p.height = rows_ * 16;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.y.push_back(*s.planes[kPlaneY].At(left_ + x, top_ + y));
    for (int y = 0; y < p.height / 2; ++y)
      for (int x = 0; x < p.width / 2; ++x) {
        p.u.push_back(*s.planes[kPlaneU].At(left_ / 2 + x, top_ / 2 + y));
        p.v.push_back(*s.planes[kPlaneV].At(left_ / 2 + x, top_ / 2 + y));
      }
    if (grey_)
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.a.push_back(*s.planes[kPlaneAlpha].At(left_ + x, top_ + y));
    return p;
  }

  std::vector<uint8_t> Shape() const { return Shape(last_); }
  std::vector<uint8_t> Shape(StoreRole role) const {
    const FrameStore& s = *stores_.Slot(role);
    std::vector<uint8_t> out;
    for (int y = 0; y < rows_ * 16; ++y)
      for (int x = 0; x < cols_ * 16; ++x) out.push_back(*s.planes[kPlaneShape].At(left_ + x, top_ + y) ? 1 : 0);
    return out;
  }

 private:
  bool DecodeInto(const std::vector<uint8_t>& body, bool reference) {
    CoreBitReader reader;
    reader.Bind(body.data(), body.size());
    FrameStore& target = *stores_.Slot(last_);
    const bool ok = decoder_->DecodePicture(headers_, reader, target);
    if (reference) PadFrameStore(target);
    return ok;
  }

  bool grey_;
  int left_ = kLeft, top_ = kTop, cols_ = kCols, rows_ = kRows;
  StoreRole last_ = StoreRole::CurrentReference;
  int referenceTime_ = 0;
  HeaderParser headers_;
  DspTable dsp_;
  CoreStores stores_;
  std::unique_ptr<VopDecoder> decoder_;
};

inline void ExpectPlanes(const TexturePlanes& decoded, const TexturePlanes& model, const std::string& where) {
  ASSERT_EQ(decoded.y, model.y) << "luma, " << where;
  ASSERT_EQ(decoded.u, model.u) << "Cb, " << where;
  ASSERT_EQ(decoded.v, model.v) << "Cr, " << where;
  ASSERT_EQ(decoded.a, model.a) << "alpha, " << where;
}

}  // namespace mpeg4dec_test

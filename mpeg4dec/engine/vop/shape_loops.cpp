// VOPs of layers with shape: every macroblock starts with its binary alpha
// block, decoded into the VOP's shape plane; binary-only layers stop there.
#include <algorithm>
#include <cstring>

#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr int32_t kI = 0, kP = 1, kB = 2;

}  // namespace

// Gives the decode target its shape planes and points the BAB decoder at
// them and at the reference's shape. False, with vopError, when memory fails.
bool VopDecoder::BeginShapeVop() {
  const PlaneMode mode = h_->layer.video_object_layer_shape == 3 ? PlaneMode::GreyScaleShape : PlaneMode::BinaryShape;
  if (current_->planeMode != mode && !AllocateShapePlanes(*current_, mode, stores_.gate)) {
    Fail();
    return false;
  }
  // The VOP covers its window, rounded up to whole macroblocks, and only
  // those macroblocks are coded.
  const VopState& v = h_->vop;
  if (!SetShapeWindow(*current_, v.windowLeft, v.windowTop, v.vop_width, v.vop_height)) {
    Fail();
    return false;
  }
  KeepStorePlanes();
  mbWidth_ = WindowMbCols(*current_);
  mbHeight_ = WindowMbRows(*current_);
  windowRecords_ = true;
  ClearPictureRecords();
  // Macroblocks a packet leaves out keep no shape of an older picture.
  ClearShapePlanes(*current_);
  ShapeVopSetup setup;
  setup.tables = tables_;
  setup.plane = ShapeWindowView(*current_);
  // A reference without shape planes (none decoded yet) reads as transparent.
  // B-VOPs predict their shape from the future reference, the last decoded.
  if (codingType_ == kP && reference_ != nullptr) setup.previous = ShapeWindowView(*reference_);
  if (codingType_ == kB && future_ != nullptr) setup.previous = ShapeWindowView(*future_);
  setup.mbCols = mbWidth_;
  setup.mbRows = mbHeight_;
  setup.interlaced = interlaced_;
  setup.changeConvRatioDisable = v.change_conv_ratio_disable != 0;
  setup.textureVectorsPredict = !h_->layer.binaryOnly && codingType_ == kP;
  bab_.BeginVop(setup);
  bab_.StartPacket(0);
  return true;
}

void VopDecoder::CopyNotCodedShape() {
  const PlaneMode mode = h_->layer.video_object_layer_shape == 3 ? PlaneMode::GreyScaleShape : PlaneMode::BinaryShape;
  if (current_->planeMode != mode && !AllocateShapePlanes(*current_, mode, stores_.gate)) {
    Fail();
    return;
  }
  ClearShapePlanes(*current_);
  current_->window = reference_->window;
  current_->chromaWindow = reference_->chromaWindow;
  KeepStorePlanes();
  const ShapePlaneView from = ShapeWindowView(*reference_), to = ShapeWindowView(*current_);
  if (from.data == nullptr || to.data == nullptr) return;
  const int rows = std::min(from.height, to.height);
  const size_t width = static_cast<size_t>(std::min(from.width, to.width));
  for (int r = 0; r < rows; ++r) std::memcpy(to.data + r * to.stride, from.data + r * from.stride, width);
}

void VopDecoder::DecodeShapeOnlyVop() {
  if (!BeginShapeVop()) return;
  const int total = mbWidth_ * mbHeight_;
  const int markerLength = ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, true);
  int32_t error = 0;
  for (int mb = 0; mb < total && !vopError_;) {
    if (mb > 0 && IsResyncMarkerNext(*reader_, markerLength)) {
      if (!StartVideoPacket(mb, codingType_ == kI, mb)) break;
      bab_.StartPacket(mb);
    }
    const size_t index = static_cast<size_t>(mb);
    StartMacroblock(index);
    const int64_t start = reader_->BitsLeft();
    const int col = mb % mbWidth_, row = mb / mbWidth_;
    // B-VOPs predict their BABs from the future reference as P-VOPs do
    // from the past one.
    if (codingType_ == kI) bab_.DecodeBabI(*reader_, error, col, row, babResult_);
    else bab_.DecodeBabP(*reader_, error, col, row, ShapeMvCandidates{}, babResult_);
    if (error || reader_->Overrun()) Fail();
    // The macroblock modes are the last reference's, which B-VOPs are not.
    if (codingType_ != kB) {
      MacroblockMode& mode = modes_[index];
      mode.codingMode = codingType_ == kI ? kIntra : kInter;
      mode.cbpc = mode.cbpy = 0;
    }
    RecordMacroblock(index, false, start - reader_->BitsLeft(), 0, 0);
    ++mb;
  }
  // Nor does a B-VOP's babType grid become the previous one: the next
  // P-VOP's bab_type codes refer to the future reference's.
  if (codingType_ != kB) bab_.EndVop();
}

}  // namespace mpeg4dec

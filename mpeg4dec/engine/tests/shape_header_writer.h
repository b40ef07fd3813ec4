#pragma once
// Test-only writer of layer and VOP headers of layers with shape (binary,
// binary only, grey-scale), for the header parsers and whole shape
// streams. Each unit starts with its 00 00 01 prefix.

#include <array>
#include <cstdint>
#include <vector>

namespace mpeg4dec_test {

struct ShapeLayerPlan {
  int shape = 1;  // as coded: 1 binary, 2 binary only, 3 grey-scale
  int verid = 1;
  int resolution = 25;
  bool interlaced = false;
  int sadctDisable = 1;        // version 2 layers
  int binaryOnlyScalable = 0;  // version 2 binary-only layers
  bool resyncMarkerDisable = true;
  int gmcPoints = 0;  // version 2 layers with texture: sprite_enable 2 (GMC) with that many points
  // Grey-scale layers: video_object_layer_shape_extension (version 2),
  // no_gray_quant_update, and with MPEG quantisation the alpha intra matrix
  // (raster order; the other three matrices are the defaults).
  int shapeExtension = 0;
  bool noGrayQuantUpdate = false;
  bool mpegQuant = false;
  std::array<uint8_t, 64> greyIntraMatrix{};
};

struct ShapeVopHeaderPlan {
  int type = 0;  // 0 I, 1 P, 2 B
  int timeIncrement = 0;
  int width = 64, height = 48, horizontalRef = 0, verticalRef = 0;
  bool lastWindowMarker = true;
  bool changeConvRatioDisable = false;
  int constantAlpha = -1;  // -1: not coded
  int quant = 8, alphaQuant = 16, fcode = 1;
  int shapeCodingType = 1;  // P- and B-VOPs
};

std::vector<uint8_t> ShapeLayerBytes(const ShapeLayerPlan& plan);
// The header of one VOP of `layer`, not byte aligned at its end: the
// macroblock data follows; `bits` takes its length after the prefix.
std::vector<uint8_t> ShapeVopHeaderBytes(const ShapeLayerPlan& layer, const ShapeVopHeaderPlan& vop,
                                         int64_t* bits = nullptr);

}  // namespace mpeg4dec_test

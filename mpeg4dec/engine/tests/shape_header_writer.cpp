/*
 * Builds, bit by bit, the layer header and VOP header that a plan struct describes, start code
 * included. Both functions append fields to a BitWriter in coded order, so the order of the calls
 * is the syntax itself. A field that depends on shape, version or VOP type must be left out
 * entirely when its condition fails, since a stray bit shifts everything after it. The VOP header
 * takes the layer plan too, because shape, interlacing and resolution decide which of its fields
 * exist and how wide they are.
 */
#include "mpeg4dec/engine/tests/shape_header_writer.h"

#include "mpeg4dec/engine/standard_tables.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

using test_support::BitWriter;

namespace {

// Smallest width, at least 1, that holds 0 to resolution - 1: 25 gives 5 bits (16 < 25 <= 32), and
// 1 still gives 1.
int IncrementBits(int resolution) {
  int bits = 1;
  while ((1 << bits) < resolution) ++bits;
  return bits;
}

}  // namespace

std::vector<uint8_t> ShapeLayerBytes(const ShapeLayerPlan& p) {
  BitWriter w;
  w.Bytes({0x00, 0x00, 0x01, 0x20});
  w.Bit(false).Bits(3, 8);  // random_accessible_vol, core object type
  if (p.verid != 1)
    w.Bit(true).Bits(static_cast<uint64_t>(p.verid), 4).Bits(1, 3);
  else
    w.Bit(false);
  w.Bits(1, 4).Bit(false);  // square samples, no control parameters
  w.Bits(static_cast<uint64_t>(p.shape), 2);
  if (p.shape == 3 && p.verid != 1) w.Bits(static_cast<uint64_t>(p.shapeExtension), 4);
  w.Bit(true).Bits(static_cast<uint64_t>(p.resolution), 16).Bit(true).Bit(false);
  if (p.shape == 2) {
    if (p.verid != 1) w.Bit(p.binaryOnlyScalable != 0);
    w.Bit(p.resyncMarkerDisable);
  } else {
    w.Bit(p.interlaced).Bit(true);     // obmc disabled
    if (p.gmcPoints > 0)               // GMC: points, accuracy, no brightness change
      w.Bits(2, 2).Bits(static_cast<uint64_t>(p.gmcPoints), 6).Bits(0, 2).Bit(false);
    else
      w.Bits(0, p.verid == 1 ? 1 : 2);  // no sprite
    if (p.verid != 1) w.Bit(p.sadctDisable != 0);
    w.Bit(false);                      // 8-bit
    if (p.shape == 3) w.Bit(p.noGrayQuantUpdate).Bits(0, 2);  // composition
    w.Bit(p.mpegQuant);
    if (p.mpegQuant) {
      w.Bit(false).Bit(false);  // default intra and non-intra matrices
      if (p.shape == 3) {
        // The alpha intra matrix in zigzag order, whole; default non-intra.
        w.Bit(true);
        // ScanZigzag turns the coded position into a raster index, so the plan's matrix can stay
        // in raster order.
        for (int i = 0; i < 64; ++i) w.Bits(p.greyIntraMatrix[mpeg4dec::ScanZigzag[i]], 8);
        w.Bit(false);
      }
    }
    if (p.verid != 1) w.Bit(false);    // quarter_sample
    w.Bit(true);                       // no complexity estimation
    w.Bit(p.resyncMarkerDisable).Bit(false);
    if (p.verid != 1) w.Bit(false).Bit(false);
    w.Bit(false);                      // not scalable
  }
  // Stuffing is a zero, then ones up to the byte boundary; if the zero itself completes the byte,
  // no ones follow.
  w.Bit(false);
  while (!w.Aligned()) w.Bit(true);
  return w.Take();
}

std::vector<uint8_t> ShapeVopHeaderBytes(const ShapeLayerPlan& layer, const ShapeVopHeaderPlan& v, int64_t* bits) {
  BitWriter w;
  w.Bytes({0x00, 0x00, 0x01, 0xB6});
  w.Bits(static_cast<uint64_t>(v.type), 2).Bit(false).Bit(true);
  w.Bits(static_cast<uint64_t>(v.timeIncrement), IncrementBits(layer.resolution)).Bit(true).Bit(true);
  const bool binaryOnly = layer.shape == 2;
  if (!binaryOnly && v.type == 1) w.Bit(false);  // rounding
  w.Bits(static_cast<uint64_t>(v.width), 13).Bit(true).Bits(static_cast<uint64_t>(v.height), 13).Bit(true);
  // The mask keeps the low 13 bits of a negative offset in two's complement: -16 is written as
  // 0x1FF0.
  w.Bits(static_cast<uint64_t>(v.horizontalRef) & 0x1FFF, 13).Bit(true);
  w.Bits(static_cast<uint64_t>(v.verticalRef) & 0x1FFF, 13).Bit(v.lastWindowMarker);
  w.Bit(v.changeConvRatioDisable);
  w.Bit(v.constantAlpha >= 0);
  if (v.constantAlpha >= 0) w.Bits(static_cast<uint64_t>(v.constantAlpha), 8);
  if (!binaryOnly) {
    w.Bits(0, 3);  // intra_dc_vlc_thr
    if (layer.interlaced) w.Bit(false).Bit(false);
    w.Bits(static_cast<uint64_t>(v.quant), 5);
    if (layer.shape == 3) w.Bits(static_cast<uint64_t>(v.alphaQuant), 6);
    if (v.type != 0) w.Bits(static_cast<uint64_t>(v.fcode), 3);
    // A B-VOP carries a second, backward fcode; the plan has one value, used for both directions.
    if (v.type == 2) w.Bits(static_cast<uint64_t>(v.fcode), 3);
  }
  if (v.type != 0) w.Bit(v.shapeCodingType != 0);
  // Subtracting 24 drops the three prefix bytes but keeps the 0xB6 byte in the count.
  if (bits) *bits = static_cast<int64_t>(w.BitCount()) - 24;
  return w.Take();
}

}  // namespace mpeg4dec_test

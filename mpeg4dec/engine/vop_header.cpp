// GOV and VOP headers, and the GMC trajectory of S-VOPs.
#include <algorithm>
#include <cstdlib>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/engine_trace.h"

namespace mpeg4dec {

namespace {

// Turns the bits ahead of a picture's macroblocks into the state that decoding works from.
// decodeVOPHead reads in bitstream order and hands over to ReadVopWindow, DecodeSpriteTrajectory
// and FinishVopHeader where their fields come up. Which fields exist depends on `layer`, so that
// must be filled before a VOP is parsed. ParseGroupOfVop and decodeVOPHead share vop.timeBaseLast,
// the whole second from which the next reference VOP counts. CoverVopWindow works on a header
// already parsed and may enlarge the picture size.
constexpr int kI = 0, kP = 1, kB = 2, kS = 3;

// Division rounding half away from zero.
int64_t DivideRounded(int64_t a, int64_t b) {
  // Doubling both sides adds half the divisor without losing it when b is odd. For -7 / 2 this
  // gives (14 + 2) / 4 = 4, and the sign makes it -4.
  const int64_t q = (std::llabs(a) * 2 + std::llabs(b)) / (std::llabs(b) * 2);
  return (a < 0) != (b < 0) ? -q : q;
}

// Smallest power of two not below v, with its exponent in log2: 352 gives 512 and 9, 1 gives 1 and
// 0.
int32_t PowerOfTwoAtLeast(int32_t v, int32_t& log2) {
  int32_t p = 1;
  log2 = 0;
  while (p < v) {
    p <<= 1;
    ++log2;
  }
  return p;
}

}  // namespace

// Length of the marker in bits, its closing 1 included. It grows with the f_code, so a P-VOP of
// f_code 3 has 19 bits, while a B-VOP never has fewer than 18. The binary-only test comes first
// because such layers use 17 bits whatever the coding type.
int ResyncMarkerLength(int codingType, int fcodeForward, int fcodeBackward, bool binaryOnly) {
  if (binaryOnly) return 17;
  switch (codingType) {
    case kP:
    case kS:
      return 16 + fcodeForward;
    case kB:
      return 16 + std::max({fcodeForward, fcodeBackward, 2});
    default:
      return 17;
  }
}

void HeaderParser::ParseGroupOfVop() {
  gov.pending = 1;
  gov.brokenLinkFlag = 0;
  reader.ReadBits(8);
  const uint32_t hours = reader.ReadBits(5);
  const uint32_t minutes = reader.ReadBits(6);
  const uint32_t marker = reader.ReadBit();
  const uint32_t seconds = reader.ReadBits(6);
  if (!marker) {
    vopError = 1;
    return;
  }
  // Packed as in the stream, marker bit included: 01:02:03 becomes 8192 + 256 + 64 + 3 = 8515.
  gov.time_code = hours << 13 | minutes << 7 | marker << 6 | seconds;
  gov.closed_gov = static_cast<uint8_t>(reader.ReadBit());
  gov.broken_link = static_cast<uint8_t>(reader.ReadBit());
  // A closed group does not refer back past its start, so a broken link matters only in an open
  // one.
  gov.brokenLinkFlag = gov.broken_link && !gov.closed_gov;
  gov.seen = 1;
  if (reader.Overrun()) {
    vopError = 1;
    return;
  }
  // The next I- or P-VOP counts its seconds from the time code, whatever
  // was read before (a seek lands here with the seconds of another place).
  vop.timeBaseLast = static_cast<int32_t>((hours * 60 + minutes) * 60 + seconds);
}

// Each component is a VLC giving a bit count, then that many bits of value, then a marker. A
// missing code stores 0 and reading goes on, so callers have to look at `error` afterwards.
void ReadWarpingPoints(CoreBitReader& reader, const VlcTable& dmvLength, int points, WarpingPoint* out, int32_t& error) {
  for (int i = 0; i < points; ++i) {
    for (int32_t* value : {&out[i].du, &out[i].dv}) {
      const int length = DecodeVlc(reader, dmvLength, error);
      int32_t v = 0;
      if (length != kNoVlcCode && length > 0) {
        const int32_t code = static_cast<int32_t>(reader.ReadBits(length));
        // A leading 1 means a positive value taken as it is, a leading 0 a negative one offset by
        // 2^length - 1. With length 3, 101 is 5 and 010 is 2 - 7 = -5.
        v = code >> (length - 1) ? code : code - ((1 << length) - 1);
      }
      *value = v;
      reader.ReadBit();  // marker, not checked
    }
  }
}

// Converts the warping points into the start position and the gradients of the motion field. The
// layer's size and warping accuracy must be known. A VLC error only sets vopError here;
// FinishVopHeader turns it into a failed header.
void HeaderParser::DecodeSpriteTrajectory() {
  const int n = layer.no_of_sprite_warping_points;
  ReadWarpingPoints(reader, tables->dmvLength, n, vop.trajectory.data(), vopError);
  // The formulas below read all three points, so those not sent must count as zero displacement.
  for (int i = n; i < 3; ++i) vop.trajectory[i] = WarpingPoint{};

  GmcParameters& g = vop.gmc;
  g = GmcParameters{};
  // s is the number of steps per sample and r scales a step to 1/16 sample, so s * r = 16.
  // Accuracy 1 gives s = 4 and r = 4.
  const int64_t s = 2 << layer.sprite_warping_accuracy;
  const int64_t r = 16 / s;
  const int64_t w = layer.width, h = layer.height;
  int32_t log2W = 0, log2H = 0;
  const int64_t wp = PowerOfTwoAtLeast(std::max<int32_t>(layer.width, 1), log2W);
  const int64_t hp = PowerOfTwoAtLeast(std::max<int32_t>(layer.height, 1), log2H);
  const int64_t du0 = vop.trajectory[0].du, dv0 = vop.trajectory[0].dv;
  const int64_t du1 = vop.trajectory[1].du, dv1 = vop.trajectory[1].dv;
  const int64_t du2 = vop.trajectory[2].du, dv2 = vop.trajectory[2].dv;
  // The trajectory is in half samples, hence s / 2. Points 1 and 2 are sent as differences from
  // point 0 and sit at the right and bottom corners, which is where 2 * w and 2 * h come from.
  const int64_t i0 = (s / 2) * du0, j0 = (s / 2) * dv0;
  const int64_t i1 = (s / 2) * (2 * w + du0 + du1), j1 = (s / 2) * (dv0 + dv1);
  const int64_t i2 = (s / 2) * (du0 + du2), j2 = (s / 2) * (2 * h + dv0 + dv2);
  // The layer refuses sizes of 0, so the divisions are safe.
  const int64_t vi1 = 16 * wp + DivideRounded(wp * (r * i1 - 16 * w) + (w - wp) * r * i0, w);
  const int64_t vj1 = DivideRounded(wp * r * j1 + (w - wp) * r * j0, w);
  const int64_t vi2 = DivideRounded(hp * r * i2 + (h - hp) * r * i0, h);
  const int64_t vj2 = 16 * hp + DivideRounded(hp * (r * j2 - 16 * h) + (h - hp) * r * j0, h);
  g.points = n;
  g.s = static_cast<int32_t>(s);
  g.r = static_cast<int32_t>(r);
  g.widthPow2 = static_cast<int32_t>(wp);
  g.heightPow2 = static_cast<int32_t>(hp);
  g.width = layer.width;
  g.height = layer.height;
  g.halfWidth = layer.width / 2;
  g.halfHeight = layer.height / 2;
  // The exponent of r: r = 1 << accuracyShift.
  g.accuracyShift = 3 - layer.sprite_warping_accuracy;
  g.log2WidthPow2 = log2W;
  g.log2HeightPow2 = log2H;
  g.i0 = static_cast<int32_t>(i0);
  g.j0 = static_cast<int32_t>(j0);
  // Two points describe rotation and uniform zoom, so two gradients fix the other two. With three
  // points all four are independent: k1 and k3 run along the width, k2 and k4 along the height.
  // With fewer points the gradients keep the zeros of the reset and only i0 and j0 shift the
  // picture.
  if (n == 2) {
    g.k1 = static_cast<int32_t>(vi1 - r * i0);
    g.k2 = static_cast<int32_t>(r * j0 - vj1);
    g.k3 = -g.k2;
    g.k4 = g.k1;
  } else if (n == 3) {
    g.k1 = static_cast<int32_t>(vi1 - r * i0);
    g.k2 = static_cast<int32_t>(vi2 - r * i0);
    g.k3 = static_cast<int32_t>(vj1 - r * j0);
    g.k4 = static_cast<int32_t>(vj2 - r * j0);
  }
}

// Returns 1 when the header is complete and macroblock data follows. A not-coded VOP returns 0
// too, without setting vopError, so callers must tell the cases apart by vop_coded.
int HeaderParser::decodeVOPHead() {
  ++vop.headerCount;
  reader.ReadBits(8);
  vop.unrestrictedVectors = 1;
  const int type = static_cast<int>(reader.ReadBits(2));
  vop.vop_coding_type = type;

  int32_t modulo = 0;
  // Each 1 bit stands for a whole second. The overrun test ends a run of ones that reaches the end
  // of the data.
  while (reader.ReadBit()) {
    if (reader.Overrun()) {
      vopError = 1;
      return 0;
    }
    ++modulo;
  }
  vop.modulo_time_base = modulo;
  // A B-VOP is shown before the reference decoded ahead of it, so it counts from the older base.
  // If the last reference moved from second 0 to second 1, a B-VOP with modulo 0 belongs to second
  // 0.
  const int32_t base = type == kB ? vop.timeBasePrevious : vop.timeBaseLast;
  const int32_t seconds = base + modulo;
  if (!reader.ReadBit()) {
    vopError = 1;
    return 0;
  }
  vop.vop_time_increment = static_cast<int32_t>(reader.ReadBits(layer.timeIncrementBits));
  if (!reader.ReadBit()) {
    vopError = 1;
    return 0;
  }
  // The old base must be saved before it is overwritten. This comes before vop_coded is read, so
  // not-coded references move the bases as well.
  if (type != kB) {
    vop.timeBasePrevious = vop.timeBaseLast;
    vop.timeBaseLast = seconds;
  }
  // The floating-point factor keeps the product from overflowing 32 bits. An increment of 1001 at
  // a resolution of 30000 adds 333666 units, the fraction being cut off.
  vop.vopTime100ns = int64_t{seconds} * 10000000 +
                     static_cast<int64_t>(vop.vop_time_increment * 10000000.0 / layer.vop_time_increment_resolution);
  vop.seconds = seconds;
  const int64_t ticks = int64_t{seconds} * layer.vop_time_increment_resolution + vop.vop_time_increment;
  framePeriod.NoteVop(ticks, type == kB);
  vop.shownByFieldTimes = fieldBVops.Shown(type == kB, ticks);

  vop.vop_coded = static_cast<int32_t>(reader.ReadBit());
  if (!vop.vop_coded) {
    // A not-coded VOP repeats the previous picture and keeps its state;
    // the layer's interlaced flag in particular stays as the layer set it.
    FillVopSummary();
    return 0;
  }
  // I-VOPs, B-VOPs and binary-only layers carry no rounding bit and use 0.
  vop.vop_rounding_type =
      !layer.binaryOnly && (type == kP || (type == kS && layer.sprite_enable == 0)) ? static_cast<int32_t>(reader.ReadBit()) : 0;
  if (layer.workingShape != 0) {
    if (!ReadVopWindow()) {
      vopError = 1;
      return 0;
    }
    vop.change_conv_ratio_disable = static_cast<int32_t>(reader.ReadBit());
    vop.vop_constant_alpha = static_cast<int32_t>(reader.ReadBit());
    vop.vop_constant_alpha_value = vop.vop_constant_alpha ? static_cast<int32_t>(reader.ReadBits(8)) : 255;
  }
  // Provisional: in shape layers FinishVopHeader replaces it with the bit at the end of the header
  // for types other than I.
  vop.vop_shape_coding_type = type == kI ? 0 : 1;

  if (!layer.complexity_estimation_disable) {
    static const char* const names[20] = {
        "opaque", "transparent", "intra_cae", "inter_cae", "no_update", "upsampling", "intra_blocks",
        "inter_blocks", "inter4v_blocks", "not_coded_blocks", "dct_coefs", "dct_lines", "vlc_symbols",
        "vlc_bits", "apm", "npm", "interpolate_mc_q", "forw_back_mc_q", "halfpel2", "halfpel4"};
    // Indices into layer.estimates, vop.dcecs and names, listed in the order the stream sends
    // them. A value is present only if the layer announced it.
    static const int shapeSet[] = {0, 1, 2, 3, 4, 5};
    static const int allTypes[] = {6, 9, 10, 11, 12, 13};
    static const int interSet[] = {7, 8, 14, 15, 17, 18, 19};
    vop.dcecs.fill(0);
    auto read = [&](int index) {
      if (!layer.estimates[index]) return true;
      const int32_t v = static_cast<int32_t>(reader.ReadBits(index == 13 ? 4 : 8));
      vop.dcecs[index] = v;
      if (index == 16) EngineTrace("decodeVOPHead dcecs_interpolate_mc_q = %d\n", v);
      else EngineTrace("dcecs_%s = %d\n", names[index], v);
      if (v == 0) {
        EngineTrace("ERROR decodeVOPHead: Illegal null value for '%s' complexity estimation.\n", names[index]);
        return false;
      }
      return true;
    };
    // The short-circuit stops all reading at the first zero value, which the syntax forbids;
    // entries not reached stay 0.
    bool ok = true;
    if (type != kS)
      for (int i : shapeSet) ok = ok && read(i);
    for (int i : allTypes) ok = ok && read(i);
    if (type != kI)
      for (int i : interSet) ok = ok && read(i);
    if (type == kB || type == kS) ok = ok && read(16);
    if (!ok) return 0;
  }

  if (layer.binaryOnly) {
    // No texture: the quantisers and f_codes keep fixed values.
    vop.intraQuant = vop.quant = vop.bQuant = 10;
    vop.vop_fcode_forward = vop.vop_fcode_backward = 1;
    vop.forwardScale = vop.backwardScale = 1;
    vop.forwardRange = vop.backwardRange = 32;
    vop.intra_dc_vlc_thr = vop.top_field_first = vop.alternate_vertical_scan_flag = 0;
    return FinishVopHeader(type);
  }
  vop.intra_dc_vlc_thr = static_cast<int32_t>(reader.ReadBits(3));
  if (layer.interlaced) {
    vop.top_field_first = static_cast<int32_t>(reader.ReadBit());
    vop.alternate_vertical_scan_flag = static_cast<int32_t>(reader.ReadBit());
  } else {
    vop.top_field_first = 0;
    vop.alternate_vertical_scan_flag = 0;
  }
  if (type == kS) {
    if (layer.spriteMode != SpriteMode::Gmc) {
      vopError = 1;  // S-VOPs outside a GMC layer: static sprites are refused
      return 0;
    }
    DecodeSpriteTrajectory();
  }
  const int32_t quant = static_cast<int32_t>(reader.ReadBits(layer.quant_precision));
  if (layer.workingShape == 2) {
    vop.vop_alpha_quant = static_cast<int32_t>(reader.ReadBits(6));
    if (vop.vop_alpha_quant == 0) {
      vopError = 1;
      return 0;
    }
  }
  // f_code 0 is forbidden: the vector scale 1 << (f_code - 1) has no value.
  auto readFcode = [&](int32_t& fcode, int32_t& scale, int32_t& range) {
    fcode = static_cast<int32_t>(reader.ReadBits(3));
    if (fcode == 0) return false;
    scale = 1 << (fcode - 1);
    range = 16 << fcode;
    return true;
  };
  if (type == kI) {
    vop.intraQuant = vop.quant = quant;
    vop.vop_fcode_forward = vop.vop_fcode_backward = 1;
  } else if (type == kB) {
    vop.quant = vop.bQuant = quant;
    if (!readFcode(vop.vop_fcode_forward, vop.forwardScale, vop.forwardRange) ||
        !readFcode(vop.vop_fcode_backward, vop.backwardScale, vop.backwardRange)) {
      vopError = 1;
      return 0;
    }
  } else {
    vop.quant = quant;
    if (!readFcode(vop.vop_fcode_forward, vop.forwardScale, vop.forwardRange)) {
      vopError = 1;
      return 0;
    }
    // The values of f_code 1, so that nothing of an earlier B-VOP's backward coding remains.
    vop.vop_fcode_backward = 1;
    vop.backwardScale = 1;
    vop.backwardRange = 32;
  }
  return FinishVopHeader(type);
}

// The shape coding type of P- and B-VOPs closes the header of a shape layer.
int HeaderParser::FinishVopHeader(int type) {
  if (layer.workingShape != 0 && type != kI) vop.vop_shape_coding_type = static_cast<int32_t>(reader.ReadBit());
  // Also catches errors that the trajectory reading recorded without stopping. The summary is
  // filled only after this test, so a header failing here leaves the former one in place.
  if (reader.Overrun() || vopError) {
    vopError = 1;
    return 0;
  }
  FillVopSummary();
  statusFlags |= 0x800;
  return 1;
}

bool HeaderParser::ReadVopWindow() {
  // Width, height and the position of the VOP in the picture, each
  // followed by a marker; the position is even so the chroma window
  // lines up with it.
  auto field = [&](int32_t& value, bool isSigned) {
    const uint32_t raw = reader.ReadBits(13);
    // Sign extension from 13 bits: 0x1FFE becomes 8190 - 8192 = -2.
    value = isSigned && (raw & 0x1000) ? static_cast<int32_t>(raw) - 0x2000 : static_cast<int32_t>(raw);
    return reader.ReadBit() == 1;
  };
  if (!field(vop.vop_width, false) || !field(vop.vop_height, false) ||
      !field(vop.vop_horizontal_mc_spatial_ref, true) || !field(vop.vop_vertical_mc_spatial_ref, true))
    return false;
  if ((vop.vop_horizontal_mc_spatial_ref & 1) || (vop.vop_vertical_mc_spatial_ref & 1)) return false;
  vop.windowLeft = vop.vop_horizontal_mc_spatial_ref;
  vop.windowTop = vop.vop_vertical_mc_spatial_ref;
  vop.windowRight = vop.windowLeft + vop.vop_width;
  vop.windowBottom = vop.windowTop + vop.vop_height;
  // Left and top are even, so halving is exact for negative positions too. With an odd width the
  // right edge is cut: 175 gives 87.
  vop.chromaLeft = vop.windowLeft / 2;
  vop.chromaTop = vop.windowTop / 2;
  vop.chromaRight = vop.windowRight / 2;
  vop.chromaBottom = vop.windowBottom / 2;
  return true;
}

// Grows the picture when the VOP's window, rounded up to whole macroblocks, reaches beyond it. A
// window at 16 with width 170 ends at 16 + 176 = 192, so a picture 176 wide becomes 192 wide. The
// size never shrinks here. True means it changed; false covers both a window that fits and one
// that cannot be covered.
bool HeaderParser::CoverVopWindow() {
  if (layer.workingShape == 0 || !vop.vop_coded || vop.vop_width <= 0 || vop.vop_height <= 0) return false;
  const int64_t right = int64_t{vop.windowLeft} + ((int64_t{vop.vop_width} + 15) & ~int64_t{15});
  const int64_t bottom = int64_t{vop.windowTop} + ((int64_t{vop.vop_height} + 15) & ~int64_t{15});
  if (vop.windowLeft < 0 || vop.windowTop < 0 || right > kMaxPictureSide || bottom > kMaxPictureSide) return false;
  if (right <= width && bottom <= height) return false;
  previousWidth = width;
  previousHeight = height;
  width = std::max(width, static_cast<int32_t>(right));
  height = std::max(height, static_cast<int32_t>(bottom));
  // Callers asking for the picture format see the size the pictures have.
  volSummary.width = static_cast<uint16_t>(width);
  volSummary.height = static_cast<uint16_t>(height);
  // An output size already set is kept; only an unset one follows the picture.
  if (outputWidth <= 0 || outputHeight <= 0) {
    outputWidth = width;
    outputHeight = height;
  }
  // Growing from no size at all does not count as a change.
  sizeChanged = previousWidth != 0 && previousHeight != 0;
  return true;
}

// Rebuilds the summary from nothing, taking the layer's facts from volSummary and the rest from
// vop. For a not-coded VOP the fields after vop_coded were not read, so they show what earlier
// headers left.
void HeaderParser::FillVopSummary() {
  VopSummary& s = vopSummary;
  s = VopSummary{};
  s.filled = 1;
  s.video_object_layer_shape = volSummary.video_object_layer_shape;
  s.sprite_enable = volSummary.sprite_enable;
  s.reduced_resolution_vop_enable = volSummary.reduced_resolution_vop_enable;
  s.interlaced = volSummary.interlaced;
  s.vop_coding_type = static_cast<uint8_t>(vop.vop_coding_type);
  s.modulo_time_base = vop.modulo_time_base;
  s.vop_time_increment = vop.vop_time_increment;
  s.vop_coded = static_cast<uint8_t>(vop.vop_coded);
  s.vop_rounding_type = static_cast<uint8_t>(vop.vop_rounding_type);
  s.intra_dc_vlc_thr = static_cast<uint8_t>(vop.intra_dc_vlc_thr);
  s.top_field_first = static_cast<uint8_t>(vop.top_field_first);
  s.alternate_vertical_scan_flag = static_cast<uint8_t>(vop.alternate_vertical_scan_flag);
  // The quantiser is kept in a separate field for each kind of VOP, so the type decides which one
  // holds the current value.
  switch (vop.vop_coding_type) {
    case kI: s.vop_quant = vop.intraQuant; break;
    case kP:
    case kS: s.vop_quant = vop.quant; break;
    case kB: s.vop_quant = vop.bQuant; break;
    default: s.vop_quant = 0;
  }
  s.vop_fcode_forward = static_cast<uint8_t>(vop.vop_fcode_forward);
  s.vop_fcode_backward = static_cast<uint8_t>(vop.vop_fcode_backward);
}

}  // namespace mpeg4dec

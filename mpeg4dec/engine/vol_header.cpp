// Visual object sequence, video object, user data and video object layer
// headers.
#include <cstring>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/engine_trace.h"

namespace mpeg4dec {

HeaderParser::HeaderParser() {
  AcquireGlobalTables();
  tables = GlobalTables();
}

HeaderParser::~HeaderParser() { ReleaseGlobalTables(); }

void HeaderParser::ParseVisualObjectSequence() {
  reader.ReadBits(8);
  profile_and_level_indication = static_cast<uint8_t>(reader.ReadBits(8));
  vosSeen = 1;
}

void HeaderParser::ParseVideoObject() {
  const uint32_t high = reader.ReadBits(3);
  const uint32_t low = reader.ReadBits(5);
  if (high == 0) video_object_id = static_cast<int32_t>(low);
}

void HeaderParser::ParseUserData() {
  reader.ReadBits(8);
  userDataLength = 0;
  reader.AlignToByte();
  while (reader.BitsLeft() >= 24 && reader.PeekBits(24) != 0x000001) {
    const uint8_t byte = static_cast<uint8_t>(reader.ReadBits(8));
    if (userDataLength < static_cast<int32_t>(userData.size())) userData[userDataLength++] = byte;
  }
}

namespace {

// Bits of (resolution - 1), at least 1.
int TimeIncrementBits(int32_t resolution) {
  int bits = 1;
  while (bits < 16 && (1 << bits) < resolution) ++bits;
  return bits;
}

}  // namespace

// A matrix as coded: up to 64 values in zig-zag order; a 0 ends the list and
// the last value fills the rest. A list whose first value is 0 has no value
// to repeat: the layer is refused.
bool HeaderParser::ReadMatrix(std::array<uint8_t, 64>& raster, std::array<uint8_t, 64>& coded) {
  coded.fill(0);
  uint8_t last = 0;
  for (int j = 0; j < 64; ++j) {
    const uint8_t v = static_cast<uint8_t>(reader.ReadBits(8));
    coded[j] = v;
    if (v == 0) {
      if (j == 0) return false;
      for (int k = j; k < 64; ++k) raster[ScanZigzag[k]] = last;
      return true;
    }
    raster[ScanZigzag[j]] = v;
    last = v;
  }
  return true;
}

bool HeaderParser::ReadComplexityEstimates() {
  LayerState& l = layer;
  l.estimation_method = static_cast<int32_t>(reader.ReadBits(2));
  if (l.estimation_method != 0) {
    EngineTrace("ERROR decodeVOLHead: Unknown complexity estimation method number %d.\n", l.estimation_method);
    return false;
  }
  l.estimates.fill(0);
  // Each set: its disable bit, then one flag per estimate; an enabled set
  // without any flag is an error.
  struct Set {
    int first, count;
    const char* error;
  };
  const Set sets[] = {
      {0, 6, "Error decodeVOLHead: Shape complexity estimation is enabled,\nbut no correponding flag is enabled."},
      {6, 4, "Error decodeVOLHead: Texture complexity estimation set 1 is enabled,\nbut no correponding flag is enabled."},
      {10, 4, "Error decodeVOLHead: Texture complexity estimation set 2 is enabled,\nbut no correponding flag is enabled."},
      {14, 6, "Error decodeVOLHead: Motion complexity estimation is enabled,\nbut no correponding flag is enabled."},
  };
  // The flag order inside set 1 is intra, inter, inter4v, not_coded, and
  // the motion set is apm, npm, interpolate_mc_q, forw_back_mc_q, halfpel2,
  // halfpel4: the order of the estimates array.
  for (int s = 0; s < 4; ++s) {
    if (s == 2 && !reader.ReadBit()) return false;  // marker
    if (reader.ReadBit()) continue;                 // disabled
    int any = 0;
    for (int i = 0; i < sets[s].count; ++i) any |= l.estimates[sets[s].first + i] = static_cast<uint8_t>(reader.ReadBit());
    if (!any) {
      EngineTrace("%s", sets[s].error);
      return false;
    }
  }
  return reader.ReadBit() == 1;  // marker
}

bool HeaderParser::decodeVOLHead() {
  const LayerState savedLayer = layer;
  const VopState savedVop = vop;
  previousWidth = width;
  previousHeight = height;
  volSummary = VolSummary{};
  shortHeaderSummary = ShortHeaderSummary{};
  LayerState& l = layer;

  auto fail = [&] {
    vopError = 1;
    layer = savedLayer;
    vop = savedVop;
    reader.AlignToByte();
    return false;
  };

  const uint32_t code = reader.ReadBits(8);
  l.startCode = static_cast<int32_t>(code);
  l.video_object_layer_id = static_cast<uint8_t>(code & 0xF);
  l.random_accessible_vol = static_cast<uint8_t>(reader.ReadBit());
  l.video_object_type_indication = static_cast<uint8_t>(reader.ReadBits(8));
  l.is_object_layer_identifier = static_cast<uint8_t>(reader.ReadBit());
  int verid = 1;
  l.video_object_layer_verid = 1;
  l.video_object_layer_priority = 0;
  if (l.is_object_layer_identifier) {
    verid = static_cast<int>(reader.ReadBits(4));
    l.video_object_layer_verid = static_cast<uint8_t>(verid);
    l.video_object_layer_priority = static_cast<uint8_t>(reader.ReadBits(3));
  }
  l.aspect_ratio_info = static_cast<uint8_t>(reader.ReadBits(4));
  l.par_width = l.par_height = 0;
  if (l.aspect_ratio_info == 15) {
    l.par_width = static_cast<uint8_t>(reader.ReadBits(8));
    l.par_height = static_cast<uint8_t>(reader.ReadBits(8));
  }
  l.vol_control_parameters = static_cast<uint8_t>(reader.ReadBit());
  l.chroma_format = l.low_delay = l.vbv_parameters = 0;
  l.first_half_bit_rate = l.latter_half_bit_rate = l.first_half_vbv_buffer_size = 0;
  l.latter_half_vbv_buffer_size = 0;
  l.first_half_vbv_occupancy = l.latter_half_vbv_occupancy = 0;
  if (l.vol_control_parameters) {
    l.chroma_format = static_cast<uint8_t>(reader.ReadBits(2));
    l.low_delay = static_cast<uint8_t>(reader.ReadBit());
    l.vbv_parameters = static_cast<uint8_t>(reader.ReadBit());
    if (l.vbv_parameters) {
      l.first_half_bit_rate = static_cast<int32_t>(reader.ReadBits(15));
      if (!reader.ReadBit()) return fail();
      l.latter_half_bit_rate = static_cast<int32_t>(reader.ReadBits(15));
      if (!reader.ReadBit()) return fail();
      l.first_half_vbv_buffer_size = static_cast<int32_t>(reader.ReadBits(15));
      if (!reader.ReadBit()) return fail();
      l.latter_half_vbv_buffer_size = static_cast<uint8_t>(reader.ReadBits(3));
      l.first_half_vbv_occupancy = static_cast<int32_t>(reader.ReadBits(11));
      if (!reader.ReadBit()) return fail();
      l.latter_half_vbv_occupancy = static_cast<int32_t>(reader.ReadBits(15));
      if (!reader.ReadBit()) return fail();
    }
  }
  l.video_object_layer_shape = static_cast<uint8_t>(reader.ReadBits(2));
  // Version-2 grey-scale layers name their auxiliary components; only the
  // single alpha component (extension 0) has the syntax decoded here, the
  // others carry more components per macroblock and are refused.
  if (l.video_object_layer_shape == 3 && verid != 1 && reader.ReadBits(4) != 0) return fail();
  if (!reader.ReadBit()) return fail();
  l.vop_time_increment_resolution = static_cast<int32_t>(reader.ReadBits(16));
  if (!reader.ReadBit() || l.vop_time_increment_resolution == 0) return fail();
  l.timeIncrementBits = TimeIncrementBits(l.vop_time_increment_resolution);
  l.fixed_vop_rate = static_cast<uint8_t>(reader.ReadBit());
  l.fixed_vop_time_increment = l.fixed_vop_rate ? static_cast<int32_t>(reader.ReadBits(l.timeIncrementBits)) : 0;
  const uint8_t shape = l.video_object_layer_shape;
  l.binaryOnly = shape == 2;
  l.workingShape = shape == 0 ? 0 : shape == 3 ? 2 : 1;
  l.sadct_disable = 1;
  l.no_gray_quant_update = 0;
  if (l.binaryOnly) {
    // Shape and nothing else: no texture tools, and the picture size stays.
    // Version-2 layers first say whether they are scalable, which is not
    // decoded.
    if (verid != 1 && reader.ReadBit()) return fail();
    l.resync_marker_disable = static_cast<uint8_t>(reader.ReadBit());
    if (reader.Overrun()) return fail();
    l.complexity_estimation_disable = 1;
    l.estimates.fill(0);
    l.interlaced = l.obmc_disable = l.quant_type = l.not_8_bit = l.quarter_sample = 0;
    l.data_partitioned = l.reversible_vlc = l.scalability = 0;
    l.newpred_enable = l.reduced_resolution_vop_enable = 0;
    l.sprite_enable = 0;
    l.spriteMode = SpriteMode::None;
    l.parsed = true;
    FillVolSummary();
    sizeChanged = false;
    statusFlags |= 0x100;
    return true;
  }

  if (shape == 0) {
    if (!reader.ReadBit()) return fail();
    const int32_t newWidth = static_cast<int32_t>(reader.ReadBits(13));
    if (!reader.ReadBit()) return fail();
    const int32_t newHeight = static_cast<int32_t>(reader.ReadBits(13));
    if (!reader.ReadBit()) return fail();
    // A size of 0 would divide by zero further on; a size past the cap would
    // make the stores unbounded.
    if (newWidth <= 0 || newHeight <= 0 || newWidth > kMaxPictureSide || newHeight > kMaxPictureSide) return fail();
    l.width = newWidth;
    l.height = newHeight;
  }

  l.interlaced = static_cast<uint8_t>(reader.ReadBit());
  l.obmc_disable = static_cast<uint8_t>(reader.ReadBit());
  l.sprite_enable = static_cast<int32_t>(reader.ReadBits(verid == 1 ? 1 : 2));
  l.spriteMode = SpriteMode::None;
  l.no_of_sprite_warping_points = l.sprite_warping_accuracy = l.sprite_brightness_change = 0;
  if (l.sprite_enable == 2) {
    l.no_of_sprite_warping_points = static_cast<int32_t>(reader.ReadBits(6));
    l.sprite_warping_accuracy = static_cast<int32_t>(reader.ReadBits(2));
    l.sprite_brightness_change = static_cast<int32_t>(reader.ReadBit());
    // GMC uses at most three points; brightness change has fields the VOP
    // header does not read.
    if (l.no_of_sprite_warping_points > 3 || l.sprite_brightness_change) return fail();
  } else if (l.sprite_enable != 0) {
    return fail();  // static sprites
  }
  // Version-2 layers with shape say whether their boundary blocks use the
  // shape-adaptive DCT, which is not decoded.
  if (shape != 0 && verid != 1) {
    l.sadct_disable = static_cast<uint8_t>(reader.ReadBit());
    if (!l.sadct_disable) return fail();
  }
  l.not_8_bit = static_cast<uint8_t>(reader.ReadBit());
  l.quant_precision = 5;
  l.bits_per_pixel = 8;
  // Samples are bytes and quantisers are 1..31 everywhere below.
  if (l.not_8_bit) return fail();
  if (shape == 3) {
    l.no_gray_quant_update = static_cast<uint8_t>(reader.ReadBit());
    reader.SkipBits(2);  // composition_method, linear_composition
  }

  l.quant_type = static_cast<uint8_t>(reader.ReadBit());
  l.load_intra_quant_mat = l.load_nonintra_quant_mat = 0;
  l.intraMatrixCoded.fill(0);
  l.nonIntraMatrixCoded.fill(0);
  std::memcpy(l.intraMatrix.data(), DefaultIntraQuantMatrix, 64);
  std::memcpy(l.nonIntraMatrix.data(), DefaultNonIntraQuantMatrix, 64);
  l.load_intra_quant_mat_grayscale = l.load_nonintra_quant_mat_grayscale = 0;
  std::memcpy(l.greyIntraMatrix.data(), DefaultIntraQuantMatrix, 64);
  std::memcpy(l.greyNonIntraMatrix.data(), DefaultNonIntraQuantMatrix, 64);
  if (l.quant_type) {
    l.load_intra_quant_mat = static_cast<uint8_t>(reader.ReadBit());
    if (l.load_intra_quant_mat && !ReadMatrix(l.intraMatrix, l.intraMatrixCoded)) return fail();
    l.load_nonintra_quant_mat = static_cast<uint8_t>(reader.ReadBit());
    if (l.load_nonintra_quant_mat && !ReadMatrix(l.nonIntraMatrix, l.nonIntraMatrixCoded)) return fail();
    if (shape == 3) {
      std::array<uint8_t, 64> coded{};
      l.load_intra_quant_mat_grayscale = static_cast<uint8_t>(reader.ReadBit());
      if (l.load_intra_quant_mat_grayscale && !ReadMatrix(l.greyIntraMatrix, coded)) return fail();
      l.load_nonintra_quant_mat_grayscale = static_cast<uint8_t>(reader.ReadBit());
      if (l.load_nonintra_quant_mat_grayscale && !ReadMatrix(l.greyNonIntraMatrix, coded)) return fail();
    }
  }
  l.quarter_sample = verid == 1 ? 0 : static_cast<uint8_t>(reader.ReadBit());
  l.complexity_estimation_disable = static_cast<uint8_t>(reader.ReadBit());
  l.estimates.fill(0);
  if (!l.complexity_estimation_disable && !ReadComplexityEstimates()) return fail();
  l.resync_marker_disable = static_cast<uint8_t>(reader.ReadBit());
  l.data_partitioned = static_cast<uint8_t>(reader.ReadBit());
  l.reversible_vlc = l.data_partitioned ? static_cast<uint8_t>(reader.ReadBit()) : 0;
  l.newpred_enable = l.requested_upstream_message_type = l.newpred_segment_type = 0;
  l.reduced_resolution_vop_enable = 0;
  if (verid != 1) {
    l.newpred_enable = static_cast<uint8_t>(reader.ReadBit());
    if (l.newpred_enable) {
      l.requested_upstream_message_type = static_cast<uint8_t>(reader.ReadBits(2));
      l.newpred_segment_type = static_cast<uint8_t>(reader.ReadBit());
    }
    l.reduced_resolution_vop_enable = static_cast<uint8_t>(reader.ReadBit());
  }
  l.scalability = static_cast<uint8_t>(reader.ReadBit());
  // The VOP header reads none of the newpred, reduced-resolution or
  // scalable-layer fields: such layers would be misparsed, so they are
  // refused. So is a layer the data ran out in.
  if (l.newpred_enable || l.reduced_resolution_vop_enable || l.scalability || reader.Overrun()) return fail();
  // Binary and grey-scale shape with texture decode without overlapped
  // compensation; interlaced only with binary shape and packets that are not
  // data partitioned (the field blocks of alpha texture and the partitioned
  // field headers are not decoded). Layers with the other tools are refused,
  // GMC among them: its warping divides by a layer size that layers with
  // shape do not code.
  const bool interlacedShapeRefused = l.interlaced && (shape == 3 || l.data_partitioned);
  if ((shape == 1 || shape == 3) && (interlacedShapeRefused || !l.obmc_disable || l.sprite_enable != 0)) return fail();

  l.parsed = true;
  framePeriod.Restart();
  reader.AlignToByte();
  FillVolSummary();
  // Layers with shape carry no size of their own: their VOP windows size
  // the pictures.
  if (shape == 0) {
    width = l.width;
    height = l.height;
  }
  if (outputWidth <= 0 || outputHeight <= 0) {
    outputWidth = width;
    outputHeight = height;
  }
  sizeChanged = previousWidth != 0 && previousHeight != 0 && (previousWidth != width || previousHeight != height);
  if (l.sprite_enable == 2) {
    l.sprite_enable = 0;
    l.spriteMode = SpriteMode::Gmc;
  }
  statusFlags |= 0x100;
  return true;
}

void HeaderParser::FillVolSummary() {
  const LayerState& l = layer;
  VolSummary& s = volSummary;
  s = VolSummary{};
  s.filled = 1;
  s.start_code = l.startCode;
  s.random_accessible_vol = l.random_accessible_vol;
  s.video_object_type_indication = l.video_object_type_indication;
  s.is_object_layer_identifier = l.is_object_layer_identifier;
  if (l.is_object_layer_identifier) {
    s.video_object_layer_verid = l.video_object_layer_verid;
    s.video_object_layer_priority = l.video_object_layer_priority;
  }
  s.aspect_ratio_info = l.aspect_ratio_info;
  s.par_width = l.par_width;
  s.par_height = l.par_height;
  s.vol_control_parameters = l.vol_control_parameters;
  s.chroma_format = l.chroma_format;
  s.low_delay = l.low_delay;
  s.vbv_parameters = l.vbv_parameters;
  s.first_half_bit_rate = l.first_half_bit_rate;
  s.latter_half_bit_rate = l.latter_half_bit_rate;
  s.first_half_vbv_buffer_size = l.first_half_vbv_buffer_size;
  s.latter_half_vbv_buffer_size = l.latter_half_vbv_buffer_size;
  s.first_half_vbv_occupancy = l.first_half_vbv_occupancy;
  s.latter_half_vbv_occupancy = l.latter_half_vbv_occupancy;
  s.video_object_layer_shape = l.video_object_layer_shape;
  s.vop_time_increment_resolution = static_cast<uint16_t>(l.vop_time_increment_resolution);
  s.fixed_vop_rate = l.fixed_vop_rate;
  s.fixed_vop_time_increment = static_cast<uint16_t>(l.fixed_vop_time_increment);
  // Layers with shape code no size: callers see the size their VOP windows
  // gave the pictures so far.
  const bool shaped = l.video_object_layer_shape != 0;
  s.width = static_cast<uint16_t>(shaped ? width : l.width);
  s.height = static_cast<uint16_t>(shaped ? height : l.height);
  s.interlaced = l.interlaced;
  s.obmc_disable = l.obmc_disable;
  s.sprite_enable = l.sprite_enable;
  s.no_of_sprite_warping_points = static_cast<uint8_t>(l.no_of_sprite_warping_points);
  s.sprite_warping_accuracy = static_cast<uint8_t>(l.sprite_warping_accuracy);
  s.sprite_brightness_change = static_cast<uint8_t>(l.sprite_brightness_change);
  s.not_8_bit = l.not_8_bit;
  s.quant_precision = static_cast<uint8_t>(l.quant_precision);
  s.bits_per_pixel = static_cast<uint8_t>(l.bits_per_pixel);
  s.quant_type = l.quant_type;
  if (l.quant_type) {
    s.load_intra_quant_mat = l.load_intra_quant_mat;
    s.load_nonintra_quant_mat = l.load_nonintra_quant_mat;
  }
  std::memcpy(s.intra_quant_mat, l.intraMatrixCoded.data(), 64);
  std::memcpy(s.nonintra_quant_mat, l.nonIntraMatrixCoded.data(), 64);
  s.quarter_sample = l.quarter_sample;
  s.complexity_estimation_disable = l.complexity_estimation_disable;
  s.resync_marker_disable = l.resync_marker_disable;
  s.data_partitioned = l.data_partitioned;
  s.reversible_vlc = l.reversible_vlc;
  s.newpred_enable = l.newpred_enable;
  s.requested_upstream_message_type = l.requested_upstream_message_type;
  s.newpred_segment_type = l.newpred_segment_type;
  s.reduced_resolution_vop_enable = l.reduced_resolution_vop_enable;
  s.scalability = l.scalability;
}

}  // namespace mpeg4dec

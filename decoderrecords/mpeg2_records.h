/*
 * Lays out one decoded MPEG-1 or MPEG-2 picture as plain structs. Mpeg2PictureInfo embeds six
 * header records by value, each followed by its own present flag, and points to a separate array
 * of Mpeg2MbInfo. A reader should test a flag before using the record in front of it. The asserts
 * at the end tie the structs to fixed byte offsets, so an edit that moves an asserted field stops
 * the build. Copying Mpeg2PictureInfo copies only the address of the macroblocks, not the
 * macroblocks.
 */
#pragma once
// The MPEG-1/MPEG-2 video decoder's per-picture record, shared by the decoder
// that fills it and the codec view that copies and shows it.
//
// Contract of the record:
// - An MPEG-1 picture (mpeg2 == 0) carries picture_structure 3 (frame), never
//   0: MPEG-1 has no field pictures.
// - Mpeg2MbInfo::quantiser is quantiser_scale_code (1..31), not the scale it
//   maps to.
// - A field pair gives one record: it takes the first field's headers, and its
//   macroblock array holds the first field's rows, then the second field's;
//   height_mbs counts the rows of the array (both fields).
//
// The header records keep the byte offsets the view was written against
// (asserted below); offsets not named are reserved and left zero. Only the
// macroblock array is an address, full pointer width on 64-bit.
//
// Sizes on 64-bit: Mpeg2SequenceHeaderRecord 556, Mpeg2SequenceExtensionRecord
// 52, Mpeg2SequenceDisplayExtensionRecord 36, Mpeg2GopHeaderRecord 16,
// Mpeg2PictureHeaderRecord 32, Mpeg2PictureCodingExtensionRecord 92,
// Mpeg2PictureInfo 1,864, Mpeg2MbInfo 68.

#include <cstddef>
#include <cstdint>

namespace mpeg2_records {

// Ten 32-bit fields fill bytes 0 to 39, then come a matrix, a load flag and the second matrix: 40
// + 256 + 4 + 256 = 556.
struct Mpeg2SequenceHeaderRecord {
  int32_t reserved0;
  // In MPEG-2 syntax these are the low 12 bits of the size, and the sequence extension carries two
  // more above them. A width of 4608 is coded as value 512 with extension 1, since 1 * 4096 + 512
  // = 4608.
  int32_t horizontal_size_value, vertical_size_value;
  int32_t aspect_ratio_information;
  int32_t frame_rate_code;
  // Coded in units of 400 bit/s, so 10000 means 4,000,000 bit/s. In MPEG-2 the extension adds bits
  // above these 18.
  int32_t bit_rate_value;
  // Holds bytes 24 to 27, so that vbv_buffer_size_value stays at 28.
  int32_t reserved24;
  int32_t vbv_buffer_size_value;
  int32_t constrained_parameters_flag;
  int32_t load_intra_quantiser_matrix;
  // One 32-bit integer per coefficient, 256 bytes in all, although the stream codes each in 8
  // bits.
  int32_t intra_quantiser_matrix[64];
  int32_t load_non_intra_quantiser_matrix;
  int32_t non_intra_quantiser_matrix[64];
};

// Two reserved integers come first here, not one, so the first named field is at offset 8.
struct Mpeg2SequenceExtensionRecord {
  int32_t reserved0[2];
  int32_t profile_and_level_indication;
  int32_t progressive_sequence;
  int32_t chroma_format;
  int32_t horizontal_size_extension, vertical_size_extension;
  int32_t bit_rate_extension;
  int32_t marker_bit;
  int32_t vbv_buffer_size_extension;
  int32_t low_delay;
  // Numerator and denominator are coded one less than their value. The rate is the one from
  // frame_rate_code times (n + 1) / (d + 1): a base of 24 with n = 1 and d = 0 gives 48.
  int32_t frame_rate_extension_n, frame_rate_extension_d;
};

struct Mpeg2SequenceDisplayExtensionRecord {
  int32_t reserved0;
  int32_t video_format;
  // The stream carries the three colour fields below only when this flag is set.
  int32_t colour_description;
  int32_t colour_primaries, transfer_characteristics, matrix_coefficients;
  // The marker bit stands between the two sizes as it does in the stream, which puts the height at
  // offset 32, not 28.
  int32_t display_horizontal_size, marker_bit, display_vertical_size;
};

// The time code stays packed, so a reader shifts and masks it. For 01:02:03, picture 4, with the
// marker bit set it is 524288 + 16384 + 4096 + 192 + 4 = 544964, and (544964 >> 19) & 31 gives
// back hour 1.
struct Mpeg2GopHeaderRecord {
  int32_t reserved0;
  // As coded: drop_frame_flag bit 24, hours 19..23, minutes 13..18, marker
  // bit 12, seconds 6..11, pictures 0..5.
  int32_t time_code;
  int32_t closed_gop, broken_link;
};

struct Mpeg2PictureHeaderRecord {
  int32_t reserved0;
  int32_t temporal_reference;
  int32_t picture_coding_type;
  // Counted in ticks of a 90 kHz clock, so 9000 is 100 ms; 0xFFFF marks a delay that is not given.
  int32_t vbv_delay;
  // These codes set the vector range for MPEG-1. MPEG-2 streams fix them at 7 and use f_code of
  // the picture coding extension instead.
  int32_t full_pel_forward_vector, forward_f_code;
  int32_t full_pel_backward_vector, backward_f_code;
};

struct Mpeg2PictureCodingExtensionRecord {
  int32_t reserved0[2];
  // The first index is the direction, 0 forward and 1 backward; the second is 0 for horizontal and
  // 1 for vertical.
  int32_t f_code[2][2];
  // Codes 0 to 3 stand for 8 to 11 bits.
  int32_t intra_dc_precision;
  // MPEG-1 has no such extension, so code that serves both standards should read the field of the
  // same name in Mpeg2PictureInfo.
  int32_t picture_structure;
  int32_t top_field_first, frame_pred_frame_dct, concealment_motion_vectors;
  // Chooses how a quantiser_scale_code maps to a scale. Code 10 means 20 when this is 0 and 12
  // when it is 1, so Mpeg2MbInfo::quantiser cannot be converted without it.
  int32_t q_scale_type, intra_vlc_format;
  int32_t alternate_scan, repeat_first_field, chroma_420_type, progressive_frame;
  // The five fields after this flag are coded only when it is set.
  int32_t composite_display_flag;
  int32_t v_axis, field_sequence;
  int32_t sub_carrier, burst_amplitude, sub_carrier_phase;
};

// Seventeen 32-bit integers without padding, 68 bytes. The array is stepped by this size, so a new
// field changes the place of every macroblock after the first.
struct Mpeg2MbInfo {
  int32_t slice_number;
  // For example, 0x20A means forward prediction, a coded pattern and motion type 2, which is
  // (modes & kMpeg2MbMotionTypeMask) >> 8.
  int32_t modes;  // Mpeg2MbMode bits; motion type in bits 8-9
  int32_t coded_block_pattern;
  int32_t quantiser;  // quantiser_scale_code, 1..31
  // Half-pixel units keep the vectors whole numbers: 3, -5 is 1.5 right and 2.5 up.
  int32_t forward[2];          // x, y in half pixels; top field of a field pair
  int32_t forward_bottom[2];
  int32_t backward[2];
  int32_t backward_bottom[2];
  int32_t size_bits;
  int32_t mode_bits, quantiser_bits, mv_bits;
  int32_t residual_bits;
};

// Single bits that can be combined, except the last, which is a two-bit mask and must be shifted,
// not tested as a flag.
enum Mpeg2MbMode : int32_t {
  kMpeg2MbIntra = 0x01,
  kMpeg2MbPattern = 0x02,
  kMpeg2MbBackward = 0x04,
  kMpeg2MbForward = 0x08,
  kMpeg2MbQuant = 0x10,
  kMpeg2MbSkipped = 0x80,
  kMpeg2MbMotionTypeMask = 0x300,
};

// Equals top (1) and bottom (2) together.
inline constexpr int32_t kMpeg2FramePicture = 3;

struct Mpeg2PictureInfo {
  int32_t mpeg2;  // non-zero for MPEG-2, 0 for MPEG-1
  int32_t reserved4;
  int32_t picture_structure;  // 3 frame; 1 top, 2 bottom field
  // Macroblocks are 16 pixels wide, so a width of 720 gives 45.
  int32_t width_mbs;
  // A field pair with 288 lines in each field has 18 + 18 = 36 rows.
  int32_t height_mbs;  // rows of the macroblock array
  // Fills bytes 20 to 1047, so that sequence_header starts at 1048.
  uint8_t reserved20[1028];
  Mpeg2SequenceHeaderRecord sequence_header;
  int32_t sequence_header_present;
  Mpeg2SequenceExtensionRecord sequence_extension;
  int32_t sequence_extension_present;
  Mpeg2SequenceDisplayExtensionRecord sequence_display_extension;
  int32_t sequence_display_extension_present;
  Mpeg2GopHeaderRecord gop_header;
  int32_t gop_header_present;
  Mpeg2PictureHeaderRecord picture_header;
  int32_t picture_header_present;
  Mpeg2PictureCodingExtensionRecord picture_coding_extension;
  int32_t picture_coding_extension_present;
  // Column x of row y is mbs[y * width_mbs + x]: with 45 columns, x = 3 and y = 2 give entry 93.
  Mpeg2MbInfo* mbs;  // width_mbs x height_mbs, row by row
};

// Not every field is asserted. Swapping two unnamed neighbours of equal size, such as
// transfer_characteristics and matrix_coefficients, still builds, so keep their order by hand.
static_assert(sizeof(Mpeg2SequenceHeaderRecord) == 556);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, horizontal_size_value) == 4);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, vertical_size_value) == 8);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, aspect_ratio_information) == 12);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, frame_rate_code) == 16);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, bit_rate_value) == 20);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, vbv_buffer_size_value) == 28);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, constrained_parameters_flag) == 32);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, load_intra_quantiser_matrix) == 36);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, intra_quantiser_matrix) == 40);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, load_non_intra_quantiser_matrix) == 296);
static_assert(offsetof(Mpeg2SequenceHeaderRecord, non_intra_quantiser_matrix) == 300);

static_assert(sizeof(Mpeg2SequenceExtensionRecord) == 52);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, profile_and_level_indication) == 8);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, progressive_sequence) == 12);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, chroma_format) == 16);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, horizontal_size_extension) == 20);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, bit_rate_extension) == 28);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, marker_bit) == 32);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, vbv_buffer_size_extension) == 36);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, low_delay) == 40);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, frame_rate_extension_n) == 44);
static_assert(offsetof(Mpeg2SequenceExtensionRecord, frame_rate_extension_d) == 48);

static_assert(sizeof(Mpeg2SequenceDisplayExtensionRecord) == 36);
static_assert(offsetof(Mpeg2SequenceDisplayExtensionRecord, video_format) == 4);
static_assert(offsetof(Mpeg2SequenceDisplayExtensionRecord, colour_description) == 8);
static_assert(offsetof(Mpeg2SequenceDisplayExtensionRecord, colour_primaries) == 12);
static_assert(offsetof(Mpeg2SequenceDisplayExtensionRecord, display_horizontal_size) == 24);
static_assert(offsetof(Mpeg2SequenceDisplayExtensionRecord, display_vertical_size) == 32);

static_assert(sizeof(Mpeg2GopHeaderRecord) == 16);
static_assert(offsetof(Mpeg2GopHeaderRecord, time_code) == 4);
static_assert(offsetof(Mpeg2GopHeaderRecord, closed_gop) == 8);
static_assert(offsetof(Mpeg2GopHeaderRecord, broken_link) == 12);

static_assert(sizeof(Mpeg2PictureHeaderRecord) == 32);
static_assert(offsetof(Mpeg2PictureHeaderRecord, temporal_reference) == 4);
static_assert(offsetof(Mpeg2PictureHeaderRecord, picture_coding_type) == 8);
static_assert(offsetof(Mpeg2PictureHeaderRecord, vbv_delay) == 12);
static_assert(offsetof(Mpeg2PictureHeaderRecord, full_pel_forward_vector) == 16);
static_assert(offsetof(Mpeg2PictureHeaderRecord, backward_f_code) == 28);

static_assert(sizeof(Mpeg2PictureCodingExtensionRecord) == 92);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, f_code) == 8);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, intra_dc_precision) == 24);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, picture_structure) == 28);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, top_field_first) == 32);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, q_scale_type) == 44);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, alternate_scan) == 52);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, progressive_frame) == 64);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, composite_display_flag) == 68);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, v_axis) == 72);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, sub_carrier) == 80);
static_assert(offsetof(Mpeg2PictureCodingExtensionRecord, sub_carrier_phase) == 88);

static_assert(sizeof(Mpeg2MbInfo) == 68);
static_assert(offsetof(Mpeg2MbInfo, modes) == 4);
static_assert(offsetof(Mpeg2MbInfo, coded_block_pattern) == 8);
static_assert(offsetof(Mpeg2MbInfo, quantiser) == 12);
static_assert(offsetof(Mpeg2MbInfo, forward) == 16);
static_assert(offsetof(Mpeg2MbInfo, forward_bottom) == 24);
static_assert(offsetof(Mpeg2MbInfo, backward) == 32);
static_assert(offsetof(Mpeg2MbInfo, backward_bottom) == 40);
static_assert(offsetof(Mpeg2MbInfo, size_bits) == 48);
static_assert(offsetof(Mpeg2MbInfo, mode_bits) == 52);
static_assert(offsetof(Mpeg2MbInfo, residual_bits) == 64);

static_assert(offsetof(Mpeg2PictureInfo, picture_structure) == 8);
static_assert(offsetof(Mpeg2PictureInfo, width_mbs) == 12);
static_assert(offsetof(Mpeg2PictureInfo, height_mbs) == 16);
static_assert(offsetof(Mpeg2PictureInfo, sequence_header) == 1048);
// Checks a nested field from the start of the whole record: 1048 + 4.
static_assert(offsetof(Mpeg2PictureInfo, sequence_header) + offsetof(Mpeg2SequenceHeaderRecord, horizontal_size_value) == 1052);
static_assert(offsetof(Mpeg2PictureInfo, sequence_header_present) == 1604);
static_assert(offsetof(Mpeg2PictureInfo, sequence_extension) == 1608);
static_assert(offsetof(Mpeg2PictureInfo, sequence_extension) + offsetof(Mpeg2SequenceExtensionRecord, progressive_sequence) == 1620);
static_assert(offsetof(Mpeg2PictureInfo, sequence_extension_present) == 1660);
static_assert(offsetof(Mpeg2PictureInfo, sequence_display_extension) == 1664);
static_assert(offsetof(Mpeg2PictureInfo, sequence_display_extension_present) == 1700);
static_assert(offsetof(Mpeg2PictureInfo, gop_header) == 1704);
static_assert(offsetof(Mpeg2PictureInfo, gop_header_present) == 1720);
static_assert(offsetof(Mpeg2PictureInfo, picture_header) == 1724);
static_assert(offsetof(Mpeg2PictureInfo, picture_header_present) == 1756);
static_assert(offsetof(Mpeg2PictureInfo, picture_coding_extension) == 1760);
static_assert(offsetof(Mpeg2PictureInfo, picture_coding_extension_present) == 1852);
static_assert(offsetof(Mpeg2PictureInfo, mbs) == 1856);
// Holds only with 8-byte pointers; with 4-byte ones the size would be 1860 and the build would
// stop here.
static_assert(sizeof(Mpeg2PictureInfo) == 1864);

}  // namespace mpeg2_records

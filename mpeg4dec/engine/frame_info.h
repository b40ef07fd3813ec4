/*
 * Lays out the fixed-offset record of one output picture: DecodedFrameInfo embeds three header
 * summaries by value and points to macroblock records stored outside it. Padding is spelled out as
 * members, so the byte numbers can be followed through the declarations, and assertions stop the
 * build when a size or a checked offset moves. EstimateH263ProfileLevel derives two words of the
 * short-header summary from its other fields. The layout needs 8-byte pointers: with 4-byte ones
 * the record would shrink to 380 bytes and fail its size assertion.
 */
#pragma once
// The per-picture and per-macroblock records the engine keeps for every
// output picture. The main program reads them by byte offset, so every
// offset is fixed here; the only 64-bit change is the macroblock pointer at
// 376, which takes 8 bytes (the record is 384 bytes; readers copy sizeof).

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// Offsets are relative to this struct; in the picture record add 16, so width at 56 is read at
// byte 72. The last field ends exactly at 224, so one more member would move everything from
// gov_seen on.
struct VolSummary {
  uint8_t filled;                       // 0
  uint8_t pad0[3];
  int32_t start_code;                   // 4
  uint8_t zero;                         // 8
  uint8_t random_accessible_vol;        // 9
  uint8_t video_object_type_indication; // 10
  uint8_t is_object_layer_identifier;   // 11
  uint8_t video_object_layer_verid;     // 12
  uint8_t video_object_layer_priority;  // 13
  uint8_t aspect_ratio_info;            // 14
  uint8_t par_width;                    // 15
  uint8_t par_height;                   // 16
  uint8_t vol_control_parameters;       // 17
  uint8_t chroma_format;                // 18
  uint8_t low_delay;                    // 19
  uint8_t vbv_parameters;               // 20
  uint8_t pad1[3];
  int32_t first_half_bit_rate;          // 24
  int32_t latter_half_bit_rate;         // 28
  int32_t first_half_vbv_buffer_size;   // 32
  uint8_t latter_half_vbv_buffer_size;  // 36
  uint8_t pad2[3];
  int32_t first_half_vbv_occupancy;     // 40
  int32_t latter_half_vbv_occupancy;    // 44
  uint8_t video_object_layer_shape;     // 48
  // Keeps the 16-bit value after it on an even offset, 50; pad4 does the same for the one at 54.
  uint8_t pad3;
  uint16_t vop_time_increment_resolution;  // 50
  uint8_t fixed_vop_rate;               // 52
  uint8_t pad4;
  uint16_t fixed_vop_time_increment;    // 54
  uint16_t width;                       // 56
  uint16_t height;                      // 58
  uint8_t interlaced;                   // 60
  uint8_t obmc_disable;                 // 61
  uint8_t pad5[2];
  int32_t sprite_enable;                // 64
  uint16_t sprite_dimensions[4];        // 68
  uint8_t no_of_sprite_warping_points;  // 76
  uint8_t sprite_warping_accuracy;      // 77
  uint8_t sprite_brightness_change;     // 78
  uint8_t low_latency_sprite_enable;    // 79
  uint8_t not_8_bit;                    // 80
  uint8_t quant_precision;              // 81
  uint8_t bits_per_pixel;               // 82
  uint8_t quant_type;                   // 83
  uint8_t load_intra_quant_mat;         // 84
  // Covers bytes 85..148, so the next flag falls on 149. Byte arrays need no alignment, hence no
  // padding around either matrix.
  uint8_t intra_quant_mat[64];          // 85, as coded (zig-zag order)
  uint8_t load_nonintra_quant_mat;      // 149
  uint8_t nonintra_quant_mat[64];       // 150
  uint8_t quarter_sample;               // 214
  uint8_t complexity_estimation_disable;  // 215
  uint8_t resync_marker_disable;        // 216
  uint8_t data_partitioned;             // 217
  uint8_t reversible_vlc;               // 218
  uint8_t newpred_enable;               // 219
  uint8_t requested_upstream_message_type;  // 220
  uint8_t newpred_segment_type;         // 221
  uint8_t reduced_resolution_vop_enable;  // 222
  uint8_t scalability;                  // 223
};

// Embedded at byte 252 of the picture record, so vop_coding_type is read at 262. The last two pad
// bytes round 34 used bytes up to 36, a multiple of the 4-byte alignment, and short_header follows
// at 288.
struct VopSummary {
  uint8_t filled;                       // 0
  uint8_t video_object_layer_shape;     // 1
  uint8_t pad0[2];
  int32_t sprite_enable;                // 4
  uint8_t reduced_resolution_vop_enable;  // 8
  uint8_t interlaced;                   // 9
  uint8_t vop_coding_type;              // 10
  uint8_t pad1;
  int32_t modulo_time_base;             // 12
  int32_t vop_time_increment;           // 16
  uint8_t vop_coded;                    // 20
  uint8_t vop_rounding_type;            // 21
  uint8_t vop_reduced_resolution;       // 22 (never written)
  uint8_t intra_dc_vlc_thr;             // 23
  uint8_t top_field_first;              // 24
  uint8_t alternate_vertical_scan_flag; // 25
  uint8_t pad2[2];
  int32_t vop_quant;                    // 28
  uint8_t vop_fcode_forward;            // 32
  uint8_t vop_fcode_backward;           // 33
  uint8_t pad3[2];
};

// Embedded at byte 288 of the picture record, so profile and level are read at 292 and 296. Its 88
// bytes end at 376, a multiple of 8, which lets the pointer follow without padding.
struct ShortHeaderSummary {
  uint8_t filled;                       // 0
  uint8_t pad0[3];
  // An estimate, not a coded field. Later tests override earlier ones: deblocking_filter alone
  // gives 1, but together with slice_structured it gives 3.
  int32_t profile;                      // 4
  int32_t level;                        // 8
  int32_t temporal_reference;           // 12
  uint8_t picture_coding_type;          // 16
  uint8_t pad1[3];
  int32_t source_format;                // 20
  uint8_t advanced_prediction;          // 24
  uint8_t unrestricted_motion_vectors;  // 25
  uint8_t pad2[2];
  int32_t pb_frames;                    // 28
  int32_t pquant;                       // 32
  uint8_t plusptype;                    // 36
  uint8_t custom_pcf;                   // 37
  uint8_t syntax_based_arithmetic_coding;  // 38
  uint8_t advanced_intra_coding;        // 39
  uint8_t deblocking_filter;            // 40
  uint8_t slice_structured;             // 41
  uint8_t reference_picture_selection;  // 42
  uint8_t independent_segment_decoding; // 43
  uint8_t alternative_inter_vlc;        // 44
  uint8_t modified_quantization;        // 45
  uint8_t reference_picture_resampling; // 46
  uint8_t reduced_resolution_update;    // 47
  int32_t rounding_type;                // 48
  // Affects the profile only when it is 2 and unrestricted_motion_vectors is set.
  int32_t uui;                          // 52
  int32_t pixel_aspect_ratio;           // 56
  int32_t epar_width;                   // 60
  int32_t epar_height;                  // 64
  int32_t picture_width_indication;     // 68
  int32_t picture_height_indication;    // 72
  // Added to 1000 before use. With custom_pcf set and clock_divisor 60, code 0 gives a rate of
  // 3000 hundredths and code 1 gives 2997; a 352 x 288 picture is then level 50 in the first case
  // and 30 in the second.
  int32_t clock_conversion_code;        // 76
  int32_t clock_divisor;                // 80
  int32_t dbquant;                      // 84
};

struct MacroblockVector {
  int32_t x, y;
};

// No member needs more than 4-byte alignment, so records in an array lie 92 bytes apart: record 3
// starts at byte 276.
struct MacroblockInfo {
  int32_t type;                   // 0, MacroblockTypeCode
  int32_t bits;                   // 4
  int32_t quantiser;              // 8
  int32_t packet_number;          // 12
  // For example, cbpc 2 and cbpy 9 are stored as 9 << 2 | 2, which is 38.
  uint8_t cbp;                    // 16: cbpc bits 0-1, cbpy bits 2-5
  uint8_t ac_pred_flag;           // 17
  uint8_t pad[2];
  // Each vector takes 8 bytes, so x of vector i is at 20 + 8i and y at 24 + 8i.
  MacroblockVector forward[4];    // 20
  MacroblockVector backward[4];   // 52
  int32_t texture_bits;           // 84
  int32_t vector_bits;            // 88
};

struct DecodedFrameInfo {
  int32_t picture_coding_type;    // 0: 0 I, 1 P, 2 B, 3 S
  uint32_t mb_width;              // 4
  uint32_t mb_height;             // 8
  uint8_t vos_seen;               // 12
  uint8_t profile_and_level_indication;  // 13
  uint8_t pad0[2];
  VolSummary vol;                 // 16
  uint8_t gov_seen;               // 240
  uint8_t pad1[3];
  uint32_t gov_time_code;         // 244
  uint8_t closed_gov;             // 248
  uint8_t broken_link;            // 249
  uint8_t pad2[2];
  VopSummary vop;                 // 252
  ShortHeaderSummary short_header;  // 288
  // Copying the record copies only this pointer, so all copies share one array. The struct has no
  // destructor and frees nothing.
  MacroblockInfo* macroblocks;    // 376
};

// These numbers are what MacroblockInfo::type holds, so renumbering would change the data readers
// see. The low bit does not mark the _Q types: MB_INTRA_Q is 1 but MB_FORWARD_Q is 8, so a test
// has to name the values.
enum MacroblockTypeCode : int32_t {
  MB_INTRA = 0,
  MB_INTRA_Q = 1,
  MB_INTER = 2,
  MB_INTER_Q = 3,
  MB_INTER_4MV = 4,
  MB_DIRECT = 5,
  MB_DIRECT_4MV = 6,
  MB_FORWARD = 7,
  MB_FORWARD_Q = 8,
  MB_BACKWARD = 9,
  MB_BACKWARD_Q = 10,
  MB_INTERPOLATE = 11,
  MB_INTERPOLATE_Q = 12,
  MB_SKIP = 13,
};

// Only sizes and selected offsets are checked. Swapping two neighbouring bytes such as
// chroma_format and low_delay still compiles, so their order must be kept by hand.
static_assert(sizeof(VolSummary) == 224);
static_assert(offsetof(VolSummary, start_code) == 4 && offsetof(VolSummary, first_half_bit_rate) == 24);
static_assert(offsetof(VolSummary, latter_half_vbv_buffer_size) == 36 && offsetof(VolSummary, first_half_vbv_occupancy) == 40);
static_assert(offsetof(VolSummary, video_object_layer_shape) == 48 && offsetof(VolSummary, vop_time_increment_resolution) == 50);
static_assert(offsetof(VolSummary, fixed_vop_time_increment) == 54 && offsetof(VolSummary, width) == 56);
static_assert(offsetof(VolSummary, interlaced) == 60 && offsetof(VolSummary, sprite_enable) == 64);
static_assert(offsetof(VolSummary, no_of_sprite_warping_points) == 76 && offsetof(VolSummary, not_8_bit) == 80);
static_assert(offsetof(VolSummary, intra_quant_mat) == 85 && offsetof(VolSummary, load_nonintra_quant_mat) == 149);
static_assert(offsetof(VolSummary, nonintra_quant_mat) == 150 && offsetof(VolSummary, quarter_sample) == 214);
static_assert(offsetof(VolSummary, newpred_enable) == 219 && offsetof(VolSummary, scalability) == 223);
static_assert(sizeof(VopSummary) == 36);
static_assert(offsetof(VopSummary, sprite_enable) == 4 && offsetof(VopSummary, vop_coding_type) == 10);
static_assert(offsetof(VopSummary, modulo_time_base) == 12 && offsetof(VopSummary, vop_coded) == 20);
static_assert(offsetof(VopSummary, intra_dc_vlc_thr) == 23 && offsetof(VopSummary, vop_quant) == 28);
static_assert(offsetof(VopSummary, vop_fcode_forward) == 32 && offsetof(VopSummary, vop_fcode_backward) == 33);
static_assert(sizeof(ShortHeaderSummary) == 88);
static_assert(offsetof(ShortHeaderSummary, source_format) == 20 && offsetof(ShortHeaderSummary, pb_frames) == 28);
static_assert(offsetof(ShortHeaderSummary, plusptype) == 36 && offsetof(ShortHeaderSummary, reduced_resolution_update) == 47);
static_assert(offsetof(ShortHeaderSummary, rounding_type) == 48 && offsetof(ShortHeaderSummary, dbquant) == 84);
static_assert(sizeof(MacroblockInfo) == 92);
static_assert(offsetof(MacroblockInfo, cbp) == 16 && offsetof(MacroblockInfo, forward) == 20);
static_assert(offsetof(MacroblockInfo, backward) == 52 && offsetof(MacroblockInfo, texture_bits) == 84);
static_assert(sizeof(DecodedFrameInfo) == 384);
static_assert(offsetof(DecodedFrameInfo, vos_seen) == 12 && offsetof(DecodedFrameInfo, vol) == 16);
static_assert(offsetof(DecodedFrameInfo, gov_seen) == 240 && offsetof(DecodedFrameInfo, gov_time_code) == 244);
static_assert(offsetof(DecodedFrameInfo, closed_gov) == 248 && offsetof(DecodedFrameInfo, broken_link) == 249);
static_assert(offsetof(DecodedFrameInfo, vop) == 252 && offsetof(DecodedFrameInfo, short_header) == 288);
static_assert(offsetof(DecodedFrameInfo, macroblocks) == 376);

// Estimated H.263 profile and level of a short-header picture, written into
// its summary (words at 4 and 8) once the header fields are known.
void EstimateH263ProfileLevel(ShortHeaderSummary& summary, int width, int height);

}  // namespace mpeg4dec

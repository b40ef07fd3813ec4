/*
 * Gives fixed display texts for coded video values, looked up by array position, so the order of
 * the entries is the data. Each table states its own length: an extra text does not compile, while
 * a shorter list would leave empty texts at the end, which NameOf would return as they are instead
 * of "error". The views hold string literals, so a returned text stays valid for the whole run.
 * The MPEG-4 profile and level table is the exception in form: it is expanded at compile time from
 * a short list of ranges into 256 pairs.
 */
#pragma once
// The texts the codec views print beside coded values, one table per syntax
// element, indexed by the element's value. Read them only through NameOf
// (name_of.h), which checks the range. These are the views' own texts; the
// stream analyser keeps its names in the stream-parsing library.

#include <array>
#include <string_view>

#include "mainprog/views/names/name_of.h"

namespace syntax_names {

// H.264/AVC

inline constexpr std::array<std::string_view, 14> AvcAspectRatioNames = {
    "unspecified", "1:1", "12:11", "10:11", "16:11", "40:33", "24:11", "20:11", "32:11", "80:33", "18:11", "15:11",
    "64:33", "160:99",
};

// Value 0 is a real format here, unlike in the MPEG-2 and MPEG-4 chroma tables below, where it is
// reserved.
inline constexpr std::array<std::string_view, 4> ChromaFormatNames = {
    "monochrome", "4:2:0", "4:2:2", "4:4:4",
};

inline constexpr std::array<std::string_view, 10> AvcSliceTypeNames = {
    "P slice", "B slice", "I slice", "SP slice", "SI slice", "P slice", "B slice", "I slice", "SP slice",
    "SI slice",
};

// Only 0 to 8 have a meaning; the reserved entries fill the table to 16, so a four-bit value finds
// a text without the fallback.
inline constexpr std::array<std::string_view, 16> AvcPicStructNames = {
    "frame", "top field", "bottom field", "top field, bottom field, in that order",
    "bottom field, top field, in that order", "top field, bottom field, top field repeated, in that order",
    "bottom field, top field, bottom field repeated, in that order", "frame doubling", "frame tripling", "reserved",
    "reserved", "reserved", "reserved", "reserved", "reserved", "reserved",
};

inline constexpr std::array<std::string_view, 4> AvcCtTypeNames = {
    "progressive", "interlaced", "unknown", "reserved",
};

inline constexpr std::array<std::string_view, 8> AvcCountingTypeNames = {
    "no dropping of n_frames count values and no use of time_offset", "no dropping of n_frames count values",
    "dropping of individual zero values of n_frames count",
    "dropping of individual MaxFPS-1 values of n_frames count",
    "dropping of the two lowest (value 0 and 1) n_frames counts when seconds_value is equal to 0 and minutes_value is not an integer multiple of 10",
    "dropping of unspecified individual n_frames count values",
    "dropping of unspecified numbers of unspecified n_frames count values", "reserved",
};

// The I_16x16 names follow from their three numbers a_b_c: the index is 1 + a + 4 * b + 12 * c.
// For example I_16x16_0_0_1 is at 1 + 12 = 13 and I_16x16_3_2_1 at 1 + 3 + 8 + 12 = 24, just
// before I_PCM.
inline constexpr std::array<std::string_view, 26> AvcIMbTypeNames = {
    "I_4x4", "I_16x16_0_0_0", "I_16x16_1_0_0", "I_16x16_2_0_0", "I_16x16_3_0_0", "I_16x16_0_1_0", "I_16x16_1_1_0",
    "I_16x16_2_1_0", "I_16x16_3_1_0", "I_16x16_0_2_0", "I_16x16_1_2_0", "I_16x16_2_2_0", "I_16x16_3_2_0",
    "I_16x16_0_0_1", "I_16x16_1_0_1", "I_16x16_2_0_1", "I_16x16_3_0_1", "I_16x16_0_1_1", "I_16x16_1_1_1",
    "I_16x16_2_1_1", "I_16x16_3_1_1", "I_16x16_0_2_1", "I_16x16_1_2_1", "I_16x16_2_2_1", "I_16x16_3_2_1", "I_PCM",
};

// P_Skip at 5 is this table's own numbering. A skipped macroblock has no mb_type in the stream,
// and a coded 5 in a P slice is the first intra type, so the two cases must be told apart before
// the lookup.
inline constexpr std::array<std::string_view, 6> AvcPMbTypeNames = {
    "P_L0_16x16", "P_L0_L0_16x8", "P_L0_L0_8x16", "P_8x8", "P_8x8ref0", "P_Skip",
};

// From 4 to 21 the entries come in pairs with the same prediction, the even index 16x8 and the odd
// one 8x16. B_Skip at 23 is again a number of this table: a coded 23 in a B slice starts the intra
// types.
inline constexpr std::array<std::string_view, 24> AvcBMbTypeNames = {
    "B_Direct_16x16", "B_L0_16x16", "B_L1_16x16", "B_Bi_16x16", "B_L0_L0_16x8", "B_L0_L0_8x16", "B_L1_L1_16x8",
    "B_L1_L1_8x16", "B_L0_L1_16x8", "B_L0_L1_8x16", "B_L1_L0_16x8", "B_L1_L0_8x16", "B_L0_Bi_16x8", "B_L0_Bi_8x16",
    "B_L1_Bi_16x8", "B_L1_Bi_8x16", "B_Bi_L0_16x8", "B_Bi_L0_8x16", "B_Bi_L1_16x8", "B_Bi_L1_8x16", "B_Bi_Bi_16x8",
    "B_Bi_Bi_8x16", "B_8x8", "B_Skip",
};

// The order differs from the 16x16 luma prediction modes, where 0 is vertical and 2 is DC, so the
// two must not share a table.
inline constexpr std::array<std::string_view, 4> AvcChromaPredNames = {
    "DC", "Horizontal", "Vertical", "Plane",
};

// MPEG-2 video (the colour and format tables serve the same elements wherever they occur)

inline constexpr std::array<std::string_view, 5> Mpeg2AspectRatioNames = {
    "forbidden", "square pel", "4:3", "16:9", "2.11:1",
};

// From 1 to 5 the numbers run from High down to Simple, so a smaller number is the larger profile.
// 7 and 8 share one text, which therefore cannot be turned back into a value.
inline constexpr std::array<std::string_view, 9> Mpeg2ProfileNames = {
    "reserved", "High", "Spatially Scalable", "SNR Scalable", "Main", "Simple", "reserved", "422", "422",
};

inline constexpr std::array<std::string_view, 16> Mpeg2LevelNames = {
    "reserved", "reserved", "Main", "reserved", "High", "Main", "High 1440", "reserved", "Main", "reserved", "Low",
    "reserved", "reserved", "reserved", "reserved", "Main",
};

// Entries 1 to 3 agree with ChromaFormatNames, but 0 is reserved here and not monochrome.
inline constexpr std::array<std::string_view, 4> Mpeg2ChromaFormatNames = {
    "reserved", "4:2:0", "4:2:2", "4:4:4",
};

inline constexpr std::array<std::string_view, 8> VideoFormatNames = {
    "component", "PAL", "NTSC", "SECAM", "MAC", "Unspecified video format", "reserved", "reserved",
};

inline constexpr std::array<std::string_view, 8> ColourPrimariesNames = {
    "forbidden", "ITU-R Recommendation 709 (1990)", "Unspecified Video", "reserved",
    "ITU-R Recommendation 624-4 System M", "ITU-R Recommendation 624-4 System B, G", "SMPTE 170M",
    "SMPTE 240M (1987)",
};

// Same text as ColourPrimariesNames at every index. As there, a value of 8 or more lies outside
// the table and gets the fallback.
inline constexpr std::array<std::string_view, 8> TransferCharacteristicsNames = {
    "forbidden", "ITU-R Recommendation 709 (1990)", "Unspecified Video", "reserved",
    "ITU-R Recommendation 624-4 System M", "ITU-R Recommendation 624-4 System B, G", "SMPTE 170M",
    "SMPTE 240M (1987)",
};

// Differs from the two tables above only at 4, which is FCC here and System M there.
inline constexpr std::array<std::string_view, 8> MatrixCoefficientsNames = {
    "forbidden", "ITU-R Recommendation 709 (1990)", "Unspecified Video", "reserved", "FCC",
    "ITU-R Recommendation 624-4 System B, G", "SMPTE 170M", "SMPTE 240M (1987)",
};

inline constexpr std::array<std::string_view, 8> Mpeg2PictureCodingTypeNames = {
    "forbidden", "\"I\" intra-coded", "\"P\" predictive-coded", "\"B\" bidirectionally-predictive-coded",
    "shall not be used", "reserved", "reserved", "reserved",
};

// The precision is the value plus 8: 0 gives 8 bits and 3 gives 11.
inline constexpr std::array<std::string_view, 4> IntraDcPrecisionNames = {
    "8(bits)", "9(bits)", "10(bits)", "11(bits)",
};

// The values combine like bits: top field 1 and bottom field 2 together make 3, the whole frame.
inline constexpr std::array<std::string_view, 4> PictureStructureNames = {
    "reserved", "Top Field", "Bottom Field", "Frame picture",
};

// The field number is the value plus 1 and the frame number is value / 2 + 1, so 3 reads frame 2,
// field 4. The blank at the end belongs to the text, and a test checks for it.
inline constexpr std::array<std::string_view, 8> FieldSequenceNames = {
    "frame:1 field:1 ", "frame:1 field:2 ", "frame:2 field:3 ", "frame:2 field:4 ", "frame:3 field:5 ",
    "frame:3 field:6 ", "frame:4 field:7 ", "frame:4 field:8 ",
};

// MPEG-4 Part 2 and H.263

inline constexpr std::array<std::string_view, 9> H263ProfileNames = {
    "Baseline Profile", "H.320 Coding Efficiency Version 2 Backward-Compatibility Profile",
    "Version 1 Backward-Compatibility Profile", "Version 2 Interactive and Streaming Wireless Profile",
    "Version 3 Interactive and Streaming Wireless Profile", "Conversational High Compression Profile",
    "Conversational Internet Profile", "Conversational Interlace Profile", "High Latency Profile",
};

// The coded element has eight bits, so its values from 19 up lie past the table and get the
// fallback of NameOf.
inline constexpr std::array<std::string_view, 19> Mpeg4ObjectTypeNames = {
    "Reserved", "Simple Object Type", "Simple Scalable Object Type", "Core Object Type", "Main Object Type",
    "N-bit Object Type", "Basic Anim. 2D Texture", "Anim. 2D Mesh", "Simple Face", "Still Scalable Texture",
    "Advanced Real Time Simple", "Core Scalable", "Advanced Coding Efficiency", "Advanced Scalable Texture",
    "Simple FBA", "Simple Studio", "Core Studio", "Advanced Simple", "Fine Granularity Scalable",
};

inline constexpr std::array<std::string_view, 16> Mpeg4VolVeridNames = {
    "Reserved", "Object type listed in Table 9-1", "Object type listed in Table V2-39", "Reserved",
    "Object type listed in Table AMD3-40", "Object type listed in Table AMD2-13", "Reserved", "Reserved",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
};

// 15 names no ratio: the stream then carries the width and height of the pixel separately.
inline constexpr std::array<std::string_view, 16> Mpeg4ParNames = {
    "Forbidden", "1:1 (Square)", "12:11 (625-type for 4:3 picture)", "10:11 (525-type for 4:3 picture)",
    "16:11 (625-type stretched for 16:9 picture)", "40:33 (525-type stretched for 16:9 picture)", "Reserved",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "extended PAR",
};

inline constexpr std::array<std::string_view, 4> Mpeg4ChromaFormatNames = {
    "Reserved", "4:2:0", "Reserved", "Reserved",
};

inline constexpr std::array<std::string_view, 4> Mpeg4ShapeNames = {
    "rectangular", "binary", "binary only", "grayscale",
};

inline constexpr std::array<std::string_view, 4> Mpeg4SpriteEnableNames = {
    "sprite not used", "static (Basic/Low Latency)", "GMC (Global Motion Compensation)", "Reserved",
};

// Indexed by a number of points from 0 to 4; 2 and 3 give the same text, and larger numbers get
// the fallback.
inline constexpr std::array<std::string_view, 5> Mpeg4WarpingPointsNames = {
    "Stationary", "Translation", "Affine", "Affine", "Perspective",
};

// The step halves with each value: 1 / (2 << value), so 0 is 1/2 and 3 is 1/16 pixel.
inline constexpr std::array<std::string_view, 4> Mpeg4WarpingAccuracyNames = {
    "1/2 pixel", "1/4 pixel", "1/8 pixel", "1/16 pixel",
};

// Starts at 0 with I, one lower than the MPEG-2 picture coding types.
inline constexpr std::array<std::string_view, 4> Mpeg4VopTypeNames = {
    "(I) intra-coded", "(P) predictive-coded", "(B) bidirectionally-predictive-coded", "(S) sprite",
};

// From 1 to 6 the threshold is 11 + 2 * value, so 1 gives 13 and 6 gives 23. The ends 0 and 7 have
// no threshold, as one kind of table then serves the entire VOP.
inline constexpr std::array<std::string_view, 8> Mpeg4IntraDcVlcThrNames = {
    "Use Intra DC VLC for entire VOP", "Switch to Intra AC VLC at running Qp >=13",
    "Switch to Intra AC VLC at running Qp >=15", "Switch to Intra AC VLC at running Qp >=17",
    "Switch to Intra AC VLC at running Qp >=19", "Switch to Intra AC VLC at running Qp >=21",
    "Switch to Intra AC VLC at running Qp >=23", "Use Intra AC VLC for entire VOP",
};

inline constexpr std::array<std::string_view, 3> H263PictureTypeNames = {
    "I-picture (INTRA)", "P-picture (INTER)", "Improved PB-frame",
};

// 7 is no picture size but the mark that an extended PTYPE follows.
inline constexpr std::array<std::string_view, 8> H263SourceFormatNames = {
    "forbidden", "sub-QCIF", "QCIF", "CIF", "4CIF", "16CIF", "reserved", "extended PTYPE",
};

// Laid out like Mpeg4ParNames, but 2 and 4 say CIF instead of 625-type and 15 has a capital E. The
// two are not interchangeable where the exact text matters.
inline constexpr std::array<std::string_view, 16> H263ParNames = {
    "Forbidden", "1:1 (Square)", "12:11 (CIF for 4:3 picture)", "10:11 (525-type for 4:3 picture)",
    "16:11 (CIF stretched for 16:9 picture)", "40:33 (525-type stretched for 16:9 picture)", "Reserved", "Reserved",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Extended PAR",
};

// Profile and level of profile_and_level_indication 0..255, made from the
// ranges below: every other index is ("Reserved", "Reserved"), 255 the escape.
namespace detail {

// One run of neighbouring indications that share a profile name. Both ends are included, and first
// equals last for a single value.
struct ProfileLevelRange {
  int first;
  int last;
  std::string_view profile;
  // Room for six levels, the longest run in use. Unused places are empty texts, so a run with
  // fewer texts than indices would show a blank level.
  std::array<std::string_view, 6> levels;  // in step with first..last
};

// The ranges do not overlap and none reaches 255, so their order has no effect on the result. If
// two did overlap, the later one would win.
inline constexpr ProfileLevelRange kProfileLevelRanges[] = {
    {0x01, 0x03, "Simple Profile", {"Level 1", "Level 2", "Level 3"}},
    {0x08, 0x08, "Simple Profile", {"Level 0"}},
    {0x10, 0x12, "Simple Scalable Profile", {"Level 0", "Level 1", "Level 2"}},
    {0x21, 0x22, "Core Profile", {"Level 1", "Level 2"}},
    {0x32, 0x34, "Main Profile", {"Level 2", "Level 3", "Level 4"}},
    {0x42, 0x42, "N-bit Profile", {"Level 2"}},
    {0x51, 0x51, "Scalable Texture Profile", {"Level 1"}},
    {0x61, 0x62, "Simple Face Animation Profile", {"Level 1", "Level 2"}},
    {0x63, 0x64, "Simple FBA Profile", {"Level 1", "Level 2"}},
    {0x71, 0x72, "Basic Animated Texture Profile", {"Level 1", "Level 2"}},
    {0x81, 0x82, "Hybrid Profile", {"Level 1", "Level 2"}},
    {0x91, 0x94, "Advanced Real Time Simple Profile", {"Level 1", "Level 2", "Level 3", "Level 4"}},
    {0xA1, 0xA3, "Core Scalable Profile", {"Level 1", "Level 2", "Level 3"}},
    {0xB1, 0xB4, "Advanced Coding Efficiency Profile", {"Level 1", "Level 2", "Level 3", "Level 4"}},
    {0xC1, 0xC2, "Advanced Core Profile", {"Level 1", "Level 2"}},
    {0xD1, 0xD3, "Advanced Scalable Texture", {"Level 1", "Level 2", "Level 3"}},
    {0xE1, 0xE4, "Simple Studio Profile", {"Level 1", "Level 2", "Level 3", "Level 4"}},
    {0xE5, 0xE8, "Core Studio Profile", {"Level 1", "Level 2", "Level 3", "Level 4"}},
    {0xF0, 0xF5, "Advanced Simple Profile", {"Level 0", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5"}},
    {0xF7, 0xF7, "Advanced Simple  Profile", {"Level 3b"}},
    {0xF8, 0xFD, "Fine Granularity Scalable Profile",
     {"Level 0", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5"}},
};

// Lays down defaults first and then overwrites them. The result initialises a constexpr table, so
// an index past the 256 entries or past a range's six levels stops the build instead of failing at
// run time.
constexpr std::array<ProfileLevelName, 256> MakeProfileLevelNames() {
  std::array<ProfileLevelName, 256> names{};
  // This must run before the two steps below, since it overwrites every entry.
  for (ProfileLevelName& n : names) n = {"Reserved", "Reserved"};
  names[255] = {"Reserved for Escape", "Reserved for Escape"};
  // The offset from the start of the range picks the level: in 0x32..0x34 index 0x33 has offset 1,
  // which gives "Level 3" of the Main Profile.
  for (const ProfileLevelRange& r : kProfileLevelRanges)
    for (int i = r.first; i <= r.last; ++i) names[static_cast<size_t>(i)] = {r.profile, r.levels[static_cast<size_t>(i - r.first)]};
  return names;
}

}  // namespace detail

// Covers every value of an eight-bit indication, so NameOf needs its fallback only for numbers
// outside 0..255.
inline constexpr std::array<ProfileLevelName, 256> Mpeg4ProfileLevelNames = detail::MakeProfileLevelNames();

}  // namespace syntax_names

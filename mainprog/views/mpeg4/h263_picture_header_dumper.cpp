/*
 * Shows an H.263 short header as a tree block whose optional parts depend on the header itself.
 * The kLines table pairs each line with a predicate, which tells whether the line applies to a
 * given header, and with a function that writes its value. Build creates the lines once and keeps
 * their handles in items_; Update runs the same table over a new header. Table order and items_
 * therefore belong together, and a line's position is its only link to its handle.
 */
#include "mainprog/views/mpeg4/h263_picture_header_dumper.h"

#include "mainprog/views/mpeg4/h263_custom_format.h"
#include "mainprog/views/mpeg4/mpeg4_value_shows.h"
#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using mpeg4dec::ShortHeaderSummary;
using namespace syntax_show;
using mpeg4_show::NamedOr;
using namespace syntax_names;

constexpr std::string_view kStartCode = "0x0080 (0000 0000 0000 0000 1 00000)";
constexpr std::string_view kError = "error";

// Derived values in 64 bits, so no field value overflows them.
void PictureClock(SyntaxTree& tree, TreeHandle item, const ShortHeaderSummary& h, bool present) {
  // The clock is computed from the conversion code and divisor whatever custom_pcf holds; a
  // divisor of 0 shows 0.
  tree.SetIntPair(item, h.custom_pcf, H263PictureClock(h.clock_conversion_code, h.clock_divisor), present);
}
void ClockBase(SyntaxTree& tree, TreeHandle item, const ShortHeaderSummary& h, bool present) {
  // Puts the raw code beside the base it selects, 1000 for 0 and 1001 for anything else.
  // H263PictureClock makes the same choice on its own, so the two must change together.
  tree.SetIntPair(item, h.clock_conversion_code, 1000 + (h.clock_conversion_code != 0 ? 1 : 0), present);
}
void Width(SyntaxTree& tree, TreeHandle item, const ShortHeaderSummary& h, bool present) {
  // The indication counts units of four pixels, less one: 87 gives 4 × 87 + 4 = 352.
  const int64_t width = 4 * static_cast<int64_t>(h.picture_width_indication) + 4;
  tree.SetIntPair(item, h.picture_width_indication, static_cast<int>(width), present);
}
void Height(SyntaxTree& tree, TreeHandle item, const ShortHeaderSummary& h, bool present) {
  // Unlike the width, nothing is added: 72 gives 288, and 0 gives 0.
  const int64_t height = 4 * static_cast<int64_t>(h.picture_height_indication);
  tree.SetIntPair(item, h.picture_height_indication, static_cast<int>(height), present);
}

bool Plus(const ShortHeaderSummary& h) { return h.plusptype != 0; }
// Already false without plusptype, so predicates built on it need no Plus test of their own.
bool Custom(const ShortHeaderSummary& h) { return H263CustomFormat(h); }
// Goes through Custom, so a 15 in the aspect ratio field counts only when the header has a custom
// format.
bool ExtendedPar(const ShortHeaderSummary& h) { return Custom(h) && h.pixel_aspect_ratio == 15; }
bool CustomClock(const ShortHeaderSummary& h) { return Plus(h) && h.custom_pcf != 0; }
bool PbPicture(const ShortHeaderSummary& h) {
  return Plus(h) && h.picture_coding_type != 0 && h.picture_coding_type != 1;
}

// Inner lines and closing braces repeat the predicate of the construct they belong to, so a whole
// construct is present or absent together. The first eight lines have a null predicate because
// they do not depend on plusptype.
constexpr auto kLines = Nest<ShortHeaderSummary>({
    {0, "picture_start_code", kElement, nullptr, &mpeg4_show::Fixed<ShortHeaderSummary, kStartCode>},
    {0, "temporal_reference", kElement, nullptr, &Int<&ShortHeaderSummary::temporal_reference>},
    {0, "pic_coding_type", kElement, nullptr,
     &NamedOr<&ShortHeaderSummary::picture_coding_type, H263PictureTypeNames, kError>},
    {0, "source_format", kElement, nullptr, &NamedOr<&ShortHeaderSummary::source_format, H263SourceFormatNames, kError>},
    {0, "adv_prediction_mode", kElement, nullptr, &Bool<&ShortHeaderSummary::advanced_prediction>},
    {0, "unrestricted_mv", kElement, nullptr, &Bool<&ShortHeaderSummary::unrestricted_motion_vectors>},
    {0, "PB_mode", kElement, nullptr, &Int<&ShortHeaderSummary::pb_frames>},
    {0, "quantizer", kElement, nullptr, &Int<&ShortHeaderSummary::pquant>},
    {0, "if (pplustype) {", kConstruct, &Plus, nullptr},
    {1, "custom_pcf", kElement, &Plus, &PictureClock},
    {1, "sac", kElement, &Plus, &Bool<&ShortHeaderSummary::syntax_based_arithmetic_coding>},
    {1, "adv_intra_coding", kElement, &Plus, &Bool<&ShortHeaderSummary::advanced_intra_coding>},
    {1, "deblock_filter", kElement, &Plus, &Bool<&ShortHeaderSummary::deblocking_filter>},
    {1, "sliced_structured_mode", kElement, &Plus, &Bool<&ShortHeaderSummary::slice_structured>},
    {1, "reference_picture_selection", kElement, &Plus, &Bool<&ShortHeaderSummary::reference_picture_selection>},
    {1, "independent_segment_decoding", kElement, &Plus, &Bool<&ShortHeaderSummary::independent_segment_decoding>},
    {1, "alternative_inter_vlc", kElement, &Plus, &Bool<&ShortHeaderSummary::alternative_inter_vlc>},
    {1, "modified_quantization_mode", kElement, &Plus, &Bool<&ShortHeaderSummary::modified_quantization>},
    {1, "reference_picture_resampling", kElement, &Plus, &Bool<&ShortHeaderSummary::reference_picture_resampling>},
    {1, "reduced_resolution_update", kElement, &Plus, &Bool<&ShortHeaderSummary::reduced_resolution_update>},
    {1, "rounding_control", kElement, &Plus, &Bool<&ShortHeaderSummary::rounding_type>},
    {1, "if (source_format == 0x07) {", kConstruct, &Custom, nullptr},
    {2, "ext_par", kElement, &Custom, &NamedOr<&ShortHeaderSummary::pixel_aspect_ratio, H263ParNames, kError>},
    {2, "if (ext_par == Extended PAR) {", kConstruct, &ExtendedPar, nullptr},
    {3, "ext_parX", kElement, &ExtendedPar, &Int<&ShortHeaderSummary::epar_width>},
    {3, "ext_parY", kElement, &ExtendedPar, &Int<&ShortHeaderSummary::epar_height>},
    {3, "}", kConstruct, &ExtendedPar, nullptr},
    {2, "PWI", kElement, &Custom, &Width},
    {2, "PHI", kElement, &Custom, &Height},
    {2, "}", kConstruct, &Custom, nullptr},
    {1, "if (custom_pcf) {", kConstruct, &CustomClock, nullptr},
    {2, "clock_conversion_code", kElement, &CustomClock, &ClockBase},
    {2, "clock_divizor", kElement, &CustomClock, &Int<&ShortHeaderSummary::clock_divisor>},
    {2, "}", kConstruct, &CustomClock, nullptr},
    {1, "if (pic_coding_type != I && pic_coding_type != P)", kConstruct, &PbPicture, nullptr},
    {2, "DB_quant", kElement, &PbPicture, &Int<&ShortHeaderSummary::dbquant>},
    {1, "}", kConstruct, &Plus, nullptr},
});

}  // namespace

int H263PictureClock(int32_t clockConversionCode, int32_t clockDivisor) {
  if (clockDivisor == 0) return 0;
  // With divisor 60, code 0 gives 1800000 / 60000 = 30, and code 1 gives 1800000 / 60060, cut down
  // to 29. The 64-bit base keeps the product from overflowing for large divisors.
  const int64_t base = 1000 + (clockConversionCode != 0 ? 1 : 0);
  return static_cast<int>(int64_t{1800000} / (base * clockDivisor));
}

void H263PictureHeaderDumper::Build(TreeHandle parent, int index) {
  // Without an opened block there is nothing to fill or close, so CloseBlock is skipped as well.
  if (OpenBlock("H263PictureHeaderInfo", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<ShortHeaderSummary>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
}

void H263PictureHeaderDumper::Update(const ShortHeaderSummary* header) {
  // The null test must come before the header is dereferenced below; a tree that is not attached
  // is left untouched.
  if (!header || !IsAttached()) return;
  UpdateLines<ShortHeaderSummary>(*this, kLines, items_, *header);
}

// The descriptions of VC-1 sequence layers and entry points (pictures are
// in vc1_picture_element.cpp).

#include "analyser/model/vc1_elements.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "analyser/model/element_kind.h"
#include "analyser/model/field_line.h"
#include "spl/vc1/vc1_names.h"

using namespace SPL_VC1;

namespace {

using namespace video_indent;

constexpr COLORREF kTitleColour = element_colour::kVc1Header;
constexpr COLORREF kFieldColour = 0x808080;
constexpr COLORREF kHeadingColour = 0x6464C8;  // hrd_parameters(), hrd_fullness()

// The eighteen fields of a simple or main profile sequence layer.
void DescribeSimpleOrMain(const VC1HdrSequenceLayer& h, CTextBlock& block) {
  // These lines do not depend on one another: each field is shown whatever the others hold, unlike
  // in the advanced profile below.
  const COLORREF c = kFieldColour;
  FieldLine(block, c, kLevel1, "res_sm = %d", h.res_sm);
  FieldLine(block, c, kLevel1, "frmrtq_postproc = %d", h.frmrtq_postproc);
  FieldLine(block, c, kLevel1, "bitrtq_postproc = %d", h.bitrtq_postproc);
  FieldLine(block, c, kLevel1, "loopfilter = %d", h.loopfilter);
  FieldLine(block, c, kLevel1, "res_x8 = %d", h.res_x8);
  FieldLine(block, c, kLevel1, "multires = %d", h.multires);
  FieldLine(block, c, kLevel1, "res_fasttx = %d", h.res_fasttx);
  FieldLine(block, c, kLevel1, "fastuvmc = %d", h.fastuvmc);
  FieldLine(block, c, kLevel1, "extended_mv = %d", h.extended_mv);
  FieldLine(block, c, kLevel1, "dquant = %d", h.dquant);
  FieldLine(block, c, kLevel1, "vstransform = %d", h.vstransform);
  FieldLine(block, c, kLevel1, "res_transtab = %d", h.res_transtab);
  FieldLine(block, c, kLevel1, "overlap = %d", h.overlap);
  FieldLine(block, c, kLevel1, "rangered = %d", h.rangered);
  FieldLine(block, c, kLevel1, "maxbframes = %d", h.maxbframes);
  FieldLine(block, c, kLevel1, "quantizer = %d", h.quantizer);
  FieldLine(block, c, kLevel1, "finterpflag = %d", h.finterpflag);
  FieldLine(block, c, kLevel1, "res_rtm_flag = %d", h.res_rtm_flag);
}

// The display extension of an advanced profile sequence layer.
void DescribeDisplayExtension(const VC1HdrSequenceLayer& h, CTextBlock& block) {
  const COLORREF c = kFieldColour;
  FieldLine(block, c, kLevel2, "disp_horiz_size = %d", h.disp_horiz_size);
  FieldLine(block, c, kLevel2, "disp_vert_size = %d", h.disp_vert_size);
  FieldLine(block, c, kLevel2, "aspect_ratio_flag = %d", h.aspect_ratio_flag);
  // Fields that depend on a flag are shown one level deeper and only when it is set; the flag
  // itself is shown either way, so a reader can tell why they are absent.
  if (h.aspect_ratio_flag) {
    FieldLine(block, c, kLevel3, "aspect_ratio = %d", h.aspect_ratio);
    // Only the value 15 brings explicit horizontal and vertical sizes; for other values the ratio
    // code stands alone.
    if (h.aspect_ratio == 15) {
      FieldLine(block, c, kLevel4, "aspect_horiz_size = %d", h.aspect_horiz_size);
      FieldLine(block, c, kLevel4, "aspect_vert_size = %d", h.aspect_vert_size);
    }
  }
  FieldLine(block, c, kLevel2, "framerate_flag = %d", h.framerate_flag);
  if (h.framerate_flag) {
    FieldLine(block, c, kLevel3, "framerateind = %d", h.framerateind);
    // The indicator picks one of two codings of the frame rate: a single framerate_exp when it is
    // set, otherwise the pair frameratenr and frameratedr.
    if (h.framerateind) {
      FieldLine(block, c, kLevel4, "framerate_exp = %d", h.framerate_exp);
    } else {
      FieldLine(block, c, kLevel4, "frameratenr = %d", h.frameratenr);
      FieldLine(block, c, kLevel4, "frameratedr = %d", h.frameratedr);
    }
    // The duration counts units of 100 ns, so the rate is 10 000 000 / duration: 400 000 gives
    // 25.00 and 333 667 gives 29.97. A duration of 0 or less shows 0.00 and avoids the division.
    const int64_t duration = h.GetFrameDuration();
    FieldLine(block, c, kLevel3, "FrameRate = %5.2f", duration > 0 ? 10'000'000.0 / static_cast<double>(duration) : 0.0);
  }
  FieldLine(block, c, kLevel2, "m_color_format_flag = %d", h.color_format_flag);
  if (h.color_format_flag) {
    FieldLine(block, c, kLevel3, "color_prim = %d", h.color_prim);
    FieldLine(block, c, kLevel3, "mransfer_char = %d", h.transfer_char);
    FieldLine(block, c, kLevel3, "matrix_coef = %d", h.matrix_coef);
  }
}

// Unlike the simple and main description, this one branches: the display extension and the leaky
// bucket parameters appear only when their flags are set.
void DescribeAdvanced(const VC1HdrSequenceLayer& h, CTextBlock& block) {
  const COLORREF c = kFieldColour;
  FieldLine(block, c, kLevel1, "level = %d", h.level);
  // Built by hand because of the optional suffix: the value 1 gives "chroma_format = 1 (4:2:0)",
  // any other value just the number.
  block.AddLine(fmt::sprintf("chroma_format = %d", h.chroma_format) + (h.chroma_format == 1 ? " (4:2:0)" : ""), c,
                kLevel1);
  FieldLine(block, c, kLevel1, "frmrtq_postproc = %d", h.frmrtq_postproc);
  FieldLine(block, c, kLevel1, "bitrtq_postproc = %d", h.bitrtq_postproc);
  FieldLine(block, c, kLevel1, "postprocflag = %d", h.postprocflag);
  // The first number is the field as stored in the header, the one in brackets what GetMaxWidth
  // makes of it; the height line works the same way.
  FieldLine(block, c, kLevel1, "max_coded_width = %d (%d)", h.max_coded_width, h.GetMaxWidth());
  FieldLine(block, c, kLevel1, "max_coded_height = %d (%d)", h.max_coded_height, h.GetMaxHeight());
  FieldLine(block, c, kLevel1, "pulldown = %d", h.pulldown);
  FieldLine(block, c, kLevel1, "interlace = %d", h.interlace);
  FieldLine(block, c, kLevel1, "tfcntrflag = %d", h.tfcntrflag);
  FieldLine(block, c, kLevel1, "finterpflag = %d", h.finterpflag);
  FieldLine(block, c, kLevel1, "display_ext = %d", h.display_ext);
  if (h.display_ext) DescribeDisplayExtension(h, block);
  FieldLine(block, c, kLevel1, "hrd_param_flag = %d", h.hrd_param_flag);
  // The leaky bucket parameters come last, so the function can simply return; a line added below
  // this point would be missing for streams without them.
  if (!h.hrd_param_flag) return;
  FieldLine(block, kHeadingColour, kLevel1, "hrd_parameters():");
  FieldLine(block, c, kLevel2, "hrd_num_leaky_buckets = %d", h.hrd_num_leaky_buckets);
  FieldLine(block, c, kLevel2, "bit_rate_exponent = %d", h.bit_rate_exponent);
  FieldLine(block, c, kLevel2, "buffer_size_exponent = %d", h.buffer_size_exponent);
  // The count comes from the stream, so it is limited to the size of hrd_rate to keep the loop
  // inside the array. std::min<int> brings the field and the size_t to one type.
  const int buckets = std::min<int>(h.hrd_num_leaky_buckets, std::size(h.hrd_rate));
  // One line per bucket holds both values: a count of 2 gives lines for indexes 0 and 1. The same
  // index reads hrd_buffer, so that array must be at least as long as hrd_rate.
  for (int i = 0; i < buckets; ++i)
    FieldLine(block, c, kLevel2, "hrd_rate[%d] = %d    hrd_buffer[%d] = %d", i, h.hrd_rate[i], i, h.hrd_buffer[i]);
}

}  // namespace

// The snapshot must not be null, since Describe dereferences it unchecked; CVC1Consumer emits the
// element only after testing it.
CVC1HdrSequenceLayerElement::CVC1HdrSequenceLayerElement(int64_t position, VC1SequenceLayerSnapshot sequence)
    : CSyntaxElement(position), header(std::move(sequence)) {
  SetKind(kKindVC1SequenceLayer);
}

void CVC1HdrSequenceLayerElement::Describe(CTextBlock& block) const {
  const VC1HdrSequenceLayer& h = *header;
  block.AddLine(TitleLine(Position(), "Sequence Layer", kTitleColour));
  FieldLine(block, kFieldColour, kFieldIndent, "profile = %d (%s)", h.profile, ProfileName(h.profile));
  // A closed element shows just its title and profile; everything below needs it open.
  if (!IsOpen()) return;
  // Any profile other than simple and main is described as advanced, including a value that has no
  // profile of its own.
  if (h.profile == Profile_Simple || h.profile == Profile_Main) DescribeSimpleOrMain(h, block);
  else DescribeAdvanced(h, block);
}

// The element shares the whole context rather than just its entry point, because Describe also
// needs the sequence layer that was current with it.
CVC1HdrEntryPointElement::CVC1HdrEntryPointElement(int64_t position, std::shared_ptr<const VC1Context> headers)
    : CSyntaxElement(position), context(std::move(headers)) {
  SetKind(kKindVC1EntryPoint);
}

void CVC1HdrEntryPointElement::Describe(CTextBlock& block) const {
  const VC1HdrEntryPoint& h = Header();
  // Null when no sequence layer came before this entry point, so it is tested before use; the
  // entry point itself is taken as present.
  const VC1HdrSequenceLayer* seq = SequenceLayer();
  const COLORREF c = kFieldColour;
  block.AddLine(TitleLine(Position(), "Entry Point Layer", kTitleColour));
  FieldLine(block, c, kFieldIndent, "broken_link = %d", h.broken_link);
  // Closed, the element shows the title and broken_link only.
  if (!IsOpen()) return;
  FieldLine(block, c, kFieldIndent, "closed_entry = %d", h.closed_entry);
  FieldLine(block, c, kFieldIndent, "panscan_flag = %d", h.panscan_flag);
  FieldLine(block, c, kFieldIndent, "refdist_flag = %d", h.refdist_flag);
  FieldLine(block, c, kFieldIndent, "loopfilter = %d", h.loopfilter);
  FieldLine(block, c, kFieldIndent, "fastuvmc = %d", h.fastuvmc);
  FieldLine(block, c, kFieldIndent, "extended_mv = %d", h.extended_mv);
  FieldLine(block, c, kFieldIndent, "dquant = %d", h.dquant);
  FieldLine(block, c, kFieldIndent, "vstransform = %d", h.vstransform);
  FieldLine(block, c, kFieldIndent, "overlap = %d", h.overlap);
  FieldLine(block, c, kFieldIndent, "quantizer = %d", h.quantizer);
  // The entry point does not say how many fullness values it has: the sequence layer does, through
  // hrd_param_flag and hrd_num_leaky_buckets. Without a sequence layer, or with the flag clear,
  // the heading and the values are left out.
  if (seq && seq->hrd_param_flag) {
    FieldLine(block, kHeadingColour, kFieldIndent, "hrd_fullness():");
    // Limited by the size of the entry point's own array, not by that of the sequence layer's
    // hrd_rate. A count of 3 shows hrd_fullness[0] to hrd_fullness[2].
    const int buckets = std::min<int>(seq->hrd_num_leaky_buckets, std::size(h.hrd_fullness));
    for (int i = 0; i < buckets; ++i) FieldLine(block, c, kLevel1, "hrd_fullness[%d] = %d", i, h.hrd_fullness[i]);
  }
  FieldLine(block, c, kFieldIndent, "coded_size_flag = %d", h.coded_size_flag);
  // Without the flag the size lines are left out, not shown as 0, so the absence of an own coded
  // size stays visible.
  if (h.coded_size_flag) {
    FieldLine(block, c, kLevel1, "coded_width = %d", h.coded_width);
    FieldLine(block, c, kLevel1, "coded_height = %d", h.coded_height);
  }
  // Depends on extended_mv, which is shown further up; this line comes after the coded size and is
  // not next to the field that controls it.
  if (h.extended_mv == 1) FieldLine(block, c, kLevel1, "extended_dmv = %d", h.extended_dmv);
  FieldLine(block, c, kFieldIndent, "range_mapy_flag = %d", h.range_mapy_flag);
  // The luma and chroma range mappings have separate flags, so one value can be shown without the
  // other.
  if (h.range_mapy_flag) FieldLine(block, c, kLevel1, "range_mapy = %d", h.range_mapy);
  FieldLine(block, c, kFieldIndent, "range_mapuv_flag = %d", h.range_mapuv_flag);
  if (h.range_mapuv_flag) FieldLine(block, c, kLevel1, "range_mapuv = %d", h.range_mapuv);
}

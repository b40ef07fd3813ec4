#pragma once
// The concrete item kinds, one per collected header.

#include "bufferanalysis/model/header_item.h"
#include "spl/h264/h264_hdr_access_ud.h"
#include "spl/h264/h264_hdr_filler.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/vc1/vc1_hdr_entry_point.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

namespace vessrin {

using Vc1EntryPointItem = HeaderItemOf<SPL_VC1::VC1HdrEntryPoint, kItemVc1EntryPoint>;
using Mpeg2SequenceHeaderItem = HeaderItemOf<SPL_VES::VESSeqHdr, kItemMpeg2SequenceHeader>;
using Mpeg2PictureHeaderItem = HeaderItemOf<SPL_VES::VESPictureHdr, kItemMpeg2PictureHeader>;
using Mpeg2PictureCodingExtensionItem = HeaderItemOf<SPL_VES::VESPictureCodingExt, kItemMpeg2PictureCodingExtension>;
using Mpeg2GopItem = HeaderItemOf<SPL_VES::VESGop, kItemMpeg2Gop>;
using Mpeg2SequenceExtensionItem = HeaderItemOf<SPL_VES::VESSeqExt, kItemMpeg2SequenceExtension>;
using H264SpsItem = HeaderItemOf<SPL_H264::H264HdrSeqParSet, kItemH264Sps>;
using H264PpsItem = HeaderItemOf<SPL_H264::H264HdrPictParSet, kItemH264Pps>;
using H264AudItem = HeaderItemOf<SPL_H264::H264HdrAccessUD, kItemH264Aud>;
using H264FillerItem = HeaderItemOf<SPL_H264::H264HdrFiller, kItemH264Filler>;
using Vc1PictureLayerItem = HeaderItemOf<SPL_VC1::VC1HdrPictureLayer, kItemVc1PictureLayer>;
using Vc1SequenceLayerItem = HeaderItemOf<SPL_VC1::VC1HdrSequenceLayer, kItemVc1SequenceLayer>;

// A long stream has a slice and one or two SEI units per picture, and the
// full parsed headers run to kilobytes each: these items keep only what
// the timing reads.

// The timing values of an SEI unit.
struct H264SeiTiming {
  explicit H264SeiTiming(const SPL_H264::H264HdrSEI& sei);
  bool bufferingPeriod = false;  // a buffering period with its NAL HRD part
  uint32_t nalSchedules = 0;
  uint32_t initial_cpb_removal_delay = 0;         // of the first schedule
  uint32_t initial_cpb_removal_delay_offset = 0;  // of the first schedule
  bool pictureTiming = false;
  uint32_t cpb_removal_delay = 0;
};
using H264SeiItem = HeaderItemOf<H264SeiTiming, kItemH264Sei>;

// A slice: its type, and whether it begins a new picture.
class H264SliceItem : public HeaderItem {
 public:
  static constexpr int32_t kCode = kItemH264Slice;
  H264SliceItem(int64_t position, const SPL_H264::H264HdrSlice& header, bool newPicture)
      : HeaderItem(position, kCode), slice_type(header.slice_type), newPicture(newPicture) {}
  uint8_t slice_type;
  uint8_t newPicture;
};

}  // namespace vessrin

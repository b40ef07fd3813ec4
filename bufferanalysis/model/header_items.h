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
using H264SeiItem = HeaderItemOf<SPL_H264::H264HdrSEI, kItemH264Sei>;
using H264AudItem = HeaderItemOf<SPL_H264::H264HdrAccessUD, kItemH264Aud>;
using H264FillerItem = HeaderItemOf<SPL_H264::H264HdrFiller, kItemH264Filler>;
using Vc1PictureLayerItem = HeaderItemOf<SPL_VC1::VC1HdrPictureLayer, kItemVc1PictureLayer>;
using Vc1SequenceLayerItem = HeaderItemOf<SPL_VC1::VC1HdrSequenceLayer, kItemVc1SequenceLayer>;

// A slice also records whether it begins a new picture.
class H264SliceItem : public HeaderItemOf<SPL_H264::H264HdrSlice, kItemH264Slice> {
 public:
  H264SliceItem(int64_t position, const SPL_H264::H264HdrSlice& header, bool newPicture)
      : HeaderItemOf(position, header), newPicture(newPicture) {}
  uint8_t newPicture;
};

}  // namespace vessrin

#include "outside/quellmar/picture_events.h"

#include "spl/base_event_parser.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/h263/h263_stream.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_stream.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/stream_state_helper.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_picture_hdr.h"
#include "spl/ves/ves_stream.h"

namespace quellmar {
namespace {

using outside::VideoCodec;

template <class Header>
const Header* HeaderOf(SPL::BaseEvent* event) {
  auto* e = SPL::HeaderEventOf<Header>(event);
  return e && e->GetHeader()->IsValid() ? e->GetHeader() : nullptr;
}

// A PES time (100 ns, truncated from 90 kHz ticks) back in ticks.
std::optional<int64_t> TicksOf(int64_t time) {
  if (time == kMissingTime || time < 0) return std::nullopt;
  return (time * 9 + 999) / 1000;
}

}  // namespace

void PictureEvents::Reset(bool pastFirstIntra) {
  temporalReference_.reset();
  newGroup_ = false;
  unshown_.Reset(pastFirstIntra);
  unreadable_.reset();
  slices_.Reset();
  recoveryPoint_ = false;
  placeholders_.Reset();
}

void PictureEvents::OnUnit(SPL::StreamStateHelper* source, PesStarts* starts) {
  SPL::BaseEvent* event = source ? source->GetEvent() : nullptr;
  if (!event) return;
  starts_ = starts;
  const int32_t state = source->GetState();
  switch (codec_) {
    case VideoCodec::Mpeg1:
    case VideoCodec::Mpeg2: OnMpegVideo(state, event); break;
    case VideoCodec::H264: OnH264(state, event); break;
    case VideoCodec::Mpeg4: OnMpeg4(state, event); break;
    case VideoCodec::Vc1: OnVc1(state, event); break;
    case VideoCodec::H263: OnH263(state, event); break;
  }
}

void PictureEvents::Lead(const SPL::BaseEvent& event, bool opens) {
  const int64_t offset = event.GetOffset();
  cutter_.Lead(offset, starts_ ? starts_->PesStartOf(offset) : offset, opens);
}

PictureEvents::Found PictureEvents::Take(const SPL::BaseEvent& event) {
  const int64_t offset = event.GetOffset();
  if (!starts_) return Found{offset, offset, std::nullopt, std::nullopt};
  const CStreamState::PesStart start = starts_->TakePesStart(offset);
  const std::optional<int64_t> pts = TicksOf(start.time);
  return Found{offset, start.offset, pts, pts ? starts_->DtsAt(start.offset) : std::nullopt};
}

void PictureEvents::OnMpegVideo(int32_t state, SPL::BaseEvent* event) {
  switch (state) {
    case SPL_VES::SeqHdr:
    case SPL_VES::Gop:
      Lead(*event);
      newGroup_ = true;
      unreadable_.reset();
      if (state == SPL_VES::Gop)
        if (const auto* group = HeaderOf<SPL_VES::VESGop>(event)) unshown_.OnGroup(group->closed_gop != 0);
      break;
    case SPL_VES::PictureHdr: {
      const auto* parsed = SPL::HeaderEventOf<SPL_VES::VESPictureHdr>(event);
      if (!parsed) return;
      // A lost picture's bytes stay with the picture before, and so do the
      // headers that led it: the next picture starts at its own header.
      if (unreadable_ && newGroup_) cutter_.KeepLeadInPicture();
      unreadable_.reset();
      const Found found = Take(*event);
      const SPL_VES::VESPictureHdr& header = *parsed->GetHeader();
      const int32_t type = header.IsValid() ? header.picture_coding_type : 0;
      if (type != SPL_VES::Picture_I && type != SPL_VES::Picture_P && type != SPL_VES::Picture_B) {
        // A damaged coding type (or a D picture, which MPEG-2 forbids): a
        // picture only when its picture coding extension follows; until
        // then its bytes stay with the picture before.
        unreadable_ = Unreadable{found, header.temporal_reference};
        return;
      }
      MpegPicture(found, header.temporal_reference, type);
      break;
    }
    case SPL_VES::PictureCodingExt:
      if (unreadable_) {
        // Typed as its f_codes say, as a decoder guesses; one the decoder
        // reads only after the pictures before it, so no start point.
        const Unreadable picture = *unreadable_;
        unreadable_.reset();
        const auto* extension = HeaderOf<SPL_VES::VESPictureCodingExt>(event);
        MpegPicture(picture.found, picture.temporalReference, extension ? extension->CodingTypeOfFCodes() : 0, false);
      }
      break;
    default: break;
  }
}

void PictureEvents::MpegPicture(const Found& found, uint16_t temporalReference, int32_t codingType,
                                bool startPoint) {
  // The second field of a pair has its partner's temporal reference.
  if (temporalReference_ == temporalReference && !newGroup_) return;
  temporalReference_ = temporalReference;
  newGroup_ = false;
  Picture(found, codingType == SPL_VES::Picture_I, startPoint && codingType == SPL_VES::Picture_I);
  if (unshown_.IsUnshown(SPL::RoleOfMpegPicture(codingType))) cutter_.MarkUnshown();
}

void PictureEvents::OnH264(int32_t state, SPL::BaseEvent* event) {
  switch (state) {
    case SPL_H264::SeqParSet:
      if (const auto* sps = HeaderOf<SPL_H264::H264HdrSeqParSet>(event)) sets_.Store(*sps);
      Lead(*event);
      break;
    case SPL_H264::PictParSet:
      if (const auto* pps = HeaderOf<SPL_H264::H264HdrPictParSet>(event)) sets_.Store(*pps);
      Lead(*event);
      break;
    case SPL_H264::SEI:
      if (const auto* sei = HeaderOf<SPL_H264::H264HdrSEI>(event))
        recoveryPoint_ |= sei->HasPayloadType(SPL_H264::SeiRecoveryPoint);
      Lead(*event);
      break;
    case SPL_H264::AccessUD:
      // A delimiter always opens an access unit: units since the last
      // picture led one whose slices could not be read.
      Lead(*event, true);
      recoveryPoint_ = false;
      break;
    case SPL_H264::Slice: {
      if (!SPL::HeaderEventOf<SPL_H264::H264HdrSlice>(event)) return;
      const Found found = Take(*event);
      const SPL_H264::H264HdrSlice* slice = HeaderOf<SPL_H264::H264HdrSlice>(event);
      if (!slice) return;
      const SPL_H264::H264HdrPictParSet* pps = sets_.GetPictParSet(slice->pic_parameter_set_id);
      const SPL_H264::H264HdrSeqParSet* sps = pps ? sets_.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
      if (!sps || !pps->IsValid() || !sps->IsValid()) return;
      slices_.AddSlice(*slice, *sps);
      if (!slices_.IsNewPicture()) {
        // What came before a further slice or the second field belongs to
        // the picture under way.
        cutter_.KeepLeadInPicture();
        return;
      }
      const bool intra = slice->IsIntra() || slice->IsIdr();
      Picture(found, intra, slice->IsIdr() || (intra && recoveryPoint_));
      recoveryPoint_ = false;
      break;
    }
    default: break;
  }
}

void PictureEvents::OnMpeg4(int32_t state, SPL::BaseEvent* event) {
  if (!event->GetHeaderTag()) return;
  if (state != SPL_MPEG4::VidObjPlane) {
    if (state == SPL_MPEG4::VidObjLayer)
      if (const auto* vol = HeaderOf<SPL_MPEG4::MPEG4HdrVidObjLayer>(event)) sprites_ = vol->sprite_enable != 0;
    Lead(*event);
    return;
  }
  if (!SPL::HeaderEventOf<SPL_MPEG4::MPEG4HdrVidObjPlane>(event)) return;
  const Found found = Take(*event);
  const auto* vop = HeaderOf<SPL_MPEG4::MPEG4HdrVidObjPlane>(event);
  // A sprite VOP in a layer without sprites is a damaged header, and a
  // placeholder shows nothing: neither is counted, their bytes stay with
  // the picture before.
  if (!vop || (vop->vop_coding_type == SPL_MPEG4::Vop_S && !sprites_) || placeholders_.IsPlaceholder(*vop)) return;
  Picture(found, vop->vop_coding_type == SPL_MPEG4::Vop_I);
  if (unshown_.IsUnshown(SPL::RoleOfVop(*vop))) cutter_.MarkUnshown();
}

void PictureEvents::OnVc1(int32_t state, SPL::BaseEvent* event) {
  switch (state) {
    case SPL_VC1::SequenceLayer:
    case SPL_VC1::EntryPoint: Lead(*event); break;
    case SPL_VC1::PictureLayer: {
      if (!SPL::HeaderEventOf<SPL_VC1::VC1HdrPictureLayer>(event)) return;
      const Found found = Take(*event);
      if (const auto* picture = HeaderOf<SPL_VC1::VC1HdrPictureLayer>(event))
        Picture(found, picture->GetPictureType() == SPL_VC1::PictureType_I);
      break;
    }
    default: break;
  }
}

void PictureEvents::OnH263(int32_t state, SPL::BaseEvent* event) {
  if (state != SPL_H263::PictureHdr || !SPL::HeaderEventOf<SPL_H263::H263HdrPicture>(event)) return;
  const Found found = Take(*event);
  if (const auto* picture = HeaderOf<SPL_H263::H263HdrPicture>(event))
    Picture(found, picture->picture_type == SPL_H263::Picture_I);
}

}  // namespace quellmar

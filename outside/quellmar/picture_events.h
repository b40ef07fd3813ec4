#pragma once
// Where one video stream's pictures begin, read from the units the parsing
// library announces for it, by the rules the index builder counts its
// entries by: a picture is a frame or a pair of fields (an MPEG-2 field
// with its partner's temporal reference and no header between them, an
// H.264 slice of the picture under way); the first sequence header, group
// header, parameter set, SEI, delimiter or entry point since the last
// picture leads the next one, which starts there; its offset is the one
// the index builder gives it and its time is the PES time of the packet
// its picture unit begins in (and its DTS), taken by the first picture to
// begin there.
// A picture header that cannot be a picture's (damage) is not counted, as
// the index builder passes it over, but for an MPEG-2 picture whose coding
// type alone is damaged, which a decoder still shows; a not-coded MPEG-4
// VOP is no picture either. The B pictures coded right after the stream's
// first I picture (in MPEG-1/2 those of an open group), shown before it
// from a reference the stream does not hold, are marked unshown: the index
// builder gives them no entry. The cuts go to a PictureCutter.

#include <cstdint>
#include <optional>

#include "indexbuilder/spl_variant/packet_starts.h"
#include "outside/common/outside_media_types.h"
#include "outside/quellmar/pes_starts.h"
#include "outside/quellmar/picture_cutter.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/mpeg4/mpeg4_vop_placeholders.h"
#include "spl/unshown_leading_b.h"

namespace SPL {
class BaseEvent;
class StreamStateHelper;
}  // namespace SPL

namespace quellmar {

class PictureEvents {
 public:
  PictureEvents(outside::VideoCodec codec, PictureCutter& cutter)
      : codec_(codec),
        cutter_(cutter),
        unshown_(codec == outside::VideoCodec::Mpeg4 ? SPL::UnshownLeadingB::Decoder::Mpeg4
                                                     : SPL::UnshownLeadingB::Decoder::Mpeg2) {}

  // One unit of the stream. starts: its packet starts in a multiplex, null
  // for an elementary stream (whose units carry their own offsets).
  void OnUnit(SPL::StreamStateHelper* source, PesStarts* starts);
  // The stream is read from elsewhere; parameter sets and the video object
  // layer stay known. pastFirstIntra: reading starts after the stream's
  // first intra picture, at a key picture whose group's leading pictures
  // the index counts.
  void Reset(bool pastFirstIntra = false);

 private:
  struct Found {
    int64_t fileOffset;
    int64_t entryOffset;
    std::optional<int64_t> pts;
    std::optional<int64_t> dts;
  };
  // opens: the unit always opens a picture (see PictureCutter::Lead).
  void Lead(const SPL::BaseEvent& event, bool opens = false);
  // The offset and time of a picture unit (its packet's time is taken).
  Found Take(const SPL::BaseEvent& event);
  void Picture(const Found& found, bool sync, bool startPoint) {
    cutter_.Picture(found.fileOffset, found.entryOffset, sync, startPoint, found.pts, found.dts);
  }
  void Picture(const Found& found, bool sync) { Picture(found, sync, sync); }

  void OnMpegVideo(int32_t state, SPL::BaseEvent* event);
  // An MPEG-1/2 picture header (or the extension of one with a damaged
  // coding type) begins a picture unless it is the second field of one.
  // startPoint: a decoder may start at it, when it is an I picture.
  void MpegPicture(const Found& found, uint16_t temporalReference, int32_t codingType, bool startPoint = true);
  void OnH264(int32_t state, SPL::BaseEvent* event);
  void OnMpeg4(int32_t state, SPL::BaseEvent* event);
  void OnVc1(int32_t state, SPL::BaseEvent* event);
  void OnH263(int32_t state, SPL::BaseEvent* event);

  outside::VideoCodec codec_;
  PictureCutter& cutter_;
  PesStarts* starts_ = nullptr;
  // MPEG-1/2: the temporal reference of the picture under way, and whether
  // a sequence or group header came since it.
  std::optional<uint16_t> temporalReference_;
  bool newGroup_ = false;
  SPL::UnshownLeadingB unshown_;
  // A picture header whose coding type is damaged, until its extension
  // shows it is a picture.
  struct Unreadable {
    Found found;
    uint16_t temporalReference;
  };
  std::optional<Unreadable> unreadable_;
  // H.264.
  SPL_H264::H264ParameterSets sets_;
  SPL_H264::H264StateSlices slices_;
  // A recovery point SEI came since the last picture.
  bool recoveryPoint_ = false;
  // MPEG-4 Part 2: the layer in force codes sprite (or global motion) VOPs.
  bool sprites_ = false;
  SPL_MPEG4::VopPlaceholders placeholders_;
};

}  // namespace quellmar

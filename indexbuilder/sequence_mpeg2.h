#pragma once
// Builder of MPEG-1 and MPEG-2 video. A picture is complete when the next
// picture header (or the end) arrives; a sequence header, a GOP header or
// an I picture closes the group. The second field of a field pair carries
// the temporal reference of the first and adds no picture. A picture takes
// the offset of the sequence or GOP header that opens it, so a player
// seeking there has the headers it needs. A picture header whose coding type
// no picture can have (damage) is counted; with its picture coding
// extension it is still a picture, of the type its f_codes give, without
// one (MPEG-1) it is passed over and nothing else changes. The B pictures of an open group
// coded right after the stream's first decodable intra picture are shown
// before it from a reference the stream does not hold (the start of a cut
// capture): no decoder shows them, so they are no entries and take no
// number, and the stream's pictures are numbered from that intra picture.

#include <memory>
#include <optional>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/picture_mpeg.h"
#include "indexbuilder/sequence_base.h"
#include "spl/mpeg_stamp_filling.h"
#include "spl/unshown_leading_b.h"
#include "spl/ves/ves_stream_detector.h"

class CSequenceMPEG2 : public CSequenceBase {
 public:
  CSequenceMPEG2(const SPL::StreamID& id, const SPL_VES::VESStreamDetector* probe);

  void ResetState() override;
  int64_t GetAccessUnitCount() const override { return accessUnits_; }
  void SetMode(int mode) override;
  HRESULT WriteIndex(CIndexFile& file) override;
  bool IsVideo() const override { return true; }

  void OnSequenceHeader(int64_t offset, const SPL_VES::VESSeqHdr& header) override;
  void OnSequenceExtension(int64_t offset, const SPL_VES::VESSeqExt& header) override;
  void OnGop(int64_t offset, const SPL_VES::VESGop& header) override;
  void OnPictureHeader(int64_t offset, const SPL_VES::VESPictureHdr& header, int64_t time) override;
  void OnPictureCodingExtension(int64_t offset, const SPL_VES::VESPictureCodingExt& header) override;

  // The exact frame period of a frame_rate_code and, for MPEG-2, the
  // sequence extension's frame_rate_extension_n/d; codes of no rate give
  // the default, 333,333.
  static SPL::PicturePeriod FramePeriodOf(uint8_t frameRateCode, uint8_t extensionN = 0, uint8_t extensionD = 0);

 private:
  // Adds the picture under way to the group, which ends with it when a
  // group header came since or groupEnds (an I picture follows).
  void CloseCurrentPicture(bool groupEnds);
  // The picture of header begins (unless it is the second field of the
  // picture under way).
  void StartPicture(const SPL_VES::VESPictureHdr& header, int64_t offset, int64_t time, int64_t decodeTime);
  // A damaged header (lost) was passed over before the next one: the last
  // reference picture may be shown where the lost picture would have been.
  void HoldReferenceOverLostOne(const SPL_VES::VESPictureHdr& lost, const SPL_VES::VESPictureHdr& next);
  // The group goes on with the pictures of the next one, whose opening
  // reference was lost (joinLostAt_).
  void JoinNextGroup();
  // A reference picture moved later leaves its own place empty.
  void LengthenShownBefore(int32_t vacated);
  void FlushGop();
  // A decoder that holds each reference picture back until the next one
  // is decoded shows it at that one's decoding time: a reference picture
  // without a time stamp takes it as its stamp, where it is known.
  void StampReferencesByDecodeTime();
  // The stamps a picture's packet leaves it without, as FFmpeg's
  // demultiplexer fills them in decoding order (times in 100 ns).
  void FillStamps(bool reference, int64_t* time, int64_t* decodeTime);

  GOPBase gop_;
  bool newGop_ = false;
  int64_t pendingOffset_ = kMissingOffset;
  // The last sequence header's frame_rate_code, which its extension scales.
  uint8_t frameRateCode_ = 0;
  SPL::PicturePeriod framePeriod_ = kDefaultPictureDuration;
  SPL::PicturePeriod currentDuration_ = kDefaultPictureDuration;
  std::unique_ptr<PictureMpeg> current_;
  // The group's last I or P picture (current_ or one the group holds).
  PictureMpeg* lastReference_ = nullptr;
  // Added to the temporal references of a group joined to the one before.
  int32_t numberShift_ = 0;
  // The temporal reference of a group's lost opening reference, until the
  // group is joined to the one before.
  std::optional<int32_t> joinLostAt_;
  bool progressiveSequence_ = false;
  // The sequence extension's low_delay: no picture is held back.
  bool lowDelay_ = false;
  // The decoding time of the reference picture that opens the next group
  // (while the group ends), or kMissingTime.
  int64_t nextReferenceDecodeTime_ = kMissingTime;
  // From the first picture on, at the stream's period then.
  std::optional<SPL::MpegStampFilling> filling_;
  SPL::UnshownLeadingB unshown_;
  // The picture under way is one no decoder shows.
  bool currentUnshown_ = false;
  // The last picture header was passed over: its extension is too.
  bool skipping_ = false;
  // A header whose coding type is damaged, until its extension shows it is
  // a picture.
  struct UnreadablePicture {
    SPL_VES::VESPictureHdr header;
    int64_t offset;
    int64_t time;
    int64_t decodeTime;
  };
  std::optional<UnreadablePicture> unreadable_;
  SPL_VES::VESStreamDetector probe_;
};

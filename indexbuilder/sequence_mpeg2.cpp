#include "indexbuilder/sequence_mpeg2.h"

#include "indexbuilder/spl_variant/packet_starts.h"

#include "spl/ves/ves_gop.h"
#include "spl/ves/ves_picture_coding_ext.h"
#include "spl/ves/ves_seq_ext.h"
#include "spl/ves/ves_seq_hdr.h"

CSequenceMPEG2::CSequenceMPEG2(const SPL::StreamID& id, const SPL_VES::VESStreamDetector* probe)
    : CSequenceBase(id) {
  if (probe) probe_ = *probe;
}

SPL::PicturePeriod CSequenceMPEG2::FramePeriodOf(uint8_t frameRateCode, uint8_t extensionN, uint8_t extensionD) {
  const SPL::PicturePeriod period = SPL::MpegPicturePeriod(frameRateCode, extensionN, extensionD);
  return period.Known() ? period : SPL::PicturePeriod(kDefaultPictureDuration);
}

void CSequenceMPEG2::ResetState() {
  CSequenceBase::ResetState();
  current_.reset();
  lastReference_ = nullptr;
  unshown_.Reset();
  filling_.reset();
  currentUnshown_ = false;
  gop_.Clear();
  newGop_ = false;
  numberShift_ = 0;
  joinLostAt_.reset();
  skipping_ = false;
  unreadable_.reset();
  pendingOffset_ = kMissingOffset;
}

void CSequenceMPEG2::SetMode(int mode) {
  ResetState();
  CSequenceBase::SetMode(mode);
}

void CSequenceMPEG2::OnSequenceHeader(int64_t offset, const SPL_VES::VESSeqHdr& header) {
  if (indexing_) {
    pendingOffset_ = offset;
    newGop_ = true;
    unreadable_.reset();
  }
  frameRateCode_ = header.frame_rate_code;
  framePeriod_ = FramePeriodOf(frameRateCode_);
}

void CSequenceMPEG2::OnSequenceExtension(int64_t, const SPL_VES::VESSeqExt& header) {
  framePeriod_ = FramePeriodOf(frameRateCode_, header.frame_rate_extension_n, header.frame_rate_extension_d);
  progressiveSequence_ = header.progressive_sequence != 0;
  lowDelay_ = header.low_delay != 0;
}

void CSequenceMPEG2::OnGop(int64_t offset, const SPL_VES::VESGop& header) {
  if (!indexing_) return;
  newGop_ = true;
  unshown_.OnGroup(header.closed_gop != 0);
  unreadable_.reset();
  if (pendingOffset_ == kMissingOffset) pendingOffset_ = offset;
}

void CSequenceMPEG2::OnPictureCodingExtension(int64_t, const SPL_VES::VESPictureCodingExt& header) {
  if (!indexing_) return;
  if (unreadable_) {
    // The extension of a picture whose coding type is damaged: a decoder
    // reads the picture with it, its type guessed from the f_codes, so it
    // is a picture of that type.
    UnreadablePicture picture = *unreadable_;
    unreadable_.reset();
    picture.header.picture_coding_type = header.CodingTypeOfFCodes();
    skipping_ = false;
    StartPicture(picture.header, picture.offset, picture.time, picture.decodeTime);
  }
  // The extension of a header passed over says nothing of the picture before.
  if (skipping_) return;
  currentDuration_ = framePeriod_;
  if (!header.progressive_frame || !header.repeat_first_field) return;
  // A repeated field lengthens the picture: by one or two frames in a
  // progressive sequence, by half a frame (one field) in an interlaced one.
  if (progressiveSequence_)
    currentDuration_ = framePeriod_.Scaled(header.top_field_first ? 3 : 2);
  else
    currentDuration_ = framePeriod_.Scaled(3, 2);
}

void CSequenceMPEG2::OnPictureHeader(int64_t offset, const SPL_VES::VESPictureHdr& header, int64_t time) {
  if (!indexing_) return;
  if (unreadable_) {
    HoldReferenceOverLostOne(unreadable_->header, header);
    // The lost picture's bytes stay with the picture before, and so do the
    // headers that led it: the next picture starts at its own header.
    pendingOffset_ = kMissingOffset;
  }
  unreadable_.reset();
  const int32_t type = header.picture_coding_type;
  if (!header.IsValid() || (type != SPL_VES::Picture_I && type != SPL_VES::Picture_P && type != SPL_VES::Picture_B)) {
    // A header whose coding type no picture can have (a reserved one, or
    // D, which MPEG-2 forbids) is damage. With the picture coding extension
    // after it, it is still a picture (above); without one (MPEG-1) a
    // decoder shows nothing of it and only the header is passed over: the
    // picture before keeps its bytes and its group, so neither the
    // pictures after it nor their display numbers are lost.
    CountDamagedHeader();
    skipping_ = true;
    unreadable_ = UnreadablePicture{header, offset, time, TakenDecodeTime()};
    return;
  }
  skipping_ = false;
  StartPicture(header, offset, time, TakenDecodeTime());
}

void CSequenceMPEG2::HoldReferenceOverLostOne(const SPL_VES::VESPictureHdr& lost, const SPL_VES::VESPictureHdr& next) {
  // A header shown later than the last reference picture was a reference
  // picture too. A decoder that loses it shows the reference before only
  // when the next one comes, so that one is shown where the lost one would
  // have been: after the B pictures between them.
  if (!lastReference_) return;
  if (newGop_) {
    // The group's opening reference is lost, and B pictures shown before it
    // follow: they are shown before the last reference of the group before,
    // which their group cannot do without, so the two groups are one.
    if (next.picture_coding_type == SPL_VES::Picture_B && next.temporal_reference < lost.temporal_reference)
      joinLostAt_ = lost.temporal_reference;
    return;
  }
  const int32_t number = lost.temporal_reference + numberShift_;
  if (number <= lastReference_->GetNumber()) return;
  const int32_t vacated = lastReference_->GetNumber();
  if (lastReference_ == current_.get())
    current_->SetNumber(number);
  else if (!gop_.MoveLater(lastReference_, number))
    return;
  LengthenShownBefore(vacated);
}

void CSequenceMPEG2::LengthenShownBefore(int32_t vacated) {
  // Nothing is shown in a moved reference picture's own place: the picture
  // shown before it stays a period longer.
  PictureBase* before = nullptr;
  for (int32_t n = vacated - 1; n >= gop_.GetMinNumber() && !before; --n) before = gop_.FindByNumber(n);
  if (current_ && current_->GetNumber() < vacated && (!before || current_->GetNumber() > before->GetNumber()))
    currentDuration_ += framePeriod_;
  else if (before)
    before->duration += framePeriod_;
}

void CSequenceMPEG2::StartPicture(const SPL_VES::VESPictureHdr& header, int64_t offset, int64_t time,
                                  int64_t decodeTime) {
  const int32_t type = header.picture_coding_type;
  if (current_) {
    if (header.temporal_reference == current_->temporal_reference && !newGop_) return;
  }
  FillStamps(type != SPL_VES::Picture_B, &time, &decodeTime);
  if (current_) {
    nextReferenceDecodeTime_ =
        type == SPL_VES::Picture_I || type == SPL_VES::Picture_P ? decodeTime : kMissingTime;
    CloseCurrentPicture(type == SPL_VES::Picture_I);
    nextReferenceDecodeTime_ = kMissingTime;
  }
  if (joinLostAt_) JoinNextGroup();
  current_ = gop_.NewPicture<PictureMpeg>(header);
  if (numberShift_ != 0) current_->SetNumber(current_->GetNumber() + numberShift_);
  if (type == SPL_VES::Picture_I || type == SPL_VES::Picture_P) lastReference_ = current_.get();
  currentUnshown_ = unshown_.IsUnshown(SPL::RoleOfMpegPicture(type));
  current_->presentationTime = time;
  current_->decodeTime = decodeTime;
  current_->offset = newGop_ && pendingOffset_ != kMissingOffset ? pendingOffset_ : offset;
  currentDuration_ = framePeriod_;
  accessUnits_.fetch_add(1, std::memory_order_relaxed);
  newGop_ = false;
  pendingOffset_ = kMissingOffset;
}

void CSequenceMPEG2::CloseCurrentPicture(bool groupEnds) {
  current_->duration = currentDuration_;
  if (currentUnshown_)
    current_.reset();
  else
    gop_.AddPicture(std::move(current_));
  currentUnshown_ = false;
  if ((newGop_ || groupEnds) && !joinLostAt_) FlushGop();
}

void CSequenceMPEG2::JoinNextGroup() {
  // The next group's numbers follow this one's; its lost reference's place
  // goes to the last reference.
  numberShift_ = gop_.GetMaxNumber() + 1;
  if (lastReference_) {
    const int32_t vacated = lastReference_->GetNumber();
    if (gop_.MoveLater(lastReference_, *joinLostAt_ + numberShift_)) LengthenShownBefore(vacated);
  }
  joinLostAt_.reset();
}

void CSequenceMPEG2::FlushGop() {
  lastReference_ = nullptr;
  numberShift_ = 0;
  if (gop_.IsEmpty()) return;
  if (!lowDelay_) StampReferencesByDecodeTime();
  time_ = gop_.ComputeTimes(gop_.GetMinNumber(), time_, &stamps_);
  EmitGop(gop_, [](const PictureBase& picture, int32_t* type) {
    return PictureMpeg::EntryTypeOf(static_cast<const PictureMpeg&>(picture).picture_coding_type, type);
  });
}

void CSequenceMPEG2::StampReferencesByDecodeTime() {
  auto isReference = [](const PictureBase* picture) {
    const int32_t type = static_cast<const PictureMpeg*>(picture)->picture_coding_type;
    return type == SPL_VES::Picture_I || type == SPL_VES::Picture_P;
  };
  PictureBase* waiting = nullptr;  // a reference picture without a stamp
  for (size_t i = 0; PictureBase* picture = gop_.GetAt(i); ++i) {
    if (!isReference(picture)) continue;
    if (waiting) waiting->presentationTime = picture->decodeTime;
    waiting = picture->presentationTime == kMissingTime ? picture : nullptr;
  }
  if (waiting) waiting->presentationTime = nextReferenceDecodeTime_;
}

void CSequenceMPEG2::FillStamps(bool reference, int64_t* time, int64_t* decodeTime) {
  if (!filling_) filling_.emplace(framePeriod_.Units() * 9, framePeriod_.Pictures() * 1000, !lowDelay_);
  if (!reference) filling_->Reorders();
  auto ticksOf = [](int64_t t) { return t == kMissingTime ? std::nullopt : std::optional(StampTimes::TicksOf(t)); };
  std::optional<int64_t> pts = ticksOf(*time), dts = ticksOf(*decodeTime);
  filling_->Fill(reference, pts, dts);
  *time = pts ? SPL_INDEX::TimeOf90kHz(*pts) : kMissingTime;
  *decodeTime = dts ? SPL_INDEX::TimeOf90kHz(*dts) : kMissingTime;
}

HRESULT CSequenceMPEG2::WriteIndex(CIndexFile& file) {
  // FFmpeg drains a last reference picture without a stamp at the running
  // decoding time of its filling.
  if (filling_ && filling_->Running()) nextReferenceDecodeTime_ = SPL_INDEX::TimeOf90kHz(*filling_->Running());
  if (current_) CloseCurrentPicture(true);
  nextReferenceDecodeTime_ = kMissingTime;
  return WriteEntries(file);
}

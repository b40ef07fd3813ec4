/*
 * Turns H.263 picture headers into timed index entries, one group at a time. Each header is
 * numbered across the temporal reference's wrap, given a duration and added to the open group;
 * closing the group times its pictures from the running time and emits them. Writing the index
 * closes the last group first.
 */
#include "indexbuilder/sequence_h263.h"

#include <cstdlib>

#include "indexbuilder/picture_h263.h"
#include "spl/h263/h263_stream_descriptor.h"

CSequenceH263::CSequenceH263(const SPL::StreamID& id, const SPL_H263::H263StreamDescriptor*)
    : CSequenceBase(id), clockPeriod_(SPL::H263PicturePeriod(SPL_H263::H263HdrPicture{})) {
  header_.typeCode = {0, 0, 0, 0};
}

void CSequenceH263::ResetState() {
  CSequenceBase::ResetState();
  gop_.Clear();
  lastReference_ = -1;
  wrap_ = 0;
  clockPeriod_ = SPL::H263PicturePeriod(SPL_H263::H263HdrPicture{});
}

SPL::PicturePeriod CSequenceH263::DurationOf(const SPL_H263::H263HdrPicture& header) {
  // An extended header without the optional part (UFEP 0) keeps the picture
  // clock in force; any other header says its own.
  if (header.source_format == SPL_H263::Format_Extended && header.ufep == 0) return clockPeriod_;
  clockPeriod_ = SPL::H263PicturePeriod(header);
  return clockPeriod_;
}

void CSequenceH263::OnH263Picture(int64_t offset, const SPL_H263::H263HdrPicture& header) {
  if (!indexing_) return;
  const bool valid = header.IsValid();
  // The old group must be emitted before the intra picture is added, as that picture sets the next
  // group's origin.
  if (!valid || header.picture_type == SPL_H263::Picture_I) FlushGop();
  if (!valid) {
    CountDamagedHeader();
    return;
  }

  const int32_t reference = header.temporal_reference;
  // From 250 to 3 the wrap grows by 256, giving 259; from 2 back to 254 it shrinks by 256, giving
  // -2.
  if (lastReference_ != -1 && std::abs(reference - lastReference_) >= 128)
    wrap_ += reference < lastReference_ ? 256 : -256;
  lastReference_ = reference;
  const int64_t number = wrap_ + reference;

  if (gop_.IsEmpty()) gopOrigin_ = number;
  auto picture = gop_.NewPicture<PictureH263>(header, GroupNumber(number, gopOrigin_));
  picture->duration = DurationOf(header);
  picture->offset = offset;
  gop_.AddPicture(std::move(picture));
  accessUnits_.fetch_add(1, std::memory_order_relaxed);
}

void CSequenceH263::FlushGop() {
  if (gop_.IsEmpty()) return;
  // Timing starts at the lowest number, which is negative when a B picture precedes the group's
  // first coded picture in display order.
  time_ = gop_.ComputeTimes(gop_.GetMinNumber(), time_);
  EmitGop(gop_, [](const PictureBase& picture, int32_t* type) {
    return PictureH263::EntryTypeOf(static_cast<const PictureH263&>(picture).picture_type, type);
  });
}

HRESULT CSequenceH263::WriteIndex(CIndexFile& file) {
  FlushGop();
  return WriteEntries(file);
}

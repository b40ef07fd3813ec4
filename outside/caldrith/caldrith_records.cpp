/*
 * Builds the record that describes a decoded H.264 picture. KeepUnit stores each coded unit by
 * serial with the parameter sets in force, and NextPicture finds it again through the frame's pts,
 * which carries that serial. Build then loads the sets, reads slices and SEI, fills the macroblock
 * records from slices and libavcodec's side data, and lets the walker add what only the slice data
 * holds. spans_, sliceUnits_ and the used part of slices_ run in parallel, one entry per slice.
 * Units must be kept in decoding order, since sets and reference lists build up from one to the
 * next.
 */
#include "outside/caldrith/caldrith_records.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/motion_vector.h>
#include <libavutil/video_enc_params.h>
}

#include "decoderrecords/avc_parameter_set_fill.h"
#include "decoderrecords/avc_sei_fill.h"
#include "outside/caldrith/caldrith_vectors.h"
#include "outside/common/start_code_units.h"
#include "spl/h264/h264_hdr_sei.h"
#include "spl/h264/h264_hdr_slice.h"

namespace outside {

using namespace avc_records;

namespace {

constexpr int kNalSlice = 1, kNalPartitionA = 2, kNalSliceIdr = 5, kNalSei = 6, kNalSps = 7, kNalPps = 8;

// ue(v) at `bit` of the first bytes of a NAL payload, emulation prevention
// removed; false when it does not fit or exceeds `max`.
bool ReadIdAt(const uint8_t* payload, size_t size, int bit, uint32_t max, uint32_t* id) {
  // Sixteen bytes are enough: callers start at bit 24 at the latest and an accepted code takes at
  // most 17 bits, so an accepted id ends by bit 41.
  uint8_t rbsp[16];
  size_t n = 0;
  int zeros = 0;
  for (size_t i = 0; i < size && n < sizeof rbsp; ++i) {
    // A 3 after two zero bytes was put there by the encoder to keep start codes out of the
    // payload. It is not data, and leaving it in would shift every bit after it.
    if (zeros >= 2 && payload[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = payload[i] == 0 ? zeros + 1 : 0;
    rbsp[n++] = payload[i];
  }
  auto bitAt = [&](int b) { return (rbsp[b / 8] >> (7 - b % 8)) & 1; };
  const int total = static_cast<int>(n * 8);
  int leading = 0;
  while (bit + leading < total && !bitAt(bit + leading)) ++leading;
  // A payload that ends before a 1 bit is found also fails here. Eight leading zeros reach id 255,
  // which is coded as 256 in the nine bits that follow them.
  if (leading > 8 || bit + 2 * leading + 1 > total) return false;
  // The bits 00101 have two leading zeros, so value grows from 1 to 2 to 5, and the id is 4.
  uint32_t value = 1;
  for (int i = 0; i < leading; ++i) value = (value << 1) | static_cast<uint32_t>(bitAt(bit + leading + 1 + i));
  *id = value - 1;
  return *id <= max;
}

// Slice-type bits of the macroblock flags: 1 I, 2 P, 3 B, 0 SP and SI.
uint32_t SliceTypeBits(const SPL_H264::H264HdrSlice& slice) {
  switch (slice.Kind()) {
    case SPL_H264::SliceI: return 1u << 8;
    case SPL_H264::SliceP: return 2u << 8;
    case SPL_H264::SliceB: return 3u << 8;
    default: return 0;
  }
}

}  // namespace

CaldrithRecords::CaldrithRecords() = default;

CaldrithRecords::~CaldrithRecords() { ReleaseSideData(); }

// Parameter sets are forgotten here, unlike in DropUnits. state_ has to be reset before
// TakeParameterSets runs, or slots the new headers do not fill would keep the sets of the stream
// before. The reference follower gets the headers as well, because it parses sets of its own.
void CaldrithRecords::Restart(std::span<const uint8_t> streamHeaders) {
  DropUnits();
  references_.Restart();
  references_.Follow(-1, streamHeaders);
  state_.reset();
  droppedSei_ = 0;
  walkCounts_ = CaldrithWalkCounts{};
  TakeParameterSets(streamHeaders);
}

// Leaves state_ and the counters alone: units that come after a flush may still refer to sets sent
// before it.
void CaldrithRecords::DropUnits() {
  units_.Clear();
  references_.Flush();
}

// Works by copy on write. Kept units share state_, so a changed set goes into a fresh copy, and
// units kept earlier still see the sets they were coded with. The copy is made at the first real
// change and serves all further changes in the same bytes.
void CaldrithRecords::TakeParameterSets(std::span<const uint8_t> bytes) {
  std::shared_ptr<AvcParameterUnits> changed;
  ForEachStartCodeUnit(bytes, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    if (type != kNalSps && type != kNalPps) return;
    uint32_t id = 0;
    // An id out of range names no slot: the set is left out.
    const bool sps = type == kNalSps;
    // In an SPS the id follows three bytes of profile, constraint flags and level, hence bit 24; a
    // PPS begins with its id.
    if (!ReadIdAt(nal + 1, size - 1, sps ? 24 : 0, sps ? kAvcSpsSlots - 1 : kAvcPpsSlots - 1, &id)) return;
    const AvcParameterUnits* current = changed ? changed.get() : state_.get();
    const std::vector<uint8_t>* held = current ? (sps ? &current->sps[id] : &current->pps[id]) : nullptr;
    // A set sent again with the same bytes leaves state_ as the same object, which spares Build
    // from parsing everything anew.
    if (held && held->size() == size && std::memcmp(held->data(), nal, size) == 0) return;
    if (!changed) changed = state_ ? std::make_shared<AvcParameterUnits>(*state_) : std::make_shared<AvcParameterUnits>();
    (sps ? changed->sps[id] : changed->pps[id]).assign(nal, nal + size);
  });
  if (changed) state_ = std::move(changed);
}

// The unit's own sets are taken first, so that the state stored with it already includes them.
void CaldrithRecords::KeepUnit(int64_t serial, std::span<const uint8_t> unit) {
  TakeParameterSets(unit);
  units_.Keep(serial, unit, state_);
  references_.Follow(serial, unit);
}

void CaldrithRecords::ReleaseSideData() {
  av_buffer_unref(&vectors_);
  av_buffer_unref(&qp_);
}

// Only collects what Build will need. The side data is held by new buffer references, so it
// outlives the frame it came with; those of the picture before are released first. Without a
// buffer the pointer stays null and the matching fields keep their defaults.
void CaldrithRecords::NextPicture(const AVFrame& picture) {
  ReleaseSideData();
  units_.Take(picture.pts, &first_);
  serial_ = picture.pts;
  if (const AVFrameSideData* sd = av_frame_get_side_data(&picture, AV_FRAME_DATA_MOTION_VECTORS))
    vectors_ = sd->buf ? av_buffer_ref(sd->buf) : nullptr;
  if (const AVFrameSideData* sd = av_frame_get_side_data(&picture, AV_FRAME_DATA_VIDEO_ENC_PARAMS))
    qp_ = sd->buf ? av_buffer_ref(sd->buf) : nullptr;
  pictureWidth_ = picture.width;
  pictureHeight_ = picture.height;
  PictureChanged();
}

// Parses the coded sets and fills both record tables. All SPS go in before the first PPS, because
// parsing a PPS needs the SPS it names. Slots without a usable set are zeroed, so nothing from an
// earlier state remains in them.
void CaldrithRecords::LoadParameterSets(const AvcParameterUnits& units) {
  sets_.Clear();
  for (const std::vector<uint8_t>& nal : units.sps) {
    if (nal.empty()) continue;
    SPL_H264::H264HdrSeqParSet sps;
    if (sps.ParseNal(nal.data(), static_cast<uint32_t>(nal.size()))) sets_.Store(sps);
  }
  for (const std::vector<uint8_t>& nal : units.pps) {
    if (nal.empty()) continue;
    uint32_t spsId = 0;
    const auto size = static_cast<uint32_t>(nal.size());
    // Reads just the SPS id ahead of the full parse, which has to be given that SPS.
    if (!SPL_H264::H264HdrPictParSet::PeekSeqParameterSetId(nal.data(), size, &spsId)) continue;
    SPL_H264::H264HdrPictParSet pps;
    if (pps.ParseNal(nal.data(), size, sets_.GetSeqParSet(spsId))) sets_.Store(pps);
  }
  for (uint32_t id = 0; id < kAvcSpsSlots; ++id) {
    AvcSpsRecord& r = sps_[id];
    if (const auto* sps = sets_.GetSeqParSet(id)) FillSpsRecord(*sps, r);
    else std::memset(&r, 0, sizeof r);
  }
  for (uint32_t id = 0; id < kAvcPpsSlots; ++id) {
    AvcPpsRecord& r = pps_[id];
    const auto* pps = sets_.GetPictParSet(id);
    if (!pps) {
      std::memset(&r, 0, sizeof r);
      continue;
    }
    FillPpsRecord(*pps, r);
    // A set naming an SPS the stream never sent cannot be used.
    if (!sets_.GetSeqParSet(pps->seq_parameter_set_id)) r.valid = 0;
  }
}

// Assembles the record in dependent steps: sets, then slices and SEI of one or two units, then
// macroblocks, then the walk. The record and its tables are members that the next Build
// overwrites, so pointers inside the record hold only until then.
void CaldrithRecords::Build() {
  if (!record_) {
    record_ = std::make_unique<AvcPictureInfo>();
    sps_ = std::make_unique<AvcSpsRecord[]>(kAvcSpsSlots);
    pps_ = std::make_unique<AvcPpsRecord[]>(kAvcPpsSlots);
  }
  AvcPictureInfo& r = *record_;
  // The state kept with the picture's unit comes first, as state_ may already include sets from
  // units sent later. state_ serves when the unit brought none.
  const std::shared_ptr<const AvcParameterUnits> state = first_.state ? first_.state : state_;
  // Comparing addresses is enough because a state is not modified once it is in state_, and
  // loadedHold_ keeps the loaded one alive, so a new state cannot appear at the same address.
  // Without a state the tables are cleared each time.
  if (state.get() != loaded_ || !state) {
    if (state) LoadParameterSets(*state);
    else LoadParameterSets(AvcParameterUnits{});
    loaded_ = state.get();
    loadedHold_ = state;
  }
  // Clears only the SEI slots the last picture used; the others are still zero.
  for (int32_t i = 0; i < r.sei_count; ++i) std::memset(&r.sei[i], 0, sizeof r.sei[i]);
  r.sei_count = 0;
  slicesUsed_ = 0;
  spans_.clear();
  sliceUnits_.clear();
  // Points into sets_, which may just have been reloaded, so the old pointer must not be used
  // again.
  pictureSps_ = nullptr;
  mbaff_ = false;

  int sliceNumber = 0;
  ReadUnit(first_, sliceNumber);
  const bool firstIsField = !spans_.empty() && spans_.front().field >= 0 && pictureSps_ &&
                            !pictureSps_->frame_mbs_only_flag && slicesUsed_ > 0 &&
                            slices_[0]->record.field_pic_flag;
  int fieldCount = 1;
  // The second field of a pair comes as the unit after the first and gives
  // no picture of its own.
  const Units::Unit* second = firstIsField ? units_.Find(serial_ + 1) : nullptr;
  if (second) {
    const size_t spansBefore = spans_.size(), slicesBefore = slicesUsed_;
    const int32_t seiBefore = r.sei_count;
    const int firstBottom = slices_[0]->record.bottom_field_flag;
    ReadUnit(*second, sliceNumber);
    // The two units form a pair only if the second one's first slice is a field of the other
    // parity. Otherwise it belongs to another picture, and the slices and SEI read from it are
    // taken back below.
    const bool pair = slicesUsed_ > slicesBefore && slices_[slicesBefore]->record.field_pic_flag &&
                      slices_[slicesBefore]->record.bottom_field_flag != firstBottom;
    if (pair) {
      fieldCount = 2;
    } else {
      spans_.resize(spansBefore);
      sliceUnits_.resize(spansBefore);
      slicesUsed_ = slicesBefore;
      for (int32_t i = seiBefore; i < r.sei_count; ++i) std::memset(&r.sei[i], 0, sizeof r.sei[i]);
      r.sei_count = seiBefore;
    }
  }
  // The nodes are reused from picture to picture and still hold old links, so the whole chain is
  // set again and ended with null.
  for (size_t i = 0; i < slicesUsed_; ++i) slices_[i]->next = i + 1 < slicesUsed_ ? slices_[i + 1].get() : nullptr;
  r.sps = sps_.get();
  r.pps = pps_.get();
  r.slices = slicesUsed_ ? slices_[0].get() : nullptr;
  // Has to run before the walk, which writes into the records laid out here.
  FillMacroblocks(fieldCount);
  r.mbs = mbs_.empty() ? nullptr : mbs_.data();
  r.available = pictureSps_ ? kCaldrithAvailable : 0;
  if (pictureSps_ && !mbs_.empty()) {
    if (WalkMacroblocks(fieldCount)) {
      r.available |= kCaldrithWalkedAvailable;
      // References are resolved for whole frames only; field pictures keep what the walk gave
      // them.
      if (fieldCount == 1 && spans_.front().field < 0)
        references_.Resolve(serial_, walker_.States(), mbs_.data(), mbs_.size());
    }
    else
      FillMacroblocks(fieldCount);  // what the walk wrote goes: libavcodec's fields alone
  }
}

// Adds one slice record, one span and one unit pointer per readable slice. The pointers lead into
// the unit's bytes, which must stay in place until WalkMacroblocks is done.
void CaldrithRecords::ReadUnit(const Units::Unit& unit, int& sliceNumber) {
  AvcPictureInfo& r = *record_;
  ForEachStartCodeUnit(unit.bytes, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    const auto size32 = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    if (type == kNalPartitionA) {
      // Partitioned slices (A carries the header) are neither decoded nor walked.
      ++walkCounts_.unsupported;
      walkCounts_.last_unsupported = h264walk::Unsupported::kDataPartitioning;
    } else if (type == kNalSlice || type == kNalSliceIdr) {
      SPL_H264::H264HdrSlice slice;
      if (!slice.ParseNal(nal, size32, sets_)) {
        ++walkCounts_.errors;  // cut, damaged, or its PPS or SPS never sent
        return;
      }
      const auto* pps = sets_.GetPictParSet(slice.pic_parameter_set_id);
      const auto* sps = pps ? sets_.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
      if (!sps) {
        ++walkCounts_.errors;
        return;
      }
      // SEI units that follow are recorded with the id of the SPS made active here.
      sets_.Activate(sps->seq_parameter_set_id);
      pictureSps_ = sps;
      // The pool grows to the largest number of slices seen and is not shrunk. Each node is
      // allocated separately, so growing the vector does not move nodes that are already linked.
      if (slicesUsed_ == slices_.size()) slices_.push_back(std::make_unique<AvcSliceInfo>());
      AvcSliceInfo& node = *slices_[slicesUsed_++];
      FillSliceRecord(slice, node.record);  // clears the whole record first
      mbaff_ = sps->mb_adaptive_frame_field_flag && !slice.field_pic_flag;
      const int parity = slice.field_pic_flag ? slice.bottom_field_flag : -1;
      // With MBAFF the slice header counts macroblock pairs, so a first_mb_in_slice of 60 becomes
      // macroblock address 120.
      spans_.push_back({slice.first_mb_in_slice * (mbaff_ ? 2u : 1u), sliceNumber++, SliceTypeBits(slice), parity});
      sliceUnits_.push_back({nal, size});
    } else if (type == kNalSei) {
      SPL_H264::H264HdrSEI sei;
      sei.ParseNal(nal, size32, sets_);
      if (sei.messages.empty()) return;
      // Messages past the last slot are counted, not stored, so the record's fixed array is not
      // overrun.
      if (r.sei_count >= kAvcSeiSlots) {
        ++droppedSei_;
        return;
      }
      const auto* active = sets_.GetActiveSeqParSet();
      FillSeiRecord(sei, active ? active->seq_parameter_set_id : 0, r.sei[r.sei_count++]);
    }
  });
}

// Lays out the macroblock array and fills what the slices and side data give. A pair of fields is
// stored as two halves, top field first: at 120 by 68 macroblocks each field takes 34 rows, and a
// single field has only those 34. Without an SPS, or above 1024 macroblocks either way, the array
// is left empty.
void CaldrithRecords::FillMacroblocks(int fieldCount) {
  AvcPictureInfo& r = *record_;
  const SPL_H264::H264HdrSeqParSet* sps = pictureSps_;
  if (!sps || sps->PicWidthInMbs() > 1024 || sps->FrameHeightInMbs() > 1024) {
    mbs_.clear();
    r.width_mbs = r.height_mbs = 0;
    r.interlace = 0;
    return;
  }
  const int w = static_cast<int>(sps->PicWidthInMbs());
  const int frameRows = static_cast<int>(sps->FrameHeightInMbs());
  const bool field = !spans_.empty() && spans_.front().field >= 0;
  const int fieldRows = field ? frameRows / 2 : frameRows;
  const int h = field ? fieldRows * fieldCount : frameRows;
  r.width_mbs = w;
  r.height_mbs = h;
  r.interlace = fieldCount == 2 ? 1 : 0;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // What each macroblock takes from the slices and from libavcodec is
  // gathered first in small tables, so that the records (far beyond the
  // caches at 1080 lines) are written in one pass, and once more for the
  // vectors.
  GatherSlices(w, h, fieldRows, fieldCount, field);
  GatherSideData(w, h);
  const auto* mvs = vectors_ ? reinterpret_cast<const AVMotionVector*>(vectors_->data) : nullptr;
  AvcMbInfo blank{};
  // Macroblocks that no slice covers keep these defaults, with slice number -1 and valid at 0.
  blank.slice_number = -1;
  blank.chroma_present = sps->chroma_format_idc != 0 ? 1 : 0;
  for (AvcMotionVector& v : blank.mv) v.ref_idx = -1;
  mbs_.resize(n);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const size_t i = static_cast<size_t>(row * w + col);
      AvcMbInfo& mb = mbs_[i];
      mb = blank;
      mb.column = col;
      mb.row = row;
      if (const int span = mbSpan_[i]; span >= 0) {
        const SliceSpan& s = spans_[static_cast<size_t>(span)];
        mb.mb_addr = mbAddr_[i];
        mb.slice_number = s.number;
        // Every macroblock of a picture without vectors is intra; in the
        // others a macroblock without any vector is.
        const bool inter = vectorStart_[i + 1] > vectorStart_[i];
        mb.flags = s.typeBits | (inter ? 0u : static_cast<uint32_t>(kAvcMbIntra));
        // 0 stands for a frame, 1 for a top field and 2 for a bottom field.
        mb.picture_structure = field ? (s.field == 1 ? 2 : 1) : 0;
        mb.valid = 1;
      }
      if (mbQp_[i] >= 0) mb.qp = static_cast<uint8_t>(mbQp_[i]);
      // When no vectors were exported the runs are empty, so the null mvs is not read.
      for (uint32_t k = vectorStart_[i]; k < vectorStart_[i + 1]; ++k) PutVector(mvs[vectorOrder_[k]], mb);
    }
}

// Walks the slices in stream order and adds the walker's findings to mbs_. A slice that cannot be
// used makes the result false, but the rest are still walked so that the counts cover them. On
// false the caller has to refill the records, since some may already have been written.
bool CaldrithRecords::WalkMacroblocks(int fieldCount) {
  AvcPictureInfo& r = *record_;
  const size_t w = static_cast<size_t>(r.width_mbs);
  const bool field = spans_.front().field >= 0;
  const size_t partRows = static_cast<size_t>(r.height_mbs) / static_cast<size_t>(fieldCount);
  bool whole = true;
  int part = -2;  // the field parity (-1: the frame) being walked
  // The part just walked was read to its last macroblock without a fault.
  auto partWhole = [&] {
    const h264walk::WalkStats& st = walker_.Stats();
    return st.errors == 0 && st.unsupported == 0 && static_cast<size_t>(st.macroblocks) == partRows * w;
  };
  for (size_t i = 0; i < sliceUnits_.size(); ++i) {
    // The header is parsed once more because ReadUnit keeps only the record made from it, while
    // the walker needs the parsed slice.
    SPL_H264::H264HdrSlice slice;
    const SliceUnit& unit = sliceUnits_[i];
    const auto size32 = static_cast<uint32_t>(std::min<size_t>(unit.size, UINT32_MAX));
    const auto* pps = slice.ParseNal(unit.nal, size32, sets_) ? sets_.GetPictParSet(slice.pic_parameter_set_id) : nullptr;
    const auto* sps = pps ? sets_.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
    // mbs_ was sized from pictureSps_, so a slice under another SPS might not fit its layout.
    if (!sps || sps != pictureSps_) {
      whole = false;
      continue;
    }
    // The finished field has to be judged before BeginPicture starts the next one. The bottom
    // field of a pair writes behind the top one: with 120 by 34 macroblocks per field it begins at
    // record 4080.
    if (spans_[i].field != part) {
      // A new picture for the walker: the frame, or one field of the pair.
      if (part != -2) whole &= partWhole();
      part = spans_[i].field;
      const size_t base = fieldCount == 2 && part == 1 ? partRows * w : 0;
      walker_.BeginPicture(*sps, slice, mbs_.data() + base, partRows * w);
    }
    // The counts run on over several slices, so only the difference is added to the totals.
    const h264walk::WalkStats was = walker_.Stats();
    walker_.WalkSlice(unit.nal, unit.size, *sps, *pps, slice, spans_[i].number);
    const h264walk::WalkStats& now = walker_.Stats();
    walkCounts_.errors += static_cast<uint32_t>(now.errors - was.errors);
    walkCounts_.unsupported += static_cast<uint32_t>(now.unsupported - was.unsupported);
    if (now.unsupported != was.unsupported) walkCounts_.last_unsupported = now.last_unsupported;
  }
  // Judges the last part, which no following slice has done. If part is still -2 nothing was
  // walked, and the picture does not count as whole.
  whole &= part != -2 && partWhole();
  (void)field;
  if (whole) ++walkCounts_.pictures;
  return whole;
}

void CaldrithRecords::GatherSlices(int w, int h, int fieldRows, int fieldCount, bool field) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Only mbSpan_ is reset; an entry of mbAddr_ means something only where mbSpan_ is not negative.
  mbSpan_.assign(n, -1);
  mbAddr_.resize(n);
  const int frameRows = field ? fieldRows * 2 : fieldRows;
  // Each slice runs from its first macroblock to the next slice's of the
  // same field (slices arrive in order without ASO); a later slice
  // covering the same macroblock takes it.
  for (size_t i = 0; i < spans_.size(); ++i) {
    const SliceSpan& s = spans_[i];
    // Of a pair, the bottom field's rows go below the top field's.
    const int base = fieldCount == 2 && s.field == 1 ? fieldRows : 0;
    const int rowsOfPart = field ? fieldRows : frameRows;
    const uint32_t partSize = static_cast<uint32_t>(w * rowsOfPart);
    uint32_t end = partSize;
    for (size_t j = i + 1; j < spans_.size(); ++j)
      if (spans_[j].field == s.field) {
        end = std::min(end, spans_[j].firstMb);
        break;
      }
    for (uint32_t addr = s.firstMb; addr < end; ++addr) {
      int col, row;
      if (mbaff_ && !field) {
        // In MBAFF two addresses in a row lie one above the other. At 120 macroblocks per row,
        // address 245 is the lower half of pair 122, which gives column 2 and row 3.
        const uint32_t pair = addr / 2;
        col = static_cast<int>(pair % static_cast<uint32_t>(w));
        row = static_cast<int>(pair / static_cast<uint32_t>(w)) * 2 + static_cast<int>(addr % 2);
      } else {
        col = static_cast<int>(addr % static_cast<uint32_t>(w));
        row = static_cast<int>(addr / static_cast<uint32_t>(w));
      }
      row += base;
      // Stops a slice address that leads past the picture before it is used as an index.
      if (row >= h) break;
      const size_t at = static_cast<size_t>(row * w + col);
      mbSpan_[at] = static_cast<int>(i);
      mbAddr_[at] = static_cast<int32_t>(addr);
    }
  }
}

// Sorts libavcodec's side data by macroblock record, leaving -1 for a missing QP and an empty run
// for missing vectors. A negative index from RecordIndex or VectorRecord means there is no record
// to take the entry.
void CaldrithRecords::GatherSideData(int w, int h) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  const bool fieldPair = record_->interlace == 1;
  mbQp_.assign(n, -1);
  if (qp_) {
    // The size is checked against the header before its fields are read, and then against the
    // whole block table before the blocks are.
    auto* params = reinterpret_cast<AVVideoEncParams*>(qp_->data);
    if (qp_->size >= sizeof(AVVideoEncParams) && params->type == AV_VIDEO_ENC_PARAMS_H264 &&
        params->blocks_offset + size_t(params->nb_blocks) * params->block_size <= qp_->size) {
      for (unsigned i = 0; i < params->nb_blocks; ++i) {
        const AVVideoBlockParams* b = av_video_enc_params_block(params, i);
        // Block positions are in pixels: a block at 32, 48 belongs to macroblock column 2, row 3.
        const ptrdiff_t at = RecordIndex(w, h, fieldPair, b->src_x / 16, b->src_y / 16);
        if (at >= 0)
          mbQp_[static_cast<size_t>(at)] = static_cast<int16_t>(std::clamp(params->qp + b->delta_qp, 0, 255));
      }
    }
  }
  // Each macroblock's vectors as a run of vectorOrder_ (a counting sort
  // that keeps libavcodec's order), so that the records take them in the
  // same pass that writes them.
  vectorStart_.assign(n + 1, 0);
  vectorOrder_.clear();
  if (!vectors_) return;
  const auto* mvs = reinterpret_cast<const AVMotionVector*>(vectors_->data);
  const size_t count = vectors_->size / sizeof(AVMotionVector);
  vectorRecord_.resize(count);
  // Counts go one place further on, so that the sums below turn them into starts. Vectors for
  // records 2, 0, 2 among three macroblocks give counts 0, 1, 0, 2 and starts 0, 1, 1, 3;
  // vectorOrder_ becomes 1, 0, 2, and macroblock 1 has an empty run.
  for (size_t i = 0; i < count; ++i) {
    vectorRecord_[i] = VectorRecord(mvs[i], w, h, fieldPair);
    if (vectorRecord_[i] >= 0) ++vectorStart_[static_cast<size_t>(vectorRecord_[i]) + 1];
  }
  for (size_t i = 0; i < n; ++i) vectorStart_[i + 1] += vectorStart_[i];
  vectorOrder_.resize(vectorStart_[n]);
  std::vector<uint32_t>& next = vectorNext_;
  // The write positions are a copy because they move on as runs fill, while vectorStart_ must keep
  // the starts.
  next.assign(vectorStart_.begin(), vectorStart_.end() - 1);
  for (size_t i = 0; i < count; ++i)
    if (vectorRecord_[i] >= 0) vectorOrder_[next[static_cast<size_t>(vectorRecord_[i])]++] = static_cast<uint32_t>(i);
}

}  // namespace outside

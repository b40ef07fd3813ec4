/*
 * Follows the stream's reference pictures so that direct macroblocks the walker could not finish
 * get their reference indices. Follow sees every unit in decoding order, records each picture's
 * reference lists and keeps the coded bytes of reference frames. Resolve later looks a picture up
 * by serial and fills its records. If the co-located picture's references are not at hand, its
 * kept unit is walked again, which may recurse into that picture's own co-located one. The
 * generation number ties kept units to the parameter sets they were followed with.
 */
#include "outside/caldrith/caldrith_references.h"

#include <algorithm>
#include <utility>

#include "outside/common/start_code_units.h"
#include "spl/h264/h264_hdr_slice.h"

namespace outside {

using namespace h264walk;

namespace {

constexpr int kNalSlice = 1, kNalSliceIdr = 5, kNalSps = 7, kNalPps = 8;

// True when at least one macroblock uses direct prediction whose references the walker left open.
bool NeedsColocated(const std::vector<MbState>& states) {
  for (const MbState& m : states)
    if (m.direct8x8 && m.direct_refs_unknown) return true;
  return false;
}

}  // namespace

// The held bytes are cleared together with sets_. If they stayed, the same set sent again would
// look unchanged and would not be stored.
void AvcReferenceFollower::Restart() {
  Flush();
  sets_.Clear();
  for (auto& b : spsBytes_) b.clear();
  for (auto& b : ppsBytes_) b.clear();
  ++generation_;
}

// Drops everything tied to pictures but keeps the parameter sets, which later units may use
// without sending them again.
void AvcReferenceFollower::Flush() {
  model_.Reset();
  followed_.clear();
  lastSerial_ = -1;
  kept_.clear();
  colocated_.Clear();
}

// The set is parsed before it is compared, since the id that selects the held bytes comes from the
// parse. A repeated set returns early and leaves the generation alone, so kept units stay usable.
void AvcReferenceFollower::TakeParameterSet(const uint8_t* nal, size_t size) {
  const auto size32 = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
  if ((nal[0] & 0x1F) == kNalSps) {
    SPL_H264::H264HdrSeqParSet sps;
    if (!sps.ParseNal(nal, size32) || sps.seq_parameter_set_id >= spsBytes_.size()) return;
    std::vector<uint8_t>& held = spsBytes_[sps.seq_parameter_set_id];
    if (held.size() == size && std::equal(held.begin(), held.end(), nal)) return;
    held.assign(nal, nal + size);
    sets_.Store(sps);
  } else {
    uint32_t spsId = 0;
    SPL_H264::H264HdrPictParSet pps;
    if (!SPL_H264::H264HdrPictParSet::PeekSeqParameterSetId(nal, size32, &spsId) ||
        !pps.ParseNal(nal, size32, sets_.GetSeqParSet(spsId)) || pps.pic_parameter_set_id >= ppsBytes_.size())
      return;
    std::vector<uint8_t>& held = ppsBytes_[pps.pic_parameter_set_id];
    if (held.size() == size && std::equal(held.begin(), held.end(), nal)) return;
    held.assign(nal, nal + size);
    sets_.Store(pps);
  }
  // A kept unit is walked again only with the sets it was decoded with.
  ++generation_;
}

// Handles units in the order their slices change the reference model. Sets inside the unit take
// effect for the slices after them. begun stays null for a unit that only continues a picture, and
// then nothing is kept or trimmed at the end.
void AvcReferenceFollower::Follow(int64_t serial, std::span<const uint8_t> unit) {
  Followed* begun = nullptr;  // a picture this unit starts
  ForEachStartCodeUnit(unit, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    if (type == kNalSps || type == kNalPps) {
      TakeParameterSet(nal, size);
      return;
    }
    if (type != kNalSlice && type != kNalSliceIdr) return;
    SPL_H264::H264HdrSlice slice;
    if (!slice.ParseNal(nal, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)), sets_)) return;
    const auto* pps = sets_.GetPictParSet(slice.pic_parameter_set_id);
    const auto* sps = pps ? sets_.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
    if (!sps) return;
    const bool mbaff = sps->mb_adaptive_frame_field_flag && !slice.field_pic_flag;
    Followed* picture = nullptr;
    if (slice.first_mb_in_slice == 0) {
      // A new picture (slices out of order are not walked, so the first
      // slice of a picture is its macroblock 0's).
      picture = begun = &followed_[serial];
      *picture = Followed{};
      picture->lists.id = model_.BeginPicture(*sps, slice);
      picture->lists.frame = !slice.field_pic_flag;
      picture->lists.mbaff = mbaff;
      picture->lists.width_mbs = static_cast<int>(std::min<uint64_t>(sps->PicWidthInMbs(), kMaxWalkedMbs));
      picture->reference = slice.nal_ref_idc != 0;
      lastSerial_ = serial;
    } else {
      // More slices of the last picture, perhaps in a unit of their own:
      // its unit alone no longer holds it.
      const auto last = followed_.find(lastSerial_);
      // Without a followed start, as after a flush in the middle of a picture, the slice has
      // nothing to belong to.
      if (last == followed_.end()) return;
      picture = &last->second;
      if (picture != begun) kept_.erase(picture->lists.id);
    }
    // Slices with the lists of the slice before them add nothing.
    SliceRefLists lists = model_.ListsOf(*sps, slice);
    // Each entry holds from its first macroblock up to the next entry, so slices with equal lists
    // share one. The start is doubled for MBAFF, where the header counts pairs.
    auto& slices = picture->lists.slices;
    if (!slices.empty() && slices.back().lists.known == lists.known && slices.back().lists.list[0] == lists.list[0] &&
        slices.back().lists.list[1] == lists.list[1])
      return;
    slices.push_back({static_cast<int>(slice.first_mb_in_slice) * (mbaff ? 2 : 1), std::move(lists)});
  });
  if (!begun) return;
  // Units of pictures no longer referenced go; this one stays while it is.
  std::erase_if(kept_, [&](const auto& k) { return !model_.Holds(k.first); });
  // Only reference frames are kept, not single fields. The bytes are copied because the span
  // belongs to the caller.
  if (begun->reference && begun->lists.frame) {
    KeptUnit& k = kept_[begun->lists.id];
    k.generation = generation_;
    k.bytes.assign(unit.begin(), unit.end());
    k.lists = begun->lists;
  }
  while (followed_.size() > kMaxFollowed) followed_.erase(followed_.begin());
}

void AvcReferenceFollower::Resolve(int64_t serial, const std::vector<MbState>& states, avc_records::AvcMbInfo* mbs,
                                   size_t count) {
  const auto found = followed_.find(serial);
  if (found == followed_.end() || !found->second.lists.frame) return;
  const Followed& f = found->second;
  // A reference picture goes on even when it needs nothing itself, because its references are
  // stored for later pictures that use it as co-located.
  if (!f.reference && !NeedsColocated(states)) return;
  ResolveWithColocated(f.lists, states, mbs, count, 0);
}

// The co-located pictures have to be ready before ResolveTemporalDirect reads them. This picture's
// own references are collected in the same call and kept afterwards for the pictures that follow.
void AvcReferenceFollower::ResolveWithColocated(const PictureLists& lists, const std::vector<MbState>& states,
                                                avc_records::AvcMbInfo* mbs, size_t count, int depth) {
  // The slices first: a picture without a list 1 (P) skips the pass over
  // its states.
  const auto hasColocated = [](const PictureLists::Slice& s) { return s.lists.known && !s.lists.list[1].empty(); };
  // Temporal direct prediction takes its co-located picture from the first entry of list 1, so
  // that is the one each slice asks for.
  if (std::any_of(lists.slices.begin(), lists.slices.end(), hasColocated) && NeedsColocated(states))
    for (const PictureLists::Slice& s : lists.slices)
      if (hasColocated(s)) EnsureColocated(s.lists.list[1][0], depth);
  ColocatedRefs left;
  left.picture = lists.id;
  ResolveTemporalDirect(states, lists, colocated_, mbs, count, &left);
  colocated_.Keep(std::move(left));
}

// Makes a picture's references available by walking its kept unit again. It returns without a
// result when the depth limit is reached, the unit is gone or the sets have changed since; the
// caller then resolves with what it has.
void AvcReferenceFollower::EnsureColocated(PictureId id, int depth) {
  if (depth >= kMaxDepth || colocated_.Find(id)) return;
  const auto found = kept_.find(id);
  if (found == kept_.end() || found->second.generation != generation_) return;
  const KeptUnit& k = found->second;
  // Each depth has its own walker and records, because the level above is still using its walker's
  // states while this one runs.
  PictureWalker& walker = walkers_[static_cast<size_t>(depth)];
  std::vector<avc_records::AvcMbInfo>& mbs = mbs_[static_cast<size_t>(depth)];
  const SPL_H264::H264HdrSeqParSet* pictureSps = nullptr;
  bool whole = true;
  int number = 0;
  ForEachStartCodeUnit(k.bytes, [&](const uint8_t* nal, size_t size) {
    const int type = nal[0] & 0x1F;
    if (type != kNalSlice && type != kNalSliceIdr) return;
    SPL_H264::H264HdrSlice slice;
    const auto* pps = slice.ParseNal(nal, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)), sets_)
                          ? sets_.GetPictParSet(slice.pic_parameter_set_id)
                          : nullptr;
    const auto* sps = pps ? sets_.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
    // The picture must use one SPS throughout and stay within the size limit. Both sides are
    // checked before their product.
    if (!sps || (pictureSps && sps != pictureSps) || sps->PicWidthInMbs() > kMaxWalkedMbs ||
        sps->FrameHeightInMbs() > kMaxWalkedMbs || sps->PicWidthInMbs() * sps->FrameHeightInMbs() > kMaxWalkedMbs) {
      whole = false;
      return;
    }
    if (!pictureSps) {
      pictureSps = sps;
      // These records are scratch space for the walker and are not delivered.
      mbs.assign(static_cast<size_t>(sps->PicWidthInMbs() * sps->FrameHeightInMbs()), avc_records::AvcMbInfo{});
      walker.BeginPicture(*sps, slice, mbs.data(), mbs.size());
    }
    walker.WalkSlice(nal, size, *sps, *pps, slice, number++);
  });
  const WalkStats& st = walker.Stats();
  // A partly read picture is not used, since its gaps would pass on wrong references. pictureSps
  // is tested as well, because without a begun picture the walker's counts come from an earlier
  // one.
  if (!pictureSps || !whole || st.errors || st.unsupported || static_cast<size_t>(st.macroblocks) != mbs.size()) return;
  ResolveWithColocated(k.lists, walker.States(), mbs.data(), mbs.size(), depth + 1);
}

}  // namespace outside

/*
 * Tracks which frames are held as references, computes each picture's order count and builds a
 * slice's reference lists. Work on a picture is split in two: BeginPicture stores the header facts
 * that marking needs, and EndPicture applies them to refs_ later, when the next picture begins at
 * the latest. In between, ListsOf sees the references as they stood before the current picture's
 * own marking, which is the state its slices predict from. The prev fields carry frame numbers and
 * order counts from one picture to the next, so pictures must be given in decoding order.
 */
#include "outside/h264walk/h264walk_ref_pictures.h"

#include <algorithm>

#include "spl/h264/h264_hdr_slice.h"

namespace h264walk {

namespace {

// Sums and products of header values wrap instead of overflowing: a broken
// stream's counts are wrong but never undefined.
int64_t Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Mul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

}  // namespace

// The gap test accepts the previous reference's frame_num or the one after it, modulo maxFrameNum:
// after 15 with a maximum of 16, both 15 and 0 pass, while 2 is a gap.
PictureId RefPictureModel::BeginPicture(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice) {
  // The previous marking must be applied first, because the gap test below reads the
  // prevRefFrameNum_ it leaves.
  EndPicture();
  started_ = true;
  const uint32_t maxFrameNum = sps.MaxFrameNum();
  const bool idr = slice.IsIdr();
  if (idr) {
    refs_.clear();
    known_ = true;
    prevRefFrameNum_ = 0;
  } else if (slice.frame_num != prevRefFrameNum_ && slice.frame_num != (prevRefFrameNum_ + 1) % maxFrameNum) {
    // Frames lost or left out on purpose: only the latter stand in the lists.
    if (sps.gaps_in_frame_num_value_allowed_flag) FillFrameNumGap(sps, slice.frame_num % maxFrameNum);
    else known_ = false;
  }
  // Placed after the IDR branch, so that an IDR field picture also leaves the lists unknown.
  if (slice.field_pic_flag) known_ = false;

  // Reset only now, since FillFrameNumGap uses current_.frame_num as scratch space.
  current_ = Picture{};
  current_.id = nextId_++;
  current_.frame_num = slice.frame_num;
  Pending& p = pending_;
  p = Pending{};
  p.active = true;
  p.reference = slice.nal_ref_idc != 0;
  p.idr = idr;
  p.max_frame_num = maxFrameNum;
  // At least 1, or a reference picture in a stream that declares none would count as one too many
  // in EndPicture.
  p.max_refs = std::max<uint32_t>(sps.num_ref_frames, 1);
  const SPL_H264::H264DecRefPicMarking& m = slice.dec_ref_pic_marking;
  p.long_term_reference_flag = m.long_term_reference_flag != 0;
  p.adaptive = m.adaptive_ref_pic_marking_mode_flag != 0;
  for (uint32_t i = 0; p.adaptive && i < m.operation_count && i < SPL_H264::H264DecRefPicMarking::kMaxOperations; ++i) {
    const auto& op = m.operations[i];
    // Operation 2 gives a long-term picture number, which for frames equals the long-term frame
    // index, so Adaptive can treat it as one.
    const uint32_t value = op.memory_management_control_operation == 2   ? op.long_term_pic_num
                           : op.memory_management_control_operation == 4 ? op.max_long_term_frame_idx_plus1
                                                                         : op.long_term_frame_idx;
    // The fourth slot is padding; Adaptive steps through the array in fours.
    p.ops.insert(p.ops.end(), {op.memory_management_control_operation, op.difference_of_pic_nums_minus1, value, 0});
  }
  ComputePoc(sps, slice);
  return current_.id;
}

// Needs pending_ filled in first (idr, max_frame_num) and leaves there what EndPicture later turns
// into the prev state.
void RefPictureModel::ComputePoc(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice) {
  Pending& p = pending_;
  Picture& pic = current_;
  p.pic_order_cnt_type = static_cast<int>(sps.pic_order_cnt_type);
  if (p.idr) prevMsb_ = prevLsb_ = 0;
  if (sps.pic_order_cnt_type == 0) {
    const int64_t max = sps.MaxPicOrderCntLsb(), lsb = slice.pic_order_cnt_lsb;
    int64_t msb = prevMsb_;
    // The low bits wrapped if they moved by half their range or more. With max 16, going from 14
    // to 2 is a drop of 12, so msb rises by 16 and top becomes 18 when msb was 0.
    if (lsb < prevLsb_ && prevLsb_ - lsb >= max / 2) msb = Add(msb, max);
    else if (lsb > prevLsb_ && lsb - prevLsb_ > max / 2) msb = Add(msb, -max);
    p.msb = msb;
    p.lsb = lsb;
    pic.top = Add(msb, lsb);
    pic.bottom = Add(pic.top, slice.delta_pic_order_cnt_bottom);
  } else {
    int64_t offset = 0;
    if (!p.idr) {
      // The offset grows by max_frame_num each time frame_num wraps: with 16, going from 15 to 0
      // gives offset 16, so the sum keeps rising.
      offset = prevHadReset_ ? 0 : prevFrameNumOffset_;
      if (prevFrameNum_ > slice.frame_num) offset = Add(offset, p.max_frame_num);
    }
    p.frame_num_offset = offset;
    const bool reference = slice.nal_ref_idc != 0;
    if (sps.pic_order_cnt_type == 1) {
      const int64_t cycle = std::min<uint32_t>(sps.num_ref_frames_in_pic_order_cnt_cycle,
                                               SPL_H264::H264HdrSeqParSet::kMaxRefFramesInPocCycle);
      // An empty cycle leaves abs at 0, which also keeps the divisions below from dividing by
      // zero.
      int64_t abs = cycle != 0 ? Add(offset, slice.frame_num) : 0;
      if (!reference && abs > 0) --abs;
      int64_t expected = 0;
      if (abs > 0) {
        int64_t perCycle = 0;
        for (int64_t i = 0; i < cycle; ++i) perCycle = Add(perCycle, sps.offset_for_ref_frame[i]);
        // abs counts from 1. With cycle offsets 2 and 4, abs 3 is one whole cycle (6) plus the
        // first entry (2), so expected is 8.
        const int64_t cycles = (abs - 1) / cycle, inCycle = (abs - 1) % cycle;
        expected = Mul(cycles, perCycle);
        for (int64_t i = 0; i <= inCycle; ++i) expected = Add(expected, sps.offset_for_ref_frame[i]);
      }
      if (!reference) expected = Add(expected, sps.offset_for_non_ref_pic);
      pic.top = Add(expected, slice.delta_pic_order_cnt[0]);
      pic.bottom = Add(Add(pic.top, sps.offset_for_top_to_bottom_field), slice.delta_pic_order_cnt[1]);
    } else {
      // Twice the position in decoding order, one less for a non-reference picture: frame_num 3 at
      // offset 0 gives 6 or 5.
      const int64_t temp = p.idr ? 0 : Add(Mul(2, Add(offset, slice.frame_num)), reference ? 0 : -1);
      pic.top = pic.bottom = temp;
    }
  }
  pic.poc = std::min(pic.top, pic.bottom);
}

void RefPictureModel::FillFrameNumGap(const SPL_H264::H264HdrSeqParSet& sps, uint32_t frameNum) {
  const uint32_t max = sps.MaxFrameNum();
  const uint32_t maxRefs = std::max<uint32_t>(sps.num_ref_frames, 1);
  pending_.max_frame_num = max;
  for (uint32_t unused = (prevRefFrameNum_ + 1) % max; unused != frameNum; unused = (unused + 1) % max) {
    Picture gap;
    gap.id = nextId_++;
    gap.frame_num = unused;
    gap.non_existing = true;
    current_.frame_num = unused;
    SlidingWindow(maxRefs);
    refs_.push_back(gap);
    // The stand-ins are pictures of the order count's frame_num sequence.
    if (prevFrameNum_ > unused) prevFrameNumOffset_ = Add(prevHadReset_ ? 0 : prevFrameNumOffset_, max);
    else if (prevHadReset_) prevFrameNumOffset_ = 0;
    prevHadReset_ = false;
    prevFrameNum_ = unused;
    prevRefFrameNum_ = unused;
  }
}

// Makes frame numbers comparable across a wrap: with current 2 and maximum 16, frame_num 14
// becomes -2 and so ranks older than 1.
int64_t RefPictureModel::FrameNumWrap(const Picture& r, uint32_t currentFrameNum, uint32_t maxFrameNum) const {
  return r.frame_num > currentFrameNum ? static_cast<int64_t>(r.frame_num) - maxFrameNum : r.frame_num;
}

// Evicts the oldest short-term frames until one more picture fits under maxRefs. Long-term frames
// are passed over, and the loop gives up when only those are left.
void RefPictureModel::SlidingWindow(uint32_t maxRefs) {
  const uint32_t max = pending_.max_frame_num;
  while (refs_.size() >= maxRefs) {
    auto oldest = refs_.end();
    for (auto it = refs_.begin(); it != refs_.end(); ++it)
      if (!it->long_term && (oldest == refs_.end() || FrameNumWrap(*it, current_.frame_num, max) <
                                                          FrameNumWrap(*oldest, current_.frame_num, max)))
        oldest = it;
    if (oldest == refs_.end()) break;
    refs_.erase(oldest);
  }
}

// The pointer goes into refs_ and is void after any insertion or erasure there.
RefPictureModel::Picture* RefPictureModel::ShortTerm(int64_t picNum, uint32_t currentFrameNum, uint32_t maxFrameNum) {
  for (Picture& r : refs_)
    if (!r.long_term && FrameNumWrap(r, currentFrameNum, maxFrameNum) == picNum) return &r;
  return nullptr;
}

void RefPictureModel::DropLongTerm(uint32_t idx) {
  std::erase_if(refs_, [&](const Picture& r) { return r.long_term && r.long_term_frame_idx == idx; });
}

// Runs the operations in header order on refs_, which does not hold the current picture yet. An
// operation naming a picture that is not held does nothing.
bool RefPictureModel::Adaptive() {
  const Pending& p = pending_;
  const uint32_t cur = current_.frame_num, max = p.max_frame_num;
  bool reset = false;
  for (size_t i = 0; i + 3 < p.ops.size(); i += 4) {
    const uint32_t mmco = p.ops[i], diff = p.ops[i + 1], value = p.ops[i + 2];
    // The difference is stored less one: current 5 with diff 1 names picture 3.
    const int64_t picNumX = static_cast<int64_t>(cur) - (static_cast<int64_t>(diff) + 1);
    switch (mmco) {
      case 1:
        if (Picture* r = ShortTerm(picNumX, cur, max)) refs_.erase(refs_.begin() + (r - refs_.data()));
        break;
      case 2: DropLongTerm(value); break;
      case 3:
        if (Picture* r = ShortTerm(picNumX, cur, max)) {
          // The id is kept because the erasure below moves elements, after which r may point at
          // another picture.
          const PictureId id = r->id;
          std::erase_if(refs_, [&](const Picture& o) { return o.long_term && o.long_term_frame_idx == value && o.id != id; });
          for (Picture& o : refs_)
            if (o.id == id) o.long_term = true, o.long_term_frame_idx = value;
        }
        break;
      case 4:
        // The value is the maximum plus one, so 0 gives -1 and drops every long-term frame.
        maxLongTermFrameIdx_ = static_cast<int32_t>(value) - 1;
        std::erase_if(refs_, [&](const Picture& r) {
          return r.long_term && static_cast<int64_t>(r.long_term_frame_idx) > maxLongTermFrameIdx_;
        });
        break;
      case 5:
        refs_.clear();
        maxLongTermFrameIdx_ = -1;
        reset = true;
        break;
      case 6:
        DropLongTerm(value);
        // Only current_ is marked here; EndPicture adds it to refs_ afterwards.
        current_.long_term = true;
        current_.long_term_frame_idx = value;
        break;
      default: break;
    }
  }
  return reset;
}

// The active flag makes a second call do nothing, so an explicit call followed by BeginPicture
// marks the picture once.
void RefPictureModel::EndPicture() {
  Pending& p = pending_;
  if (!p.active) return;
  p.active = false;
  bool reset = false;
  if (p.reference) {
    if (p.idr) {
      refs_.clear();
      current_.long_term = p.long_term_reference_flag;
      current_.long_term_frame_idx = 0;
      maxLongTermFrameIdx_ = p.long_term_reference_flag ? 0 : -1;
    } else if (p.adaptive) {
      reset = Adaptive();
    } else {
      SlidingWindow(p.max_refs);
    }
    if (reset) {
      // The picture counts from 0 again, as the next ones will.
      const int64_t temp = std::min(current_.top, current_.bottom);
      // Both fields shift by the same amount and keep their distance: 20 and 21 become 0 and 1.
      current_.top -= temp;
      current_.bottom -= temp;
      current_.poc = 0;
      current_.frame_num = 0;
    }
    refs_.push_back(current_);
    // More frames than the stream allows: the stream is broken, and the
    // lists that follow would be guesses.
    if (refs_.size() > p.max_refs) {
      known_ = false;
      // The limit is one higher because the current picture is already in refs_.
      SlidingWindow(p.max_refs + 1);
    }
    prevRefFrameNum_ = current_.frame_num;
    if (p.pic_order_cnt_type == 0) {
      prevMsb_ = reset ? 0 : p.msb;
      prevLsb_ = reset ? current_.top : p.lsb;
    }
  }
  // These three are updated for non-reference pictures too, unlike prevRefFrameNum_ and the type 0
  // state.
  prevHadReset_ = reset;
  prevFrameNumOffset_ = p.frame_num_offset;
  prevFrameNum_ = current_.frame_num;
}

// Sorts the held frames into initial lists, cuts or pads them to the active size, then applies the
// slice's modification commands. The model itself stays unchanged.
SliceRefLists RefPictureModel::ListsOf(const SPL_H264::H264HdrSeqParSet& sps,
                                       const SPL_H264::H264HdrSlice& slice) const {
  SliceRefLists out;
  out.known = known_ && started_ && !slice.field_pic_flag;
  const int lists = slice.RefPicLists();
  if (!out.known || lists == 0) return out;
  const uint32_t cur = slice.frame_num, max = sps.MaxFrameNum();
  std::vector<const Picture*> shortTerm, longTerm;
  for (const Picture& r : refs_) (r.long_term ? longTerm : shortTerm).push_back(&r);
  std::sort(longTerm.begin(), longTerm.end(),
            [](const Picture* a, const Picture* b) { return a->long_term_frame_idx < b->long_term_frame_idx; });
  std::vector<PictureId> init[2];
  auto append = [](std::vector<PictureId>& list, const std::vector<const Picture*>& pics) {
    for (const Picture* r : pics) list.push_back(r->id);
  };
  if (lists == 1) {
    // Newest first: with current 2 and maximum 16, frames 1, 14 and 15 come out as 1, 15, 14.
    std::sort(shortTerm.begin(), shortTerm.end(), [&](const Picture* a, const Picture* b) {
      return FrameNumWrap(*a, cur, max) > FrameNumWrap(*b, cur, max);
    });
    append(init[0], shortTerm);
    append(init[0], longTerm);
  } else {
    // Ordered by picture order count, which a gap's stand-in does not have.
    for (const Picture* r : shortTerm)
      if (r->non_existing) {
        out.known = false;
        return out;
      }
    const int64_t poc = current_.poc;
    std::vector<const Picture*> before, after;
    // Each list starts with the nearest picture on its own side. At order count 8 with references
    // 0, 4, 12 and 16, list 0 is 4, 0, 12, 16 and list 1 is 12, 16, 4, 0.
    for (const Picture* r : shortTerm) (r->poc < poc ? before : after).push_back(r);
    std::sort(before.begin(), before.end(), [](const Picture* a, const Picture* b) { return a->poc > b->poc; });
    std::sort(after.begin(), after.end(), [](const Picture* a, const Picture* b) { return a->poc < b->poc; });
    append(init[0], before);
    append(init[0], after);
    append(init[0], longTerm);
    append(init[1], after);
    append(init[1], before);
    append(init[1], longTerm);
    // Compared at full length, before the active count shortens either list.
    if (init[1].size() > 1 && init[1] == init[0]) std::swap(init[1][0], init[1][1]);
  }
  const uint32_t active[2] = {slice.num_ref_idx_L0_active_minus1 + 1, slice.num_ref_idx_L1_active_minus1 + 1};
  const auto& mods = slice.ref_pic_list_reordering;
  for (int list = 0; list < lists; ++list) {
    const size_t n = std::min<uint32_t>(active[list], 32);
    std::vector<PictureId>& l = out.list[list];
    l = init[list];
    // The extra slot catches the entry pushed out by an insertion; places without a picture hold
    // -1.
    l.resize(n + 1, -1);
    const int32_t flag = list == 0 ? mods.ref_pic_list_reordering_flag_l0 : mods.ref_pic_list_reordering_flag_l1;
    int64_t picNumPred = cur;
    size_t refIdx = 0;
    for (uint32_t c = 0; flag && c < mods.command_count[list] && c < mods.kMaxCommands; ++c) {
      const auto& cmd = mods.commands[list][c];
      if (cmd.reordering_of_pic_nums_idc == mods.kEndOfList) break;
      const Picture* pic = nullptr;
      if (cmd.reordering_of_pic_nums_idc < 2) {
        const int64_t delta = static_cast<int64_t>(cmd.abs_diff_pic_num_minus1) + 1;
        int64_t noWrap = cmd.reordering_of_pic_nums_idc == 0 ? picNumPred - delta : picNumPred + delta;
        // With current 2, maximum 16 and a delta of -4, noWrap goes from -2 to 14, and picNum is
        // -2 again, which matches frame_num 14.
        if (noWrap < 0) noWrap += max;
        else if (noWrap >= max) noWrap -= max;
        picNumPred = noWrap;
        const int64_t picNum = noWrap > cur ? noWrap - max : noWrap;
        for (const Picture* r : shortTerm)
          if (FrameNumWrap(*r, cur, max) == picNum) pic = r;
      } else {
        for (const Picture* r : longTerm)
          if (r->long_term_frame_idx == cmd.long_term_pic_num) pic = r;
      }
      // The second test stops a list with more commands than entries.
      if (!pic || refIdx >= n) {
        out.known = false;
        return out;
      }
      // Moves the picture to refIdx; its later entry goes.
      l.insert(l.begin() + static_cast<std::ptrdiff_t>(refIdx), pic->id);
      l.resize(n + 1);
      ++refIdx;
      // Closes the gap left by the moved picture: moving C to the front of A, B, C gives C, A, B,
      // C, and the last C falls in the spare slot cut off below.
      size_t next = refIdx;
      for (size_t i = refIdx; i <= n; ++i)
        if (l[i] != pic->id) l[next++] = l[i];
    }
    l.resize(n);
  }
  return out;
}

// Leaves poc untouched when it returns false. The current picture is not found before EndPicture
// has added it.
bool RefPictureModel::PocOf(PictureId id, int64_t* poc) const {
  for (const Picture& r : refs_)
    if (r.id == id && !r.non_existing) {
      *poc = r.poc;
      return true;
    }
  return false;
}

}  // namespace h264walk

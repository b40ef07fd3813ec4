#pragma once
// The decoder's reference pictures followed from slice headers alone: picture
// order counts (all three pic_order_cnt_types), frame_num gaps, the marking
// of reference pictures (sliding window and memory management operations)
// and each slice's reference picture lists after initialisation and
// modification, as picture identities. Temporal direct prediction maps the
// co-located block's reference into the current slice's list 0 with them.
//
// Frames only (MBAFF frames included: their lists are frame lists). A field
// picture, a frame_num gap a stream does not allow, or more reference frames
// than the stream allows leave the lists unknown until the next IDR picture
// (nothing derived from them could be trusted); a modification naming a
// picture the model does not hold, that slice's lists.

#include <cstdint>
#include <vector>

namespace SPL_H264 {
class H264HdrSeqParSet;
class H264HdrSlice;
}  // namespace SPL_H264

namespace h264walk {

// A picture's identity: its number in decoding order from the model's
// start, never reused. -1: no picture.
using PictureId = int32_t;

struct SliceRefLists {
  bool known = false;
  std::vector<PictureId> list[2];  // RefPicList0 and RefPicList1, num_ref_idx_active entries each
};

class RefPictureModel {
 public:
  // Most frames a DPB holds (max_num_ref_frames is at most 16).
  static constexpr int kMaxReferences = 16;

  // The first slice of a new picture: ends the previous one (marking) and
  // starts this one; returns its identity.
  PictureId BeginPicture(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice);
  // The lists of a slice of the current picture.
  SliceRefLists ListsOf(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice) const;
  // Applies the current picture's marking (done by the next BeginPicture
  // too); a picture's marking comes from its first slice.
  void EndPicture();
  // Forgets every picture (a seek): lists stay unknown until an IDR
  // picture. Identities are not given again.
  void Reset() {
    const PictureId next = nextId_;
    *this = RefPictureModel{};
    nextId_ = next;
  }

  PictureId Current() const { return current_.id; }
  int64_t CurrentPoc() const { return current_.poc; }
  bool Known() const { return known_; }
  // The picture is still marked as a reference.
  bool Holds(PictureId id) const {
    for (const Picture& r : refs_)
      if (r.id == id) return true;
    return false;
  }
  // The picture order count of a held reference picture (tests).
  bool PocOf(PictureId id, int64_t* poc) const;

 private:
  struct Picture {
    PictureId id = -1;
    uint32_t frame_num = 0;
    int64_t poc = 0;
    int64_t top = 0, bottom = 0;
    bool long_term = false;
    uint32_t long_term_frame_idx = 0;
    bool non_existing = false;  // a frame_num gap's stand-in: no picture order count
  };
  // The current picture's header facts its marking needs.
  struct Pending {
    bool active = false;
    bool reference = false, idr = false;
    bool long_term_reference_flag = false;
    bool adaptive = false;
    std::vector<uint32_t> ops;  // mmco, then its values, flattened 4 per operation
    uint32_t max_frame_num = 16;
    uint32_t max_refs = 1;
    int pic_order_cnt_type = 0;
    int64_t msb = 0, lsb = 0;   // type 0
    int64_t frame_num_offset = 0;  // types 1 and 2
  };

  void ComputePoc(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice);
  void FillFrameNumGap(const SPL_H264::H264HdrSeqParSet& sps, uint32_t frameNum);
  void SlidingWindow(uint32_t maxRefs);
  // Returns true when the operations hold memory_management_control_operation 5.
  bool Adaptive();
  Picture* ShortTerm(int64_t picNum, uint32_t currentFrameNum, uint32_t maxFrameNum);
  void DropLongTerm(uint32_t idx);
  int64_t FrameNumWrap(const Picture& r, uint32_t currentFrameNum, uint32_t maxFrameNum) const;

  std::vector<Picture> refs_;
  Picture current_;
  Pending pending_;
  bool known_ = false;  // the lists can be trusted (from an IDR picture on)
  bool started_ = false;
  PictureId nextId_ = 0;
  // Picture order count state of the previous pictures (8.2.1).
  int64_t prevMsb_ = 0, prevLsb_ = 0;
  int64_t prevFrameNumOffset_ = 0;
  uint32_t prevFrameNum_ = 0;
  uint32_t prevRefFrameNum_ = 0;
  bool prevHadReset_ = false;  // memory_management_control_operation 5
  int32_t maxLongTermFrameIdx_ = -1;  // -1: "no long-term frame indices"
};

}  // namespace h264walk

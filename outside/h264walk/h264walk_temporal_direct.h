#pragma once
// Temporal direct reference indices with several list-0 references: a
// direct block's refIdxL0 is the lowest index of the current slice's list 0
// naming the picture that the co-located block (same address and 8x8 block
// of the picture at RefPicList1[0]) referred to; refIdxL1 is 0. The walk of a
// picture leaves such blocks marked unknown; once the co-located picture's
// references are known (its own walk and lists), they are filled here.
//
// Frames only, the co-located picture coded as the current one: without
// MBAFF every macroblock; in MBAFF frames a frame macroblock whose
// co-located pair is frame-coded too (same address, same 8x8 block, the
// frame its block referred to). Field macroblocks, frame macroblocks over a
// field-coded pair and field pictures, whose co-located selection and
// field/frame mapping differ, keep their blocks unknown.

#include <cstddef>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "outside/h264walk/h264walk_mb_state.h"
#include "outside/h264walk/h264walk_ref_pictures.h"

namespace h264walk {

// A block coded intra, and one whose reference is not known.
inline constexpr PictureId kColIntra = -2, kColUnknown = -3;

// What a picture leaves for the pictures that take it as co-located: per
// macroblock address and 8x8 block, the picture its block predicted from
// (list 0's, else list 1's), kColIntra or kColUnknown.
struct ColocatedRefs {
  PictureId picture = -1;
  bool mbaff = false;  // addresses count macroblock pairs top then bottom
  std::vector<PictureId> refs;  // 4 per macroblock
};

// A picture's slices with the lists the model gave them.
struct PictureLists {
  PictureId id = -1;
  bool frame = false;  // a frame picture (MBAFF or not)
  bool mbaff = false;
  int width_mbs = 0;   // PicWidthInMbs (places MBAFF addresses in the records)
  struct Slice {
    int first_mb = 0;
    SliceRefLists lists;
  };
  // In the order of their first macroblocks; a slice whose lists are the
  // previous one's may be left out.
  std::vector<Slice> slices;
  // The lists of the slice holding macroblock address addr, or null.
  const SliceRefLists* ListsAt(int addr) const;
};

// The co-located data of the last pictures that left any, bounded by the
// decoded picture buffer: an older picture's is dropped.
class ColocatedStore {
 public:
  static constexpr size_t kMaxPictures = RefPictureModel::kMaxReferences + 1;
  // Keeps a picture's data in place of the oldest one's.
  void Keep(ColocatedRefs&& refs);
  const ColocatedRefs* Find(PictureId id) const;
  void Clear() { pictures_.clear(); }

 private:
  std::vector<ColocatedRefs> pictures_;
  size_t next_ = 0;
};

// For a picture walked whole (states by macroblock address, records in
// raster order of the frame's rows): fills the direct blocks left unknown whose co-located
// picture is in store, writing the records' indices, and, when out is not
// null, records what this picture leaves for later ones. Returns the
// macroblocks whose direct indices stay unknown.
int ResolveTemporalDirect(const std::vector<MbState>& states, const PictureLists& lists, const ColocatedStore& store,
                          avc_records::AvcMbInfo* mbs, size_t count, ColocatedRefs* out);

}  // namespace h264walk

/*
 * Fills in the reference indices of temporal direct blocks once a whole picture has been walked.
 * ResolveTemporalDirect goes through the macroblocks by address, follows the lists of the slice
 * each belongs to, and looks up the first list-1 picture in the ColocatedStore to learn what the
 * co-located blocks referred to. Indices it finds go into the records, and the same pass can note
 * this picture's own references for later ones. The caller sets the picture id of that output and
 * hands it to Keep before a picture that needs it is resolved.
 */
#include "outside/h264walk/h264walk_temporal_direct.h"

#include <algorithm>
#include <utility>

#include "outside/h264walk/h264walk_record.h"

namespace h264walk {

// The last match wins, so slices must be sorted by first_mb: with slices starting at 0 and 40,
// address 39 gets the first one's lists and 40 the second's.
const SliceRefLists* PictureLists::ListsAt(int addr) const {
  const SliceRefLists* found = nullptr;
  for (const Slice& s : slices)
    if (s.first_mb <= addr) found = &s.lists;
  return found;
}

void ColocatedStore::Keep(ColocatedRefs&& refs) {
  for (ColocatedRefs& p : pictures_)
    if (p.picture == refs.picture) {
      p = std::move(refs);
      return;
    }
  if (pictures_.size() < kMaxPictures) {
    pictures_.push_back(std::move(refs));
    return;
  }
  // Once the store is full, next_ is the oldest entry; replacing a picture's own entry above
  // leaves it unmoved.
  pictures_[next_] = std::move(refs);
  next_ = (next_ + 1) % kMaxPictures;
}

const ColocatedRefs* ColocatedStore::Find(PictureId id) const {
  if (id < 0) return nullptr;
  for (const ColocatedRefs& p : pictures_)
    if (p.picture == id) return &p;
  return nullptr;
}

namespace {

// The picture a block of m predicts from, as its slice's lists name it.
// Field macroblocks of MBAFF frames refer to fields: not mapped.
PictureId ReferenceOf(const MbState& m, int b8, const SliceRefLists* lists, bool mbaff) {
  // Intra is tested first because it holds even when the lists are unknown or the macroblock is
  // field-coded.
  if (m.intra) return kColIntra;
  if (mbaff && m.field) return kColUnknown;
  if ((m.direct8x8 >> b8 & 1) && m.direct_refs_unknown) return kColUnknown;
  if (!lists || !lists->known) return kColUnknown;
  for (int list = 0; list < 2; ++list) {
    const int ref = m.ref_idx[list][b8];
    if (ref < 0) continue;
    const std::vector<PictureId>& l = lists->list[list];
    return static_cast<size_t>(ref) < l.size() && l[static_cast<size_t>(ref)] >= 0 ? l[static_cast<size_t>(ref)]
                                                                                  : kColUnknown;
  }
  return kColUnknown;
}

// Fills the direct blocks of m from the co-located picture; false when one
// of them cannot be known.
bool ResolveMacroblock(MbState& m, int addr, const SliceRefLists* lists, const ColocatedStore& store, size_t mbs,
                       bool mbaff) {
  if (!lists || !lists->known || lists->list[1].empty() || (mbaff && m.field)) return false;
  const ColocatedRefs* col = store.Find(lists->list[1][0]);
  if (!col || col->refs.size() != 4 * mbs || col->mbaff != mbaff) return false;
  const std::vector<PictureId>& list0 = lists->list[0];
  for (int b8 = 0; b8 < 4; ++b8) {
    if (!(m.direct8x8 >> b8 & 1)) continue;
    const PictureId ref = col->refs[4 * static_cast<size_t>(addr) + static_cast<size_t>(b8)];
    int index = 0;  // an intra co-located block: index 0
    if (ref != kColIntra) {
      const auto found = ref >= 0 ? std::find(list0.begin(), list0.end(), ref) : list0.end();
      // Earlier blocks of m may be filled by now, but direct_refs_unknown is still set, so
      // ReferenceOf reports its direct blocks as unknown.
      if (found == list0.end()) return false;
      index = static_cast<int>(found - list0.begin());
    }
    m.ref_idx[0][b8] = static_cast<int8_t>(index);
    m.ref_idx[1][b8] = 0;
  }
  m.direct_refs_unknown = false;
  return true;
}

}  // namespace

int ResolveTemporalDirect(const std::vector<MbState>& states, const PictureLists& lists, const ColocatedStore& store,
                          avc_records::AvcMbInfo* mbs, size_t count, ColocatedRefs* out) {
  if (out) {
    out->refs.assign(4 * states.size(), kColUnknown);
    out->mbaff = lists.mbaff;
  }
  const size_t width = static_cast<size_t>(std::max(lists.width_mbs, 1));
  int unknown = 0;
  // Slices come in address order: the one holding addr moves forward only.
  size_t slice = 0;
  const SliceRefLists* sliceLists = nullptr;
  for (size_t addr = 0; addr < states.size(); ++addr) {
    const int a = static_cast<int>(addr);
    for (; lists.frame && slice < lists.slices.size() && lists.slices[slice].first_mb <= a; ++slice)
      sliceLists = &lists.slices[slice].lists;
    MbState m = states[addr];
    if (m.direct8x8 && m.direct_refs_unknown) {
      if (lists.frame && ResolveMacroblock(m, a, sliceLists, store, states.size(), lists.mbaff)) {
        const size_t pair = addr / 2;
        // MBAFF addresses run down each pair, records along rows: with width 10, address 23 is
        // pair 11, bottom, so (1 * 2 + 1) * 10 + 1 = 31.
        const size_t index = lists.mbaff ? ((pair / width) * 2 + addr % 2) * width + pair % width : addr;
        if (index < count) FillRefIdx(m, mbs[index]);
      } else {
        ++unknown;
      }
    }
    // This runs after the resolving above, so direct blocks just filled in m are passed on as
    // known.
    if (out && lists.frame)
      for (int b8 = 0; b8 < 4; ++b8)
        out->refs[4 * addr + static_cast<size_t>(b8)] = ReferenceOf(m, b8, sliceLists, lists.mbaff);
  }
  return unknown;
}

}  // namespace h264walk

// Temporal direct indices from the co-located picture: the lowest list-0
// index naming the picture the co-located block referred to (list 0's, else
// list 1's, in the co-located picture's own lists), 0 after an intra block;
// unknown (the record keeps its mark) whenever any step is not known; in
// MBAFF frames only for frame macroblocks over frame-coded pairs.

#include <gtest/gtest.h>

#include <vector>

#include "outside/h264walk/h264walk_temporal_direct.h"

namespace {

using namespace h264walk;

constexpr PictureId kCol = 10;  // the co-located picture (RefPicList1[0])

// A picture of one macroblock whose slice has the given lists.
PictureLists OneSlice(PictureId id, std::vector<PictureId> list0, std::vector<PictureId> list1, bool known = true) {
  PictureLists p;
  p.id = id;
  p.frame = true;
  p.slices.push_back({0, SliceRefLists{known, {std::move(list0), std::move(list1)}}});
  return p;
}

struct Case {
  const char* what;
  MbState col;               // the co-located macroblock
  std::vector<PictureId> colList0, colList1;
  std::vector<PictureId> list0;  // the current slice's list 0
  bool keepColocated;        // the co-located picture's data is there
  int expected;              // refIdxL0 of the direct block, -1: unknown
};

MbState Inter(int ref0, int ref1) {
  MbState m;
  m.kind = MbKind::kInter;
  for (int b8 = 0; b8 < 4; ++b8) m.ref_idx[0][b8] = static_cast<int8_t>(ref0), m.ref_idx[1][b8] = static_cast<int8_t>(ref1);
  return m;
}

MbState Intra() {
  MbState m;
  m.kind = MbKind::kI16x16;
  m.intra = true;
  return m;
}

TEST(TemporalDirectRefIdx, LowestListZeroIndexOfTheCoLocatedReference) {
  const Case cases[] = {
      {"list 0 reference, found at index 2", Inter(1, -1), {7, 5}, {}, {8, 6, 5, 5}, true, 2},
      {"lowest index where a picture is listed twice", Inter(0, -1), {6}, {}, {8, 6, 6}, true, 1},
      {"list 1 reference when list 0 is unused", Inter(-1, 0), {7}, {4}, {8, 4}, true, 1},
      {"list 0 wins over list 1", Inter(0, 0), {8}, {4}, {4, 8}, true, 1},
      {"intra co-located block: index 0", Intra(), {7}, {}, {8, 6}, true, 0},
      {"reference missing from the current list", Inter(0, -1), {3}, {}, {8, 6}, true, -1},
      {"co-located picture not kept", Inter(0, -1), {8}, {}, {8, 6}, false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ColocatedStore store;
    std::vector<MbState> colStates{k.col};
    colStates[0].slice = 0;
    ColocatedRefs left;
    left.picture = kCol;
    ResolveTemporalDirect(colStates, OneSlice(kCol, k.colList0, k.colList1), store, nullptr, 0, &left);
    if (k.keepColocated) store.Keep(std::move(left));

    MbState cur;
    cur.kind = MbKind::kSkip;
    cur.direct8x8 = 0xF;
    cur.direct_refs_unknown = true;
    avc_records::AvcMbInfo record{};
    record.flags = avc_records::kAvcMbRefIdxUnknown;
    for (auto& v : record.mv) v.ref_idx = 3;  // the decoder's
    const int unknown = ResolveTemporalDirect({cur}, OneSlice(11, k.list0, {kCol}), store, &record, 1, nullptr);
    EXPECT_EQ(unknown, k.expected < 0 ? 1 : 0);
    EXPECT_EQ((record.flags & avc_records::kAvcMbRefIdxUnknown) != 0, k.expected < 0);
    EXPECT_EQ(record.mv[0].ref_idx, k.expected < 0 ? 3 : k.expected);
    EXPECT_EQ(record.mv[16 + 15].ref_idx, k.expected < 0 ? 3 : 0);
  }
}

TEST(TemporalDirectRefIdx, UnknownWhereTheCoLocatedBlockOrTheListsAreUnknown) {
  // The co-located block is itself a temporal direct block left unknown.
  MbState col = Inter(0, 0);
  col.direct8x8 = 0xF;
  col.direct_refs_unknown = true;
  ColocatedStore store;
  ColocatedRefs left;
  left.picture = kCol;
  EXPECT_EQ(ResolveTemporalDirect({col}, OneSlice(kCol, {8}, {4}), store, nullptr, 0, &left), 1);
  EXPECT_EQ(left.refs, std::vector<PictureId>(4, kColUnknown));
  store.Keep(std::move(left));
  MbState cur;
  cur.direct8x8 = 0x1;
  cur.direct_refs_unknown = true;
  EXPECT_EQ(ResolveTemporalDirect({cur}, OneSlice(11, {8}, {kCol}), store, nullptr, 0, nullptr), 1);
  // Lists the model does not know.
  EXPECT_EQ(ResolveTemporalDirect({cur}, OneSlice(11, {8}, {kCol}, false), store, nullptr, 0, nullptr), 1);
  // A picture of another size than the co-located one.
  EXPECT_EQ(ResolveTemporalDirect({cur, cur}, OneSlice(11, {8}, {kCol}), store, nullptr, 0, nullptr), 2);
}

TEST(TemporalDirectRefIdx, MbaffFrameMacroblocksOverFrameCodedPairsOnly) {
  // Two pairs side by side: addresses 0, 1 (left pair) and 2, 3 (right pair).
  auto mbaff = [](PictureId id, std::vector<PictureId> list0, std::vector<PictureId> list1) {
    PictureLists p = OneSlice(id, std::move(list0), std::move(list1));
    p.mbaff = true;
    p.width_mbs = 2;
    return p;
  };
  std::vector<MbState> col(4, Inter(0, -1));
  col[2].field = col[3].field = true;  // the right pair is field-coded
  ColocatedStore store;
  ColocatedRefs left;
  left.picture = kCol;
  ResolveTemporalDirect(col, mbaff(kCol, {7}, {}), store, nullptr, 0, &left);
  store.Keep(std::move(left));

  std::vector<MbState> cur(4);  // frame macroblocks
  for (MbState& m : cur) {
    m.kind = MbKind::kSkip;
    m.direct8x8 = 0xF;
    m.direct_refs_unknown = true;
  }
  std::vector<avc_records::AvcMbInfo> records(4);
  for (auto& r : records) r.flags = avc_records::kAvcMbRefIdxUnknown;
  EXPECT_EQ(ResolveTemporalDirect(cur, mbaff(11, {8, 7}, {kCol}), store, records.data(), records.size(), nullptr), 2);
  // Address 1, the bottom of the left pair, is record row 1: index 2 of a two-wide frame.
  EXPECT_EQ(records[2].flags & avc_records::kAvcMbRefIdxUnknown, 0u);
  EXPECT_EQ(records[2].mv[0].ref_idx, 1);
  EXPECT_EQ(records[0].flags & avc_records::kAvcMbRefIdxUnknown, 0u);
  // The right pair is over a field-coded co-located pair.
  EXPECT_NE(records[1].flags & avc_records::kAvcMbRefIdxUnknown, 0u);
  EXPECT_NE(records[3].flags & avc_records::kAvcMbRefIdxUnknown, 0u);

  // A field macroblock stays unknown, and a co-located picture coded otherwise.
  cur[0].field = cur[1].field = true;
  EXPECT_EQ(ResolveTemporalDirect(cur, mbaff(11, {8, 7}, {kCol}), store, nullptr, 0, nullptr), 4);
  cur[0].field = cur[1].field = false;
  EXPECT_EQ(ResolveTemporalDirect(cur, OneSlice(11, {8, 7}, {kCol}), store, nullptr, 0, nullptr), 4);
}

}  // namespace

// The reference picture model on hand-made header sequences: picture order
// counts of the three types, list initialisation of P and B frames,
// modification, marking by sliding window and by memory management
// operations, frame_num gaps, and the cases that leave the lists unknown.

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "outside/h264walk/h264walk_ref_pictures.h"
#include "spl/h264/h264_hdr_slice.h"
#include "tests/support/test_seed.h"

namespace {

using h264walk::PictureId;
using h264walk::RefPictureModel;
using h264walk::SliceRefLists;

// MaxFrameNum and MaxPicOrderCntLsb 16.
SPL_H264::H264HdrSeqParSet Sps(uint32_t pocType, uint32_t maxRefs) {
  // The two size fields are not set here, so the 16s above rest on what a default-constructed
  // parameter set holds. Expected values below count on them, for example the wrap from 14 to 18
  // in picture order.
  SPL_H264::H264HdrSeqParSet sps;
  sps.pic_order_cnt_type = pocType;
  sps.num_ref_frames = maxRefs;
  sps.frame_mbs_only_flag = 1;
  return sps;
}

// A frame's first slice: kind 'I', 'P' or 'B'; an IDR picture when idr.
struct Pic {
  // Slice() maps 'I' and 'P' by name and takes any other letter as B.
  char kind;
  bool idr;
  // Turned into nal_ref_idc; a picture with false here never becomes a reference for later ones.
  bool reference;
  uint32_t frame_num;
  // Matters only for order count type 0, so the type 1 and type 2 cases leave it out.
  uint32_t poc_lsb = 0;
  // Real counts, not the header's minus-one form. They must be at least 1, because Slice()
  // subtracts one from an unsigned value and 0 would wrap to a huge count.
  uint32_t refs0 = 1, refs1 = 1;  // num_ref_idx_active
};

// Builds the header by hand, with no parser in between. Marking operations and list modification
// stay as constructed, so a test that needs them edits the returned header before passing it on.
SPL_H264::H264HdrSlice Slice(const Pic& p) {
  SPL_H264::H264HdrSlice s;
  s.nal_unit_type = p.idr ? SPL_H264::NalSliceIdr : SPL_H264::NalSlice;
  // Any nonzero nal_ref_idc marks a reference picture; 2 has no further meaning here.
  s.nal_ref_idc = p.reference ? 2 : 0;
  // The values 5 to 9 are the slice types 0 to 4 with the promise that the whole picture has that
  // type: 7 is I, 5 is P, 6 is B.
  s.slice_type = p.kind == 'I' ? 7 : p.kind == 'P' ? 5 : 6;
  s.frame_num = p.frame_num;
  s.pic_order_cnt_lsb = p.poc_lsb;
  s.num_ref_idx_L0_active_minus1 = p.refs0 - 1;
  s.num_ref_idx_L1_active_minus1 = p.refs1 - 1;
  return s;
}

// Feeds pictures and returns their identities.
std::vector<PictureId> Feed(RefPictureModel& model, const SPL_H264::H264HdrSeqParSet& sps,
                            std::initializer_list<Pic> pics) {
  // The identities come back in feeding order, so ids[n] is the nth picture passed in. The last
  // one fed stays the model's current picture.
  std::vector<PictureId> ids;
  for (const Pic& p : pics) ids.push_back(model.BeginPicture(sps, Slice(p)));
  return ids;
}

// Each case runs a fresh model and reads the order count after every picture, so an error shows at
// the picture where it starts and not only at the end.
TEST(RefPictureModelOrder, PictureOrderCountsOfTheThreeTypes) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<Pic> pics;
    std::vector<int64_t> pocs;
  };
  // A cycle of one reference frame that advances the count by 2. Frame_num 1 gives 2 and frame_num
  // 2 gives 4, while the non-reference picture with frame_num 2 takes the count of the frame
  // before it plus the offset: 2 - 1 = 1.
  SPL_H264::H264HdrSeqParSet type1 = Sps(1, 4);
  type1.num_ref_frames_in_pic_order_cnt_cycle = 1;
  type1.offset_for_ref_frame[0] = 2;
  type1.offset_for_non_ref_pic = -1;
  // In the first case lsb 2 after a reference lsb of 14 falls by 12, at least half of 16, so the
  // msb rises to 16 and the count is 18. The B picture's lsb 0 is then compared with 2, not
  // wrapped again, and gives 16. In the type 2 case frame_num 0 after 15 adds 16: 2 * 16 = 32.
  const Case cases[] = {
      {"type 0: the lsb wraps up and its msb follows reference pictures only",
       0,
       {{'I', true, true, 0, 0}, {'P', false, true, 1, 8}, {'B', false, false, 2, 4}, {'P', false, true, 2, 14},
        {'P', false, true, 3, 2}, {'B', false, false, 4, 0}},
       {0, 8, 4, 14, 18, 16}},
      {"type 0: an IDR picture starts again",
       0,
       {{'I', true, true, 0, 0}, {'P', false, true, 1, 6}, {'P', false, true, 2, 12}, {'I', true, true, 0, 4}},
       {0, 6, 12, 4}},
      {"type 1: expected counts from the cycle, non-reference offset",
       1,
       {{'I', true, true, 0}, {'P', false, true, 1}, {'B', false, false, 2}, {'P', false, true, 2}},
       {0, 2, 1, 4}},
      {"type 2: twice frame_num, minus one for non-reference pictures, across a frame_num wrap",
       2,
       {{'I', true, true, 0}, {'P', false, true, 1}, {'B', false, false, 2}, {'P', false, true, 15},
        {'P', false, true, 0}},
       {0, 2, 3, 30, 32}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SPL_H264::H264HdrSeqParSet sps = k.type == 1 ? type1 : Sps(k.type, 4);
    // The type 2 case jumps from frame_num 2 to 15; with gaps allowed the jump is legal and not a
    // loss.
    sps.gaps_in_frame_num_value_allowed_flag = 1;
    RefPictureModel model;
    // Stops before the loop below could index past the end of the expected counts.
    ASSERT_EQ(k.pics.size(), k.pocs.size());
    for (size_t i = 0; i < k.pics.size(); ++i) {
      model.BeginPicture(sps, Slice(k.pics[i]));
      EXPECT_EQ(model.CurrentPoc(), k.pocs[i]) << "picture " << i;
    }
  }
}

// P3 is the current picture when its lists are asked for. With three reference frames allowed, I0
// still has to be in the list: P3's own marking, which would push I0 out, must not show in P3's
// own lists.
TEST(RefPictureModelLists, PListsByDescendingPicNumLongTermLast) {
  SPL_H264::H264HdrSeqParSet sps = Sps(2, 3);
  RefPictureModel model;
  const auto ids = Feed(model, sps,
                        {{'I', true, true, 0}, {'P', false, true, 1}, {'P', false, true, 2}, {'P', false, true, 3}});
  // The header describes the picture fed last, now with three active entries; asking for lists
  // does not begin another picture.
  const SliceRefLists l = model.ListsOf(sps, Slice({'P', false, true, 3, 0, 3}));
  ASSERT_TRUE(l.known);
  EXPECT_EQ(l.list[0], (std::vector<PictureId>{ids[2], ids[1], ids[0]}));
  EXPECT_TRUE(l.list[1].empty());
  // Fewer pictures than entries: the rest name no picture; more: cut.
  EXPECT_EQ(model.ListsOf(sps, Slice({'P', false, true, 3, 0, 4})).list[0],
            (std::vector<PictureId>{ids[2], ids[1], ids[0], -1}));
  EXPECT_EQ(model.ListsOf(sps, Slice({'P', false, true, 3, 0, 1})).list[0], (std::vector<PictureId>{ids[2]}));
}

// The references have order counts 0, 8 and 4. For count 2, list 0 takes the earlier 0 and then 4
// and 8 going up; list 1 takes 4 and 8 first and then 0.
TEST(RefPictureModelLists, BListsByPictureOrderAroundTheCurrentOne) {
  SPL_H264::H264HdrSeqParSet sps = Sps(0, 4);
  RefPictureModel model;
  // I0 P8 B4 (reference) then b2: list 0 before it first, list 1 after it first.
  const auto ids = Feed(model, sps, {{'I', true, true, 0, 0}, {'P', false, true, 1, 8}, {'B', false, true, 2, 4}});
  // Not a reference, so it leaves the held pictures as they are and the second B picture below
  // sees the same three.
  Pic b2{'B', false, false, 3, 2, 3, 3};
  model.BeginPicture(sps, Slice(b2));
  SliceRefLists l = model.ListsOf(sps, Slice(b2));
  ASSERT_TRUE(l.known);
  EXPECT_EQ(l.list[0], (std::vector<PictureId>{ids[0], ids[2], ids[1]}));
  EXPECT_EQ(l.list[1], (std::vector<PictureId>{ids[2], ids[1], ids[0]}));
  // A B picture after every reference: list 1 equal to list 0 has its first two swapped.
  Pic b10{'B', false, false, 3, 10, 3, 3};
  // Frame_num 3 is used again because the B picture before was no reference. Nothing follows count
  // 10, so both lists would run 8, 4, 0, and the swap turns list 1 into 4, 8, 0.
  model.BeginPicture(sps, Slice(b10));
  l = model.ListsOf(sps, Slice(b10));
  EXPECT_EQ(l.list[0], (std::vector<PictureId>{ids[1], ids[2], ids[0]}));
  EXPECT_EQ(l.list[1], (std::vector<PictureId>{ids[2], ids[1], ids[0]}));
}

TEST(RefPictureModelLists, ModificationMovesPicturesToTheFront) {
  SPL_H264::H264HdrSeqParSet sps = Sps(2, 4);
  // One modification command; value goes into the field that the idc reads, the difference minus
  // one for 0 and 1 or the long-term number for 2.
  struct Command {
    uint8_t idc;
    uint32_t value;
  };
  struct Case {
    const char* what;
    std::vector<Command> commands;
    // Left empty when the commands name a picture that is not held, in which case the lists have
    // to be unknown.
    std::vector<int> expected;  // indices into the pictures I0 P1 P2 P3 (P3 long-term 0)
  };
  // The unmodified list is P2, P1, I0 and then the long-term P3, that is {2, 1, 0, 3}. Each named
  // picture moves to the next front place and the others keep their order behind it.
  const Case cases[] = {
      {"subtract: picNum 4 - 3 = 1", {{0, 2}}, {1, 2, 0, 3}},
      {"subtract then add: 4 - 4 = 0, then 0 + 1 = 1", {{0, 3}, {1, 0}}, {0, 1, 2, 3}},
      {"subtract past 0 wraps: 4 - 5 + 16 = 15, a frame not held", {{0, 4}}, {}},
      {"long-term picture to the front", {{2, 0}}, {3, 2, 1, 0}},
      {"a picture already first stays once", {{0, 1}}, {2, 1, 0, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RefPictureModel model;
    // P3 becomes long-term with index 0 by its own operation 6.
    std::vector<PictureId> ids = Feed(model, sps, {{'I', true, true, 0}, {'P', false, true, 1}, {'P', false, true, 2}});
    SPL_H264::H264HdrSlice p3 = Slice({'P', false, true, 3});
    // Selects marking by operations in place of the sliding window.
    p3.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
    p3.dec_ref_pic_marking.operations[0].memory_management_control_operation = 6;
    p3.dec_ref_pic_marking.operations[0].long_term_frame_idx = 0;
    // The count includes the terminating 0, which is the untouched second entry.
    p3.dec_ref_pic_marking.operation_count = 2;
    ids.push_back(model.BeginPicture(sps, p3));
    // Frame_num 4 is the starting point of the first difference, and four active entries show the
    // whole list.
    SPL_H264::H264HdrSlice s = Slice({'P', false, true, 4, 0, 4});
    auto& m = s.ref_pic_list_reordering;
    m.ref_pic_list_reordering_flag_l0 = 1;
    for (const Command& c : k.commands) {
      auto& cmd = m.commands[0][m.command_count[0]++];
      cmd.reordering_of_pic_nums_idc = c.idc;
      (c.idc == 2 ? cmd.long_term_pic_num : cmd.abs_diff_pic_num_minus1) = c.value;
    }
    // The command with idc 3 ends the list, and it is counted like the others.
    m.commands[0][m.command_count[0]++].reordering_of_pic_nums_idc = 3;
    // Beginning this picture completes P3, so that P3 can stand in the list as a long-term
    // reference.
    model.BeginPicture(sps, s);
    const SliceRefLists l = model.ListsOf(sps, s);
    if (k.expected.empty()) {
      EXPECT_FALSE(l.known);
      continue;
    }
    ASSERT_TRUE(l.known);
    std::vector<PictureId> expected;
    for (int i : k.expected) expected.push_back(ids[static_cast<size_t>(i)]);
    EXPECT_EQ(l.list[0], expected);
  }
}

// The effect of the fourth picture's marking is seen through the list 0 of the fifth, since a
// picture's marking acts only on those after it.
TEST(RefPictureModelMarking, SlidingWindowAndMemoryManagementOperations) {
  struct Op {
    uint8_t mmco;
    // The value is shared by the long-term number, the long-term index and the maximum index plus
    // one, whichever the operation uses.
    uint32_t diff = 0, value = 0;
  };
  struct Case {
    const char* what;
    uint32_t maxRefs;
    std::vector<Op> ops;        // of the fourth picture (frame_num 3)
    std::vector<int> expected;  // list 0 of the fifth picture, indices into the five pictures
  };
  // The current picNum is 3, so a diff of 1 names 3 - (1 + 1) = 1, which is P1. In the operation 4
  // case P1 first gets long-term index 1; a maximum plus one of 1 allows only index 0, so P1 goes.
  const Case cases[] = {
      {"sliding window drops the lowest frame_num", 3, {}, {3, 2, 1}},
      {"operation 1 drops the short-term picture named", 4, {{1, 1}}, {3, 2, 0}},
      {"operation 3 makes a short-term picture long-term: it goes last", 4, {{3, 1, 0}}, {3, 2, 0, 1}},
      {"operation 2 drops a long-term picture", 4, {{3, 1, 0}, {2, 0, 0}}, {3, 2, 0}},
      {"operation 4 drops long-term indices above the new maximum", 4, {{3, 1, 1}, {4, 0, 1}}, {3, 2, 0}},
      {"operation 5 drops every reference", 4, {{5}}, {3}},
      {"operation 6 makes the current picture long-term", 4, {{6, 0, 0}}, {2, 1, 0, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SPL_H264::H264HdrSeqParSet sps = Sps(2, k.maxRefs);
    RefPictureModel model;
    std::vector<PictureId> ids = Feed(model, sps, {{'I', true, true, 0}, {'P', false, true, 1}, {'P', false, true, 2}});
    SPL_H264::H264HdrSlice s = Slice({'P', false, true, 3});
    auto& marking = s.dec_ref_pic_marking;
    marking.adaptive_ref_pic_marking_mode_flag = k.ops.empty() ? 0 : 1;
    for (const Op& op : k.ops) {
      auto& o = marking.operations[marking.operation_count++];
      o.memory_management_control_operation = op.mmco;
      o.difference_of_pic_nums_minus1 = op.diff;
      // Fills every field that might be read; each operation looks at its own.
      o.long_term_pic_num = o.long_term_frame_idx = op.value;
      o.max_long_term_frame_idx_plus1 = op.value;
    }
    marking.operation_count++;  // the final 0
    ids.push_back(model.BeginPicture(sps, s));
    // After operation 5 the picture counts as having frame_num 0, so the next is 1. A 4 there
    // would be a gap, which this parameter set does not allow.
    const bool reset = !k.ops.empty() && k.ops[0].mmco == 5;
    const Pic next{'P', false, true, reset ? 1u : 4u, 0, 4};
    ids.push_back(model.BeginPicture(sps, Slice(next)));
    const SliceRefLists l = model.ListsOf(sps, Slice(next));
    ASSERT_TRUE(l.known);
    std::vector<PictureId> expected;
    for (int i : k.expected) expected.push_back(ids[static_cast<size_t>(i)]);
    // The slice asks for four entries; places beyond the held pictures hold -1.
    expected.resize(4, -1);
    EXPECT_EQ(l.list[0], expected);
  }
}

TEST(RefPictureModelGaps, AllowedGapsStandInListsUnallowedOnesLeaveThemUnknown) {
  SPL_H264::H264HdrSeqParSet sps = Sps(0, 4);
  sps.gaps_in_frame_num_value_allowed_flag = 1;
  RefPictureModel model;
  // Identities go up by one for each picture, left-out frames included. That is why ids[1] - 1 is
  // frame 2 and ids[1] - 2 is frame 1 in the list below.
  const auto ids = Feed(model, sps, {{'I', true, true, 0, 0}, {'P', false, true, 3, 6}});
  // Frames 1 and 2 were left out: they take identities between the two.
  const SliceRefLists p = model.ListsOf(sps, Slice({'P', false, true, 3, 6, 3}));
  ASSERT_TRUE(p.known);
  EXPECT_EQ(p.list[0], (std::vector<PictureId>{ids[1] - 1, ids[1] - 2, ids[0]}));
  // Their order counts are not known, so B lists are not either.
  EXPECT_FALSE(model.ListsOf(sps, Slice({'B', false, false, 3, 4, 2, 2})).known);

  // The same headers now mean that frames were lost, and even a list of one entry has to be
  // unknown.
  sps.gaps_in_frame_num_value_allowed_flag = 0;
  RefPictureModel lost;
  Feed(lost, sps, {{'I', true, true, 0, 0}, {'P', false, true, 3, 6}});
  EXPECT_FALSE(lost.ListsOf(sps, Slice({'P', false, true, 3, 6, 1})).known);
  // The next IDR picture makes them known again.
  Feed(lost, sps, {{'I', true, true, 0, 0}, {'P', false, true, 1, 2}});
  EXPECT_TRUE(lost.ListsOf(sps, Slice({'P', false, true, 1, 2, 1})).known);
}

TEST(RefPictureModelGaps, ListsUnknownBeforeTheFirstIdrAndAfterFieldPictures) {
  SPL_H264::H264HdrSeqParSet sps = Sps(0, 4);
  RefPictureModel model;
  Feed(model, sps, {{'I', false, true, 0, 0}, {'P', false, true, 1, 2}});
  EXPECT_FALSE(model.ListsOf(sps, Slice({'P', false, true, 1, 2})).known);
  Feed(model, sps, {{'I', true, true, 0, 0}});
  SPL_H264::H264HdrSlice field = Slice({'P', false, true, 1, 2});
  field.field_pic_flag = 1;
  model.BeginPicture(sps, field);
  EXPECT_FALSE(model.ListsOf(sps, field).known);
  // A frame after the field picture is still unknown; no IDR picture has come in between.
  Feed(model, sps, {{'P', false, true, 2, 4}});
  EXPECT_FALSE(model.ListsOf(sps, Slice({'P', false, true, 2, 4})).known);
}

// Headers of a broken stream: any frame_num, order count, marking operation
// and list modification. The model stays bounded, its lists have the
// slice's lengths and name only pictures it gave an identity.
TEST(RefPictureModelGaps, RandomHeadersKeepListsBoundedAndNamingKnownPictures) {
  std::mt19937_64 random(test_support::Seed());
  const int iterations = test_support::Iterations(2000);
  // Counts the slices whose lists were really checked.
  int known = 0;
  for (uint32_t type = 0; type < 3; ++type) {
    SPL_H264::H264HdrSeqParSet sps = Sps(type, 1 + static_cast<uint32_t>(random() % 16));
    sps.gaps_in_frame_num_value_allowed_flag = static_cast<int32_t>(random() % 2);
    sps.num_ref_frames_in_pic_order_cnt_cycle = static_cast<uint32_t>(random() % 4);
    for (int& o : sps.offset_for_ref_frame) o = static_cast<int>(random() % 9) - 4;
    RefPictureModel model;
    PictureId last = -1;
    for (int i = 0; i < iterations; ++i) {
      const char kinds[] = {'I', 'P', 'B'};
      // The values stay inside the sequence's ranges of 16, and the active counts run from 1 to
      // 32. About one picture in 16 is IDR, which lets the model recover from unknown lists.
      Pic p{kinds[random() % 3], random() % 16 == 0, random() % 2 == 0, static_cast<uint32_t>(random() % 16),
            static_cast<uint32_t>(random() % 16), 1 + static_cast<uint32_t>(random() % 32),
            1 + static_cast<uint32_t>(random() % 32)};
      SPL_H264::H264HdrSlice s = Slice(p);
      // Kept rare because a field picture leaves the lists unknown until the next IDR picture.
      s.field_pic_flag = random() % 64 == 0;
      auto& marking = s.dec_ref_pic_marking;
      marking.adaptive_ref_pic_marking_mode_flag = static_cast<int32_t>(random() % 3 == 0);
      marking.long_term_reference_flag = static_cast<int32_t>(random() % 8 == 0);
      // Zero to four operations, here without a terminating 0 in the count.
      for (int n = static_cast<int>(random() % 5); n > 0; --n) {
        auto& o = marking.operations[marking.operation_count++];
        o.memory_management_control_operation = static_cast<uint8_t>(1 + random() % 6);
        o.difference_of_pic_nums_minus1 = static_cast<uint32_t>(random() % 20);
        o.long_term_pic_num = o.long_term_frame_idx = static_cast<uint32_t>(random() % 16);
        o.max_long_term_frame_idx_plus1 = static_cast<uint32_t>(random() % 17);
      }
      auto& m = s.ref_pic_list_reordering;
      for (int list = 0; list < 2; ++list) {
        (list ? m.ref_pic_list_reordering_flag_l1 : m.ref_pic_list_reordering_flag_l0) = random() % 2;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
          auto& c = m.commands[list][m.command_count[list]++];
          c.reordering_of_pic_nums_idc = static_cast<uint8_t>(random() % 3);
          c.abs_diff_pic_num_minus1 = static_cast<uint32_t>(random() % 20);
          c.long_term_pic_num = static_cast<uint32_t>(random() % 16);
        }
        m.commands[list][m.command_count[list]++].reordering_of_pic_nums_idc = 3;
      }
      // The picture has to begin before its lists are asked for, as in the other tests.
      last = model.BeginPicture(sps, s);
      const SliceRefLists l = model.ListsOf(sps, s);
      if (!l.known) continue;
      known += s.RefPicLists() > 0;
      for (int list = 0; list < s.RefPicLists(); ++list) {
        ASSERT_EQ(l.list[list].size(), list ? p.refs1 : p.refs0) << "picture " << i;
        for (PictureId id : l.list[list]) {
          ASSERT_GE(id, -1);
          // The newest identity is the current picture's own, which must not be in its lists; -1
          // stands for no picture.
          ASSERT_LT(id, last) << "picture " << i;
        }
      }
    }
  }
  // Without this the test would pass even if the lists were unknown for every slice and nothing
  // had been compared.
  EXPECT_GT(known, 0);
}

}  // namespace

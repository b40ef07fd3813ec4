// Slices the walker refuses or finds damaged before their first
// macroblock: each is counted with its reason, returns false and leaves
// every record as it was (a view then shows the fields as not available,
// never a made-up value).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "outside/h264walk/h264walk.h"
#include "outside/h264walk/tests/h264_walked_stream.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"
#include "tests/support/test_data.h"

namespace {

using avc_records::AvcMbInfo;
using h264walk::Unsupported;
using namespace h264walk_test;

// One slice with its parameter sets, each a copy a case may change.
struct SliceInput {
  // Holds the slice's NAL unit from its header byte on, so nal[0] carries the unit type and a
  // resize to 1 leaves a slice with no payload.
  std::vector<uint8_t> nal;
  SPL_H264::H264HdrSeqParSet sps;
  SPL_H264::H264HdrPictParSet pps;
  SPL_H264::H264HdrSlice slice;
  bool begin = true;  // BeginPicture before the slice
};

// The change runs after the untouched slice has parsed, so a case breaks just one thing in
// otherwise good input. For a case counted as an error, reason is kNone.
struct RefusalCase {
  const char* name;
  std::function<void(SliceInput&)> change;
  bool unsupported;  // else counted as an error
  Unsupported reason;
};

TEST(H264WalkerRefusals, AreCountedWithTheirReasonAndLeaveTheRecords) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("es_h264_cavlc_baseline.264");
  const auto sets = ParameterSetsOf(stream);
  const std::vector<WalkedPicture> pictures = WalkStream(stream);
  ASSERT_FALSE(pictures.empty());
  ASSERT_GE(pictures[0].slices.size(), 2u);
  const WalkedSlice& second = pictures[0].slices[1];

  // The partition cases keep the top three bits of the header byte and replace the five-bit unit
  // type with 2 or 4. The two damage cases sit just past the limit: the first address after the
  // last macroblock, and one bit beyond the unit's 8 * size bits.
  const RefusalCase cases[] = {
      {"slice groups", [](SliceInput& in) { in.pps.num_slice_groups_minus1 = 1; }, true, Unsupported::kSliceGroups},
      {"separate colour planes", [](SliceInput& in) { in.sps.residue_transform_flag = 1; }, true,
       Unsupported::kSeparatePlanes},
      {"data partition A", [](SliceInput& in) { in.nal[0] = static_cast<uint8_t>((in.nal[0] & 0xE0) | 2); }, true,
       Unsupported::kDataPartitioning},
      {"data partition C", [](SliceInput& in) { in.nal[0] = static_cast<uint8_t>((in.nal[0] & 0xE0) | 4); }, true,
       Unsupported::kDataPartitioning},
      {"no picture begun", [](SliceInput& in) { in.begin = false; }, true, Unsupported::kNoParameterSets},
      {"header byte alone", [](SliceInput& in) { in.nal.resize(1); }, true, Unsupported::kNoParameterSets},
      {"first macroblock past the picture",
       [](SliceInput& in) { in.slice.first_mb_in_slice = in.sps.PicWidthInMbs() * in.sps.FrameHeightInMbs(); }, false,
       Unsupported::kNone},
      {"slice data past the unit",
       [](SliceInput& in) { in.slice.slice_data_bit = 8 * static_cast<uint64_t>(in.nal.size()) + 1; }, false,
       Unsupported::kNone},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one case's change out of the next.
    SliceInput in;
    in.nal.assign(stream.begin() + static_cast<long>(second.nal),
                  stream.begin() + static_cast<long>(second.nal + second.size));
    // Parsing must come before the change: the header fields are then valid, and the ids read here
    // lead to the picture set and through it to the sequence set.
    ASSERT_TRUE(in.slice.ParseNal(in.nal.data(), static_cast<uint32_t>(in.nal.size()), *sets));
    in.pps = *sets->GetPictParSet(in.slice.pic_parameter_set_id);
    in.sps = *sets->GetSeqParSet(in.pps.seq_parameter_set_id);
    c.change(in);

    std::vector<AvcMbInfo> mbs(pictures[0].mbs.size());
    // A non-zero fill makes a record cleared to zero show up as a difference too.
    std::memset(mbs.data(), 0x5A, mbs.size() * sizeof(AvcMbInfo));
    // Taken before BeginPicture, so the comparison at the end also catches a write made there.
    const std::vector<AvcMbInfo> before = mbs;
    h264walk::PictureWalker walker;
    if (in.begin) walker.BeginPicture(in.sps, in.slice, mbs.data(), mbs.size());
    EXPECT_FALSE(walker.WalkSlice(in.nal.data(), in.nal.size(), in.sps, in.pps, in.slice, 0));
    const h264walk::WalkStats& st = walker.Stats();
    // Exactly one of the two counters may move, so a refusal is not also counted as damage.
    EXPECT_EQ(st.unsupported, c.unsupported ? 1 : 0);
    EXPECT_EQ(st.errors, c.unsupported ? 0 : 1);
    EXPECT_EQ(st.last_unsupported, c.reason);
    EXPECT_EQ(st.macroblocks, 0);
    EXPECT_EQ(std::memcmp(before.data(), mbs.data(), mbs.size() * sizeof(AvcMbInfo)), 0);
  }
}

}  // namespace

// H.264 units listed as records of a few bytes: every kind described as its
// element made alone, closed and open, with its widest values, among more
// units than one block of the list holds; view flags kept whether set on
// the record, on the element made from it or by a pass; late units still
// in position order; the parameter sets the records name living as long as
// the store however soon their reader lets them go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_index.h"
#include "analyser/model/element_store.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/h264_unit_record.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/tests/h264_builder.h"

namespace {

using namespace SPL_H264;
using model_test::Text;
namespace build = spl_test::h264;
namespace record = h264_unit_record;

// Sets under which a slice shows every line it has: field coding, both
// picture order counts, redundant pictures, weights, CABAC and deblocking.
std::shared_ptr<const H264SliceContext> EveryLineContext(uint32_t pocType) {
  // The picture order count type is a parameter because one slice cannot show both forms: type 0
  // has pic_order_cnt_lsb, type 1 the deltas. The always-zero flag is cleared so that type 1 does
  // show them.
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.frame_mbs_only_flag = 0;
  sps.pic_order_cnt_type = pocType;
  sps.delta_pic_order_always_zero_flag = 0;
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.pic_order_present_flag = 1;
  pps.redundant_pic_cnt_present_flag = 1;
  // Both weight settings are needed: this flag covers P and SP slices, weighted_bipred_idc covers
  // B slices.
  pps.weighted_pred_flag = 1;
  pps.weighted_bipred_idc = 1;
  pps.entropy_coding_mode_flag = 1;
  pps.deblocking_filter_control_present_flag = 1;
  return std::make_shared<H264SliceContext>(
      H264SliceContext{std::make_shared<H264HdrSeqParSet>(sps), std::make_shared<H264HdrPictParSet>(pps)});
}

struct SliceCase {
  const char* name;
  uint8_t sliceType;
  uint8_t nalType;
  bool widest;  // every value at its widest and every flag set, else all zero
};

// Fills a parsed slice header first and takes the compact fields from it, so the test also covers
// what that conversion keeps.
CH264SliceFields FieldsOf(const SliceCase& c) {
  H264HdrSlice s = build::MakeSlice(c.sliceType);
  s.nal_unit_type = c.nalType;
  if (c.widest) {
    // The values fill their bits or carry a sign: 3 takes two bits, 7 three, 31 five, 127 seven,
    // 255 eight and 65535 sixteen, while the deltas include both ends of int32_t and a -1. A
    // record field one bit too narrow, or one that loses the sign, would give another text than
    // the element made alone.
    s.nal_ref_idc = 3;
    s.first_mb_in_slice = 139263;
    s.frame_num = 65535;
    s.pic_order_cnt_lsb = 65535;
    s.idr_pic_id = 65535;
    s.delta_pic_order_cnt_bottom = std::numeric_limits<int32_t>::min();
    s.delta_pic_order_cnt[0] = std::numeric_limits<int32_t>::max();
    s.delta_pic_order_cnt[1] = -1;
    s.pic_parameter_set_id = 255;
    s.redundant_pic_cnt = 127;
    s.num_ref_idx_L0_active_minus1 = 31;
    s.num_ref_idx_L1_active_minus1 = 31;
    s.pred_weight_table.luma_log2_weight_denom = 7;
    s.pred_weight_table.chroma_log2_weight_denom = 7;
    s.cabac_init_idc = 2;
    s.disable_deblocking_filter_idc = 2;
    s.slice_qp_delta = -87;
    s.slice_qs_delta = 51;
    s.slice_alpha_c0_offset_div2 = -6;
    s.slice_beta_offset_div2 = 6;
    s.field_pic_flag = 1;
    s.bottom_field_flag = 1;
    s.direct_spatial_mv_pred_flag = 1;
    s.num_ref_idx_active_override_flag = 1;
    s.ref_pic_list_reordering.ref_pic_list_reordering_flag_l0 = 1;
    s.ref_pic_list_reordering.ref_pic_list_reordering_flag_l1 = 1;
    s.dec_ref_pic_marking.no_output_of_prior_pics_flag = 1;
    s.dec_ref_pic_marking.long_term_reference_flag = 1;
    s.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
    s.sp_for_switch_flag = 1;
  }
  return CH264SliceFields(s);
}

class SliceRecord : public testing::TestWithParam<SliceCase> {};

// The element made directly from the fields is the reference. The record in the store must give
// the same text closed and open, and so must the element the store makes from that record.
TEST_P(SliceRecord, DescribesAsTheSliceMadeAloneUnderEitherPictureOrderCount) {
  const CH264SliceFields fields = FieldsOf(GetParam());
  for (uint32_t pocType : {0u, 1u}) {
    CElementStore store;
    const auto context = EveryLineContext(pocType);
    // Keep gives a number for the sets, and the record holds that number instead of a pointer. A
    // negative number means no sets, so it must not be negative here.
    const int64_t kept = store.Keep(context);
    ASSERT_GE(kept, 0);
    // Position and picture count both need more than 32 bits, with low bits set as well, so
    // cutting either to 32 bits would change the title.
    const int64_t position = (int64_t{5} << 32) + 3;
    const int64_t pictureCount = (int64_t{1} << 40) + 1;
    ASSERT_TRUE(store.StageUnit(position, record::Slice(position, fields, kept, pictureCount)));
    store.Publish();
    const CH264HdrSliceElement alone(position, fields, context.get(), pictureCount);
    CTextBlock closed, opened;
    // The record is described before GetElement is called, so these texts come from the record and
    // not from an element already made.
    store.Describe(0, &closed);
    store.DescribeOpen(0, &opened);
    EXPECT_EQ(TextBlockToString(closed), Text(alone, false));
    EXPECT_EQ(TextBlockToString(opened), Text(alone, true));
    const auto* made = dynamic_cast<const CH264HdrSliceElement*>(store.GetElement(0));
    ASSERT_NE(made, nullptr);
    // The made element points at the very context handed to Keep, not at a copy of it.
    EXPECT_EQ(made->context, context.get());
    EXPECT_EQ(Text(*made, true), Text(alone, true));
  }
}

// Type 200 is far outside the range but a multiple of 5, so a record that stored the type modulo 5
// would turn it into a P slice.
INSTANTIATE_TEST_SUITE_P(Slices, SliceRecord,
                         testing::Values(SliceCase{"ZeroP", 0, NalSlice, false}, SliceCase{"WidestP", 0, NalSlice, true},
                                         SliceCase{"WidestB", 1, NalSlice, true},
                                         SliceCase{"WidestSP", 8, NalSlice, true},
                                         SliceCase{"WidestSI", 4, NalSlice, true},
                                         SliceCase{"WidestIdr", 7, NalSliceIdr, true},
                                         SliceCase{"UnknownType", 200, NalSlice, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SliceRecords, ReadWithoutSetsShowOnlyWhatNeedsNone) {
  CElementStore store;
  const CH264SliceFields fields = FieldsOf({"", 1, NalSlice, true});
  // The -1 in place of a number from Keep says that the slice was read without sets; its element
  // then has to match one made with a null context.
  ASSERT_TRUE(store.StageUnit(9, record::Slice(9, fields, -1, 1)));
  store.Publish();
  const CH264HdrSliceElement alone(9, fields, nullptr, 1);
  EXPECT_EQ(Text(*store.GetElement(0), true), Text(alone, true));
}

// ---------------------------------------------------------------- every kind among many

H264HdrSEI Sei(int64_t i) {
  // The values depend on i, so a record mixed up with another unit's would give a different text.
  // For i = 10 the removal delay is 20 and pic_struct is 10 % 9 = 1; the output delay fills 32
  // bits throughout.
  H264HdrSEI sei;
  sei.messages.push_back({SeiPicTiming, 4});
  sei.messages.push_back({5, 20});
  sei.pic_timing.cpb_removal_delay = static_cast<uint32_t>(i * 2);
  sei.pic_timing.dpb_output_delay = 0xFFFFFFFFu;
  sei.pic_timing.pic_struct = static_cast<uint32_t>(i % 9);
  sei.pic_timing.num_clock_ts = 3;
  return sei;
}

// Runs through the ten slice types, wraps frame_num at 65536 and keeps the quantiser delta between
// -26 and 25: i = 4 gives an SI slice with -22.
H264HdrSlice SliceNumber(int64_t i) {
  H264HdrSlice s = build::MakeSlice(static_cast<uint8_t>(i % 10));
  s.frame_num = static_cast<uint32_t>(i & 0xFFFF);
  s.slice_qp_delta = static_cast<int32_t>(i % 52) - 26;
  return s;
}

// One hundred units more than a block holds, so the list must go on into a second block.
constexpr int64_t kPastOneBlock = CElementIndex::kBlockSlots + 100;
constexpr int kPattern = 7;  // SPS, PPS, AUD, SEI, two slices, filler

// The unit i of a stream of kPastOneBlock, at byte i * 100, made alone.
std::unique_ptr<CSyntaxElement> Alone(int64_t i, const std::shared_ptr<const H264SliceContext>& context) {
  // Alone and Packed build the same unit i in two ways and have to stay in step: a kind, position
  // or value changed in one must be changed in the other. Remainders 4 and 5 fall to the default
  // and are slices; i / kPattern + 1 gives both the same picture number, 1 for units 4 and 5 and 2
  // for units 11 and 12.
  const int64_t at = i * 100;
  switch (i % kPattern) {
    case 0: return std::make_unique<CH264HdrSeqParSetElement>(at, context->seqParSet);
    case 1: return std::make_unique<CH264HdrPictParSetElement>(at, context->pictParSet);
    case 2: return std::make_unique<CH264HdrAccessUDElement>(at, CH264AccessUDFields(static_cast<uint8_t>(i % 8)));
    case 3: return std::make_unique<CH264HdrSEIElement>(at, Sei(i));
    case 6: return std::make_unique<CH264HdrFillerElement>(at);
    default:
      return std::make_unique<CH264HdrSliceElement>(at, SliceNumber(i), context.get(), i / kPattern + 1);
  }
}

record::Packed Packed(int64_t i, CElementStore& store, const std::shared_ptr<const H264SliceContext>& context) {
  const int64_t at = i * 100;
  switch (i % kPattern) {
    // Keep is called anew for each unit with the same sets, as for a stream that repeats them.
    case 0: return record::SeqParSet(at, store.Keep(context->seqParSet));
    case 1: return record::PictParSet(at, store.Keep(context->pictParSet));
    case 2: return record::AccessUD(at, static_cast<uint8_t>(i % 8));
    case 3: return record::Sei(at, CH264SeiFields(Sei(i)));
    case 6: return record::Filler(at);
    default:
      return record::Slice(at, CH264SliceFields(SliceNumber(i)), store.Keep(context), i / kPattern + 1);
  }
}

// A parse of kPastOneBlock units, listed in steps, whose sets the store
// alone keeps once it is over.
void StageUnits(CElementStore& store, std::shared_ptr<const H264SliceContext> context) {
  // The context is taken by value so that a caller can move its last reference in; it is released
  // when this function returns. A failed ASSERT_TRUE leaves this function but not the calling
  // test.
  for (int64_t i = 0; i < kPastOneBlock; ++i) {
    ASSERT_TRUE(store.StageUnit(i * 100, Packed(i, store, context)));
    // Publishing after each thousand units lets the list grow while records are still being added;
    // the call after the loop lists the remainder.
    if (i % 1000 == 999) store.Publish();
  }
  store.Publish();
}

std::vector<int64_t> Probed() {
  std::vector<int64_t> at;
  // Takes units 0 to 40 one by one, then steps of 997, then one by one again once past kBlockSlots
  // - 40. As 997 is not a multiple of kPattern, the long steps keep changing the kind of unit.
  for (int64_t i = 0; i < kPastOneBlock; i += i < 40 || i > CElementIndex::kBlockSlots - 40 ? 1 : 997) at.push_back(i);
  return at;
}

TEST(UnitRecords, DescribeAsTheUnitMadeAloneAcrossListBlocks) {
  const auto context = EveryLineContext(0);
  CElementStore store;
  StageUnits(store, context);
  ASSERT_EQ(store.Count(), kPastOneBlock);
  for (int64_t i : Probed()) {
    const std::unique_ptr<CSyntaxElement> alone = Alone(i, context);
    // Kind, line count and open text are asked for before GetElement, so they are answered from
    // the record; the same texts are then asked of the element.
    ASSERT_EQ(store.GetKind(i), alone->Kind()) << i;
    ASSERT_EQ(store.GetLineCount(i), alone->GetLineCount()) << i;
    CTextBlock opened;
    store.DescribeOpen(i, &opened);
    ASSERT_EQ(TextBlockToString(opened), Text(*alone, true)) << i;
    CSyntaxElement* element = store.GetElement(i);
    ASSERT_NE(element, nullptr) << i;
    ASSERT_EQ(Text(*element, false), Text(*alone, false)) << i;
    ASSERT_EQ(Text(*element, true), Text(*alone, true)) << i;
    ASSERT_EQ(element->Position(), i * 100) << i;
    // A second call must return the same element, or flags and pointers held by a caller would
    // belong to a discarded one.
    ASSERT_EQ(store.GetElement(i), element) << i;
  }
}

TEST(UnitRecords, KeepFlagsSetBeforeAndAfterTheirElementIsMadeAndByPasses) {
  CElementStore store;
  StageUnits(store, EveryLineContext(0));
  // Set while the units are still records; no element has been made yet.
  for (int64_t i : Probed()) {
    store.OpenElement(i);
    store.SetVisible(i, i % 2 == 0);
  }
  for (int64_t i : Probed()) {
    // For every third unit the element is made before the flags are read, for the others
    // afterwards, so both the record and the change to an element must keep them.
    if (i % 3 == 0) {
      ASSERT_NE(store.GetElement(i), nullptr);
    }
    ASSERT_TRUE(store.IsOpen(i)) << i;
    ASSERT_EQ(store.IsVisible(i), i % 2 == 0) << i;
    ASSERT_TRUE(store.GetMark(i)) << i;
    ASSERT_TRUE(store.GetElement(i)->IsOpen()) << i;
    store.CloseElement(i);
    ASSERT_FALSE(store.IsOpen(i)) << i;
  }
  // Unit 41 is not among the probed ones, since the step after 40 goes to 1037. It shows the state
  // of a unit nobody touched: visible and without a mark.
  EXPECT_TRUE(store.IsVisible(41));
  EXPECT_FALSE(store.GetMark(41));
  // A pass changes the elements themselves, and the store must then report what the pass set, over
  // the flags set earlier.
  store.ForEach([](int64_t index, CSyntaxElement& e) { e.SetVisible(index % 4 != 0); });
  for (int64_t i : Probed()) ASSERT_EQ(store.IsVisible(i), i % 4 != 0) << i;
  EXPECT_EQ(store.NextVisible(CElementIndex::kBlockSlots), CElementIndex::kBlockSlots + 1);
  // Slot kBlockSlots opens the second block, so the step back to the slot before it crosses into
  // the first.
  EXPECT_EQ(store.PrevVisible(CElementIndex::kBlockSlots), CElementIndex::kBlockSlots - 1);
}

TEST(UnitRecords, TheSetsTheyNameOutliveTheirReaderUntilClear) {
  CElementStore store;
  // Watches the context without owning it, so expired() tells when the last owner has let go.
  std::weak_ptr<const H264SliceContext> watched;
  {
    auto context = EveryLineContext(0);
    watched = context;
    StageUnits(store, std::move(context));
  }
  // Only the store holds the sets now; elements made before and after.
  const CSyntaxElement* slice = store.GetElement(4);
  ASSERT_NE(slice, nullptr);
  EXPECT_FALSE(watched.expired());
  const std::string text = Text(*slice, true);
  EXPECT_NE(text.find("pic_order_cnt_lsb"), std::string::npos) << "described with its sets";
  EXPECT_EQ(Text(*store.GetElement(kPastOneBlock - 2), true).find("0x"), 0u);
  // Clear drops the sets as well as the units. The text was copied before this, and the slice
  // pointer must not be used after it.
  store.Clear();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(store.Count(), 0);
}

TEST(UnitRecords, ALateUnitGoesBetweenThemInPositionOrder) {
  const auto context = EveryLineContext(0);
  CElementStore store;
  for (int64_t i = 0; i < 10; ++i) ASSERT_TRUE(store.StageUnit(i * 100, Packed(i, store, context)));
  // A unit reported after later ones, first among the staged, then among
  // the listed.
  ASSERT_TRUE(store.StageUnit(550, record::Filler(550)));
  store.Publish();
  ASSERT_TRUE(store.StageUnit(150, record::AccessUD(150, 2)));
  store.Publish();
  ASSERT_EQ(store.Count(), 12);
  std::vector<int64_t> positions;
  store.ForEach([&](int64_t, const CSyntaxElement& e) { positions.push_back(e.Position()); });
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(store.GetKind(2), kKindH264AccessUD);
  // The unit at 200 is a delimiter too, so the kind alone would not tell the late one from it; the
  // position does. Counting 0, 100, 150, 200, 300, 400, 500, 550 puts the other late unit at index
  // 7.
  EXPECT_EQ(store.GetElement(2)->Position(), 150);
  EXPECT_EQ(store.GetElement(7)->Position(), 550);
}

class UnitPosition : public testing::TestWithParam<int64_t> {};

// The position is read back from the element made from the record, then compared as part of the
// whole text.
TEST_P(UnitPosition, ReadsBack) {
  CElementStore store;
  ASSERT_TRUE(store.StageUnit(GetParam(), record::AccessUD(GetParam(), 7)));
  store.Publish();
  EXPECT_EQ(store.GetElement(0)->Position(), GetParam());
  EXPECT_EQ(Text(*store.GetElement(0), true), Text(CH264HdrAccessUDElement(GetParam(), CH264AccessUDFields(7)), true));
}

// Runs from 0 past 32 bits to 1 << 45, and takes in kNoPosition, which must come back as itself.
// The shifts start from int64_t because an int would overflow. Tests are named by index, not by
// position.
INSTANTIATE_TEST_SUITE_P(Positions, UnitPosition,
                         testing::Values(int64_t{0}, int64_t{127}, (int64_t{1} << 32) + 188, int64_t{20} << 30,
                                         int64_t{1} << 45, CSyntaxElement::kNoPosition),
                         [](const auto& info) { return "At" + std::to_string(info.index); });

}  // namespace

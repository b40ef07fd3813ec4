// The timing procedures on hand-made header lists.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bufferanalysis/model/buffer_analysis.h"
#include "bufferanalysis/model/header_items.h"
#include "bufferanalysis/model/picture_timing.h"
#include "bufferanalysis/model/tests/feed_run.h"
#include "tests/support/test_data.h"

namespace {

using vessrin::BufferParams;
using vessrin::Items;
using vessrin::PictureTimingTable;

// Collects what the procedures report to the user.
struct Messages {
  // One entry per call, in order, as "caption: text".
  std::vector<std::string> texts;
  // The callback holds a pointer to this object, so the object must outlive the procedure that is
  // given it.
  vessrin::Notifier notifier() {
    return [this](const char* text, const char* caption) { texts.push_back(std::string(caption) + ": " + text); };
  }
};

// An MPEG-2 header list: a position counter that advances by each
// header's byte count.
class Mpeg2List {
 public:
  // The defaults mean 25 frames per second, 5000 * 400 = 2,000,000 bit/s and a buffer of 62 * 2048
  // = 126,976 bytes.
  Mpeg2List& Sequence(uint8_t frameRateCode = 3, uint32_t bitRateValue = 5000, uint16_t vbv = 62) {
    SPL_VES::VESSeqHdr h;
    h.frame_rate_code = frameRateCode;
    h.bit_rate_value = bitRateValue;
    h.vbv_buffer_size = vbv;
    return Add(std::make_shared<vessrin::Mpeg2SequenceHeaderItem>(pos_, h), 100);
  }
  Mpeg2List& Extension(int32_t lowDelay = 0) {
    SPL_VES::VESSeqExt h;
    h.low_delay = lowDelay;
    return Add(std::make_shared<vessrin::Mpeg2SequenceExtensionItem>(pos_, h), 10);
  }
  Mpeg2List& Gop() { return Add(std::make_shared<vessrin::Mpeg2GopItem>(pos_, SPL_VES::VESGop()), 8); }
  // `bytes` sets the distance to the next header and stands in for the picture's data, which the
  // list does not hold.
  Mpeg2List& Picture(int32_t type, uint16_t vbvDelay, int32_t bytes = 1000) {
    SPL_VES::VESPictureHdr h;
    h.picture_coding_type = type;
    h.vbv_delay = vbvDelay;
    return Add(std::make_shared<vessrin::Mpeg2PictureHeaderItem>(pos_, h), bytes);
  }
  // Adds no bytes, so the distance from the picture header to the next header stays what Picture()
  // was given. Call it right after the picture it belongs to.
  Mpeg2List& CodingExtension(int32_t repeatFirstField, int32_t progressive = 1) {
    SPL_VES::VESPictureCodingExt h;
    h.repeat_first_field = repeatFirstField;
    h.progressive_frame = progressive;
    return Add(std::make_shared<vessrin::Mpeg2PictureCodingExtensionItem>(pos_, h), 0);
  }
  const Items& items() const { return items_; }

 private:
  // The item was built with the old `pos_` before this call, so the counter may move on here.
  // Returning the list itself allows the chained calls.
  Mpeg2List& Add(std::shared_ptr<vessrin::HeaderItem> item, int64_t bytes) {
    items_.push_back(std::move(item));
    pos_ += bytes;
    return *this;
  }
  Items items_;
  int64_t pos_ = 0;
};

TEST(VessrinMpeg2Timing, VbvDelay9000At25FpsGivesArrivalsATenthEarlier) {
  Mpeg2List list;
  list.Sequence().Extension().Gop();
  for (int k = 0; k < 6; ++k) list.Picture(k == 0 ? 1 : 2, 9000).CodingExtension(0);
  // Closes the sixth picture. A picture that no further header follows gets no row, as in the next
  // test, where four pictures give three rows.
  list.Sequence();
  PictureTimingTable table;
  BufferParams params;
  ASSERT_EQ(vessrin::TimeMpeg2(list.items(), &table, &params, nullptr), S_OK);
  ASSERT_EQ(table.Count(), 6);
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(table.Removal(k), 0.04 * k, 1e-12);
    // vbv_delay counts ticks of 90 kHz: 9000 / 90000 = 0.1 s. Picture 0 thus arrives at -0.1 s and
    // picture 1 at 0.04 - 0.1 = -0.06 s. Negative times are expected, as time zero is the first
    // removal.
    EXPECT_NEAR(table.Arrival(k), 0.04 * k - 0.1, 1e-12);
  }
  EXPECT_EQ(params.frameRate, 25);
  EXPECT_EQ(params.bitRate, 5000 * 400);
  EXPECT_EQ(params.bufferBytes, 62 * 2048);
  EXPECT_TRUE(vessrin::IsMpeg2ConstantRate(list.items()));
}

TEST(VessrinMpeg2Timing, RepeatFirstFieldOnAProgressiveBPictureDelaysTheNextRemoval) {
  Mpeg2List list;
  list.Sequence().Extension().Gop();
  list.Picture(1, 9000).CodingExtension(0);
  // Row 1 is the picture with the repeated field. A progressive frame then lasts three fields
  // instead of two, 1.5 * 0.04 = 0.06 s, which shows in the gap between rows 1 and 2.
  list.Picture(3, 9000).CodingExtension(1);
  list.Picture(3, 9000).CodingExtension(0);
  list.Picture(2, 9000).CodingExtension(0);
  PictureTimingTable table;
  BufferParams params;
  ASSERT_EQ(vessrin::TimeMpeg2(list.items(), &table, &params, nullptr), S_OK);
  ASSERT_EQ(table.Count(), 3);
  EXPECT_NEAR(table.Removal(1), 0.04, 1e-12);
  EXPECT_NEAR(table.Removal(2) - table.Removal(1), 0.06, 1e-12);
}

TEST(VessrinMpeg2Timing, WithoutVbvDelayPicturesArriveBackToBackAtTheBitRate) {
  Mpeg2List list;
  list.Sequence().Extension().Gop();
  // A vbv_delay of 0xFFFF says that no delay is given, so arrivals have to come from sizes and bit
  // rate. A picture of 2000 bytes takes 2000 * 8 / 2,000,000 = 0.008 s.
  for (int k = 0; k < 4; ++k) list.Picture(1, 0xFFFF, 2000).CodingExtension(0);
  list.Sequence();
  PictureTimingTable table;
  BufferParams params;
  ASSERT_EQ(vessrin::TimeMpeg2(list.items(), &table, &params, nullptr), S_OK);
  EXPECT_FALSE(vessrin::IsMpeg2ConstantRate(list.items()));
  ASSERT_EQ(table.Count(), 4);
  for (int32_t k = 1; k < 4; ++k)
    EXPECT_NEAR(table.Arrival(k) - table.Arrival(k - 1), table.Size(k - 1) * 8.0 / params.bitRate, 1e-12);
}

// Damaged header orders and values end with rows or a clear error, never
// an endless walk.
struct Mpeg2BadCase {
  const char* name;
  // The chained calls return a reference to a temporary list, so each case keeps its own copy. The
  // items themselves are shared.
  Mpeg2List list;
  HRESULT hr;
  // The number of messages expected. A failure can be silent, so this is checked apart from `hr`.
  size_t messages;
};
class VessrinMpeg2BadHeaders : public testing::TestWithParam<Mpeg2BadCase> {};
TEST_P(VessrinMpeg2BadHeaders, EndWithRowsOrAnError) {
  PictureTimingTable table;
  BufferParams params;
  Messages messages;
  EXPECT_EQ(vessrin::TimeMpeg2(GetParam().list.items(), &table, &params, messages.notifier()), GetParam().hr);
  EXPECT_EQ(messages.texts.size(), GetParam().messages);
  // Also runs after an error, so rows written before the failure must be finite too.
  for (int32_t k = 0; k < table.Count(); ++k) EXPECT_TRUE(std::isfinite(table.Arrival(k)) && std::isfinite(table.Removal(k)));
}
// A list without a sequence header fails silently, while unusable values in a header that is there
// are reported once. In the zero bit rate case neither a delay nor a rate is left to compute
// arrivals from. A lone sequence header is no error.
INSTANTIATE_TEST_SUITE_P(
    Lists, VessrinMpeg2BadHeaders,
    testing::Values(
        Mpeg2BadCase{"GopFollowedByAnExtension",
                     Mpeg2List().Sequence().Gop().Extension().Gop().Extension().Picture(1, 9000).Sequence(), S_OK, 0},
        Mpeg2BadCase{"NoSequenceHeader", Mpeg2List().Gop().Picture(1, 9000).Picture(1, 9000), E_FAIL, 0},
        Mpeg2BadCase{"ReservedFrameRate", Mpeg2List().Sequence(0).Gop().Picture(1, 9000).Picture(1, 9000), E_FAIL, 1},
        Mpeg2BadCase{"ZeroBitRateWithoutVbvDelay",
                     Mpeg2List().Sequence(3, 0).Gop().Picture(1, 0xFFFF).Picture(1, 0xFFFF), E_FAIL, 1},
        Mpeg2BadCase{"OnlyASequenceHeader", Mpeg2List().Sequence(), S_OK, 0}),
    [](const testing::TestParamInfo<Mpeg2BadCase>& info) { return std::string(info.param.name); });

// A copy of an MPEG-2 item of the lists above, for a store.
template <class Item>
bool CopyAs(const vessrin::HeaderItem* item, std::unique_ptr<vessrin::HeaderItem>* copy) {
  // ItemAs gives null for an item of another type. `*copy` is then left alone, and the false
  // result lets the caller try the next type.
  const auto* typed = vessrin::ItemAs<Item>(item);
  if (typed) *copy = std::make_unique<Item>(*typed);
  return typed != nullptr;
}

// The list shares its items while the store takes sole ownership, so each item has to be copied as
// its own concrete type.
void FillStore(const Items& items, vessrin::HeaderItemStore* store) {
  for (const auto& item : items) {
    std::unique_ptr<vessrin::HeaderItem> copy;
    // The chain stops at the first type that matches. It covers the five types Mpeg2List can add.
    // A new type there needs an entry here, or a null pointer would reach Insert.
    CopyAs<vessrin::Mpeg2SequenceHeaderItem>(item.get(), &copy) ||
        CopyAs<vessrin::Mpeg2SequenceExtensionItem>(item.get(), &copy) ||
        CopyAs<vessrin::Mpeg2GopItem>(item.get(), &copy) || CopyAs<vessrin::Mpeg2PictureHeaderItem>(item.get(), &copy) ||
        CopyAs<vessrin::Mpeg2PictureCodingExtensionItem>(item.get(), &copy);
    store->Insert(std::move(copy));
  }
  // No detection has run on this store, so its kind has to be set by hand before the analysis.
  store->SetKind(vessrin::kStreamMpeg2);
}

// A picture whose vbv_delay puts its arrival before the previous one's:
// the constant-rate model stops, keeps what it drew and the user is told.
TEST(VessrinAnalysis, ArrivalGoingBackwardsStopsTheMpeg2ModelWithTheMessage) {
  Mpeg2List list;
  list.Sequence().Extension().Gop();
  // Picture 2 arrives at 0.08 - 0.1 = -0.02 s, but picture 3 at 0.12 - 40000 / 90000, about -0.324
  // s, which is earlier. No delay is 0xFFFF, so the stream still counts as constant rate.
  for (uint16_t delay : {9000, 9000, 9000, 40000, 9000, 9000}) list.Picture(2, delay).CodingExtension(0);
  list.Sequence();
  vessrin::HeaderItemStore store;
  FillStore(list.items(), &store);
  vessrin::BufferAnalysis result;
  Messages messages;
  // The early stop is not a failure of the call: the result is S_OK, and the message alone tells
  // that the analysis is incomplete.
  ASSERT_EQ(vessrin::AnalyzeStore(store, true, &result, messages.notifier()), S_OK);
  EXPECT_EQ(result.resultKind, vessrin::kResultConstantRate);
  EXPECT_GT(result.points.Count(), 0);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Error: Stream have some errors. Analyse is not complete.");
}

// VC-1 from the sequence layer's leaky bucket and the entry point's
// initial fullness.
SPL_VC1::VC1HdrSequenceLayer Vc1Sequence(uint16_t rate, uint8_t rateExp, uint16_t buffer, uint8_t bufferExp) {
  // Fills the first leaky bucket. The rate is (rate + 1) << (6 + rateExp) bit/s and the buffer is
  // (buffer + 1) << (4 + bufferExp) bits.
  SPL_VC1::VC1HdrSequenceLayer seq;
  seq.hrd_param_flag = 1;
  seq.hrd_num_leaky_buckets = 1;
  seq.hrd_rate[0] = rate;
  seq.bit_rate_exponent = rateExp;
  seq.hrd_buffer[0] = buffer;
  seq.buffer_size_exponent = bufferExp;
  seq.display_ext = 1;
  seq.framerate_flag = 1;
  seq.frameratenr = 2;  // 25000
  seq.frameratedr = 1;  // × 0.001
  return seq;
}

// Places the sequence layer at 0, the entry point at 20 and the pictures at 5030, 10030 and so on,
// each 5000 bytes after the one before.
Items Vc1Items(const SPL_VC1::VC1HdrSequenceLayer& seq, uint8_t fullness, int pictures) {
  Items items;
  int64_t pos = 0;
  items.push_back(std::make_shared<vessrin::Vc1SequenceLayerItem>(pos, seq));
  SPL_VC1::VC1HdrEntryPoint entry;
  entry.hrd_fullness[0] = fullness;
  items.push_back(std::make_shared<vessrin::Vc1EntryPointItem>(pos += 20, entry));
  pos += 10;
  for (int k = 0; k < pictures; ++k)
    items.push_back(std::make_shared<vessrin::Vc1PictureLayerItem>(pos += 5000, SPL_VC1::VC1HdrPictureLayer()));
  return items;
}

TEST(VessrinVc1Timing, FullnessOf127InAMegabyteAt8MbitGivesTheFirstRemovalAtHalfASecond) {
  // 8,000,000 bit/s = (124999 + 1) << 6; 1,000,000 bytes = (499999 + 1) << 4 bits
  // is out of 16 bits, so (62499 + 1) << 7 bits.
  const auto seq = Vc1Sequence(124999 & 0xFFFF, 0, 62499, 3);
  // 124999 does not fit 16 bits either: 8,000,000 = (15624 + 1) << 9.
  auto fixed = seq;
  // Replaces just the rate. The buffer fields and the frame rate are those set through `seq`.
  fixed.hrd_rate[0] = 15624;
  fixed.bit_rate_exponent = 3;
  PictureTimingTable table;
  BufferParams params;
  ASSERT_EQ(vessrin::TimeVc1(Vc1Items(fixed, 127, 5), &table, &params, nullptr), S_OK);
  EXPECT_EQ(params.bitRate, 8000000);
  EXPECT_EQ(params.bufferBytes, 1000000);
  EXPECT_EQ(params.frameRate, 25);
  // Five pictures give four rows, because no item follows the fifth to close it.
  ASSERT_EQ(table.Count(), 4);
  // (127 + 1) / 256 of 1,000,000 bytes is 500,000 bytes, or 4,000,000 bits, which take 0.5 s at
  // 8,000,000 bit/s.
  EXPECT_DOUBLE_EQ(table.Removal(0), 0.5);
  EXPECT_NEAR(table.Removal(1), 0.54, 1e-12);
}

struct Vc1BadCase {
  const char* name;
  // Changes a header that is otherwise good. A plain function pointer is enough, since the lambdas
  // below capture nothing.
  void (*spoil)(SPL_VC1::VC1HdrSequenceLayer*);
};
class VessrinVc1BadHeaders : public testing::TestWithParam<Vc1BadCase> {};
TEST_P(VessrinVc1BadHeaders, FailOnceWithTheMessage) {
  // These are the values that give 8,000,000 bit/s and 1,000,000 bytes in the test above, so a
  // failure here is due to the spoiled field.
  auto seq = Vc1Sequence(15624, 3, 62499, 3);
  GetParam().spoil(&seq);
  PictureTimingTable table;
  BufferParams params;
  Messages messages;
  EXPECT_EQ(vessrin::TimeVc1(Vc1Items(seq, 127, 5), &table, &params, messages.notifier()), E_FAIL);
  EXPECT_EQ(table.Count(), 0);
  // With five pictures in the list, exactly one message shows that the procedure gives up at once
  // and does not report for each picture.
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Error: HRD parameters not present in this stream");
}
INSTANTIATE_TEST_SUITE_P(
    Headers, VessrinVc1BadHeaders,
    testing::Values(Vc1BadCase{"NoHrd", [](SPL_VC1::VC1HdrSequenceLayer* s) { s->hrd_param_flag = 0; }},
                    Vc1BadCase{"NoLeakyBucket", [](SPL_VC1::VC1HdrSequenceLayer* s) { s->hrd_num_leaky_buckets = 0; }},
                    Vc1BadCase{"NoFrameRate", [](SPL_VC1::VC1HdrSequenceLayer* s) { s->framerate_flag = 0; }},
                    Vc1BadCase{"ReservedFrameRate", [](SPL_VC1::VC1HdrSequenceLayer* s) { s->frameratenr = 0; }},
                    // (65535 + 1) << (6 + 15) bits/s is beyond 32 bits.
                    Vc1BadCase{"HugeRateExponent",
                               [](SPL_VC1::VC1HdrSequenceLayer* s) {
                                 s->hrd_rate[0] = 0xFFFF;
                                 s->bit_rate_exponent = 15;
                               }},
                    Vc1BadCase{"HugeBufferExponent",
                               [](SPL_VC1::VC1HdrSequenceLayer* s) {
                                 // (65535 + 1) << (4 + 15) is 2^35 bits, or 2^32 bytes, one more
                                 // than 32 bits can hold.
                                 s->hrd_buffer[0] = 0xFFFF;
                                 s->buffer_size_exponent = 15;
                               }}),
    [](const testing::TestParamInfo<Vc1BadCase>& info) { return std::string(info.param.name); });

// H.264 with the SPS of a real stream, spoiled one field at a time.
struct H264BadCase {
  const char* name;
  // Works on a copy of the real SPS, so the fields a case does not touch keep valid values.
  void (*spoil)(SPL_H264::H264HdrSeqParSet*);
};
class VessrinH264BadHeaders : public testing::TestWithParam<H264BadCase> {};
TEST_P(VessrinH264BadHeaders, FailAtTheFirstAccessUnitWithTheMessage) {
  vessrin_test::FeedRun run;
  vessrin_test::FeedAll(test_support::ReadTestData("es_h264_cbr_hrd.264"), &run);
  // A copy of the list, so replacing entries below leaves the store as it was.
  Items items = run.store.ByIndex();
  for (auto& item : items)
    if (const auto* sps = vessrin::ItemAs<vessrin::H264SpsItem>(item.get())) {
      // ItemAs gives read-only access, so the item is copied, spoiled and put back in the same
      // place. This is done for each SPS, as an intact repeat could otherwise supply good values.
      auto spoiled = std::make_shared<vessrin::H264SpsItem>(*sps);
      GetParam().spoil(&spoiled->header);
      item = spoiled;
    }
  PictureTimingTable table;
  BufferParams params;
  Messages messages;
  EXPECT_EQ(vessrin::TimeH264(items, &table, &params, messages.notifier()), E_FAIL);
  EXPECT_EQ(table.Count(), 0);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Error: HRD parameters not present in this stream");
}
INSTANTIATE_TEST_SUITE_P(
    Headers, VessrinH264BadHeaders,
    testing::Values(H264BadCase{"NoVui", [](SPL_H264::H264HdrSeqParSet* s) { s->vui_parameters_present_flag = 0; }},
                    H264BadCase{"NoTiming", [](SPL_H264::H264HdrSeqParSet* s) { s->vui.timing_info_present_flag = 0; }},
                    H264BadCase{"NoNalHrd",
                                [](SPL_H264::H264HdrSeqParSet* s) { s->vui.nal_hrd_parameters_present_flag = 0; }},
                    H264BadCase{"ZeroTimeScale", [](SPL_H264::H264HdrSeqParSet* s) { s->vui.time_scale = 0; }},
                    H264BadCase{"ZeroTick", [](SPL_H264::H264HdrSeqParSet* s) { s->vui.num_units_in_tick = 0; }},
                    H264BadCase{"HugeBitRate",
                                [](SPL_H264::H264HdrSeqParSet* s) {
                                  // Adding 1 gives 0xFFFFFFFF, which still fits 32 bits. It is the
                                  // shift by 6 + 15 that takes the rate to nearly 2^53 bit/s.
                                  s->vui.nal_hrd.bit_rate_value_minus1[0] = 0xFFFFFFFE;
                                  s->vui.nal_hrd.bit_rate_scale = 15;
                                }},
                    H264BadCase{"HugeCpbSize",
                                [](SPL_H264::H264HdrSeqParSet* s) {
                                  // Here the shift is 4 + 15, which gives nearly 2^51 bits, about
                                  // 2^48 bytes.
                                  s->vui.nal_hrd.cpb_size_value_minus1[0] = 0xFFFFFFFE;
                                  s->vui.nal_hrd.cpb_size_scale = 15;
                                }}),
    [](const testing::TestParamInfo<H264BadCase>& info) { return std::string(info.param.name); });

TEST(VessrinH264Timing, AccessUnitsAfterTheFirstStartRightAfterADelimiter) {
  vessrin_test::FeedRun run;
  vessrin_test::FeedAll(test_support::ReadTestData("es_h264_vbr_hrd.264"), &run);
  const Items& items = run.store.ByIndex();
  // The walk starts at the first SPS, and items ahead of it belong to no counted unit.
  int32_t i = 0;
  while (i < static_cast<int32_t>(items.size()) && items[size_t(i)]->code != vessrin::kItemH264Sps) ++i;
  int32_t units = 0;
  const int32_t last = static_cast<int32_t>(items.size()) - 1;
  ASSERT_EQ(items[size_t(last)]->code, vessrin::kItemStreamEnd);
  // `e` is one past the unit's last item and becomes the start of the next unit. The walk ends
  // once the returned end is no longer beyond `i`, so each round moves forward and the loop cannot
  // hang.
  for (int32_t e = vessrin::H264AccessUnitEnd(items, i); e > i; i = e, e = vessrin::H264AccessUnitEnd(items, i)) {
    // The last unit has no delimiter after it: the stream's end closes it.
    if (e != last) {
      // A unit includes the delimiter that follows it, so the delimiter is the item just before
      // the end.
      EXPECT_EQ(items[size_t(e - 1)]->code, vessrin::kItemH264Aud) << "unit ending at item " << e;
    }
    ++units;
  }
  // The walk has to stop exactly on the stream end item: stopping earlier would mean that units
  // were left out.
  EXPECT_EQ(i, last);
  EXPECT_EQ(units, 100);
}

}  // namespace

// Pictures through the whole engine the way the decoder filter calls it:
// the stamped pictures arrive converted in the caller's buffer, in display
// order, and a buffer too small for them is never written.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

struct FilterRun {
  std::vector<uint32_t> stamps;  // read from the output buffer
  int64_t notOutput = 0;
};

// One sample per picture, as the filter pushes them, with output of
// `fourcc` into `buffer` (declared `declared` bytes large).
FilterRun RunLikeTheFilter(const std::string& fixture, std::vector<uint8_t>& buffer, uint64_t declared,
                           uint32_t fourcc = MakeFourCC('I', '4', '2', '0')) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(fixture);
  StreamPtr s(CreateDecoderStream());
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_RESET, nullptr, 0), 0);
  StampingDecoder decoder;
  s->engine->SetPictureDecoder(&decoder);
  DecoderOutputDesc desc{};
  desc.width = 352;
  desc.height = 288;
  desc.fourcc = fourcc;
  desc.buffer = buffer.data();
  desc.bufferSize = declared;
  FilterRun run;
  auto collect = [&] {
    if (s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & 1)
      run.stamps.push_back(uint32_t{buffer[0]} | uint32_t{buffer[1]} << 8 | uint32_t{buffer[2]} << 16 |
                           uint32_t{buffer[3]} << 24);
  };
  std::vector<size_t> cuts{0};
  for (const Unit& u : SplitUnits(stream))
    if (stream[u.begin + 3] == 0xB6) cuts.push_back(u.begin);
  cuts.push_back(stream.size());
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    s->Control(s.get(), 0, DECODER_CMD_OPEN, &desc, sizeof desc);
    const auto size = static_cast<int32_t>(cuts[i + 1] - cuts[i]);
    for (int tries = 0; tries < 20; ++tries) {
      const int32_t r = s->Push(s.get(), stream.data() + cuts[i], size);
      collect();
      if (r != 0) break;
    }
  }
  for (size_t i = 0; i < cuts.size() && s->Push(s.get(), nullptr, 0) != 0; ++i) collect();
  run.notOutput = s->engine->Core()->picturesNotOutput;
  return run;
}

TEST(EngineOutput, ConvertedPicturesReachTheCallersBufferInDisplayOrder) {
  std::vector<uint8_t> buffer(352 * 288 * 3 / 2);
  const FilterRun run = RunLikeTheFilter("m4d_bframes_packets.m4v", buffer, buffer.size());
  // Decoding order I P B B P B B …: display order I B B P B B P …
  ASSERT_EQ(run.stamps.size(), 50u);
  EXPECT_EQ(std::vector<uint32_t>(run.stamps.begin(), run.stamps.begin() + 8),
            (std::vector<uint32_t>{0, 2, 3, 1, 5, 6, 4, 8}));
  EXPECT_EQ(run.notOutput, 0);
  // The rest of the picture is the decoder's mid-grey.
  EXPECT_EQ(buffer[352 * 10 + 10], 0x80);
  EXPECT_EQ(buffer[352 * 288 + 5], 0x80);
}

struct RefusedCase {
  const char* name;
  uint32_t fourcc;
  size_t size;
  uint64_t declared;
};
class RefusedOutput : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOutput, LeavesTheBufferUntouchedAndCountsEachPicture) {
  std::vector<uint8_t> buffer(GetParam().size, 0x5A);
  const FilterRun run = RunLikeTheFilter("m4d_intra_q31.m4v", buffer, GetParam().declared, GetParam().fourcc);
  EXPECT_TRUE(run.stamps.empty());
  EXPECT_EQ(run.notOutput, 25);
  EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0x5A));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOutput,
    testing::Values(RefusedCase{"BufferOneByteShort", MakeFourCC('I', '4', '2', '0'), 352 * 288 * 3 / 2,
                                352 * 288 * 3 / 2 - 1},
                    // The converter has no drivers for YUYV: the format is refused.
                    RefusedCase{"Yuyv", MakeFourCC('Y', 'U', 'Y', 'V'), 352 * 288 * 2, 352 * 288 * 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test

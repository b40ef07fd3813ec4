// A program stream with twenty PES streams keeps its memory small: the
// reassembly and detection buffers are allocated when a stream first needs
// them, never zero-filled, and the reassembly buffers are reused from their
// start instead of being walked through.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "spl/tests/mux_builder.h"
#include "spl/tests/ps_run.h"
#include "spl/tests/ves_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// Resident memory of this process in bytes.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

// Sixteen video streams (0xE0-0xEF) carrying `repeats` copies of the MPEG-2
// fixture and four LPCM sub-streams (0xA0-0xA3), in 2 KB packets behind
// pack headers.
std::vector<uint8_t> TwentyStreams(int repeats) {
  const auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  std::vector<uint8_t> video;
  for (int i = 0; i < repeats; ++i) video.insert(video.end(), es.begin(), es.end());
  std::vector<uint8_t> file;
  int64_t scr = 0;
  for (size_t at = 0; at < video.size(); at += 2000) {
    const std::vector<uint8_t> chunk(video.begin() + static_cast<std::ptrdiff_t>(at),
                                     video.begin() + static_cast<std::ptrdiff_t>(std::min(video.size(), at + 2000)));
    for (uint8_t id = 0xE0; id <= 0xEF; ++id) {
      const auto pack = PackHeader(scr += 300);
      const auto pes = PesPacket(id, chunk);
      file.insert(file.end(), pack.begin(), pack.end());
      file.insert(file.end(), pes.begin(), pes.end());
    }
    for (uint8_t sub = 0xA0; sub <= 0xA3; ++sub) {
      const auto pes = PesPacket(0xBD, Join({LpcmHeader(sub, 2), std::vector<uint8_t>(1000, 0x10)}));
      file.insert(file.end(), pes.begin(), pes.end());
    }
  }
  return file;
}

TEST(ProgramStreamMemory, StaysSmallWithTwentyPesStreams) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator and shadow memory change what is resident";
#endif
  const auto file = TwentyStreams(10);
  auto processor = std::make_unique<PSProcessor>();
  MuxRecorder recorder;
  const int64_t before = ResidentBytes();
  RunSessionLike(*processor, file, recorder, {}, 3'000'000);
  const int64_t grown = ResidentBytes() - before;
  ASSERT_EQ(recorder.streams.size(), 20u);
  for (const StreamRecord& stream : recorder.streams) {
    if (stream.id.streamId != 0xBD) {
      EXPECT_EQ(stream.headers.size(), 10u * 50u);
    }
  }
  // Sixteen video streams carried 1.9 MB each through 16 MiB reassembly
  // buffers: walked through, those alone would make 30 MB resident.
  EXPECT_LT(grown, 16 << 20) << "resident memory grew by " << grown << " bytes";
}

// The in-place processor of one of those streams, with its buffer in view.
class WatchedInPlace : public VesInPlace {
 public:
  uint32_t Written() const { return buffer_.GetCapacity() - buffer_.GetFreeSize(); }
};

TEST(InPlaceProcessorMemory, ReusesTheStartOfItsBufferOnceLittleIsLeft) {
  const auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  auto processor = std::make_unique<WatchedInPlace>();
  uint32_t highest = 0;
  int64_t offset = 0;
  for (int copy = 0; copy < 10; ++copy) {
    for (size_t at = 0; at < es.size(); at += 2000) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(2000, es.size() - at));
      processor->Process(offset, es.data() + at, n, false);
      offset += n;
      highest = std::max(highest, processor->Written());
    }
  }
  EXPECT_LE(highest, WatchedInPlace::kCompactAfter + 2000);
}

}  // namespace

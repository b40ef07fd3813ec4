// The walker allocates nothing per macroblock or per slice: once a walker
// has seen a stream's picture size and largest slice, walking the stream
// again allocates nothing at all. Every allocation of this test program is
// counted, so any container growing inside the walk shows.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "outside/h264walk/h264walk.h"
#include "outside/h264walk/tests/h264_walked_stream.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"
#include "tests/support/test_data.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

// Out of line, so that the compiler does not pair a new it sees with free.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using namespace h264walk_test;

struct ParsedSlice {
  const uint8_t* nal;
  size_t size;
  SPL_H264::H264HdrSlice header;
  const SPL_H264::H264HdrSeqParSet* sps;
  const SPL_H264::H264HdrPictParSet* pps;
  bool first;  // of its picture
};

class H264WalkerAllocations : public ::testing::TestWithParam<std::string> {};

TEST_P(H264WalkerAllocations, NoneOnceThePictureSizeIsKnown) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const auto sets = ParameterSetsOf(stream);
  std::vector<ParsedSlice> slices;
  int pictures = 0;
  for (const WalkedPicture& p : WalkStream(stream)) {
    ++pictures;
    for (size_t k = 0; k < p.slices.size(); ++k) {
      ParsedSlice& s = slices.emplace_back();
      s.nal = stream.data() + p.slices[k].nal;
      s.size = p.slices[k].size;
      ASSERT_TRUE(s.header.ParseNal(s.nal, static_cast<uint32_t>(s.size), *sets));
      s.pps = sets->GetPictParSet(s.header.pic_parameter_set_id);
      s.sps = sets->GetSeqParSet(s.pps->seq_parameter_set_id);
      s.first = k == 0;
    }
  }
  ASSERT_GT(pictures, 1);
  std::vector<avc_records::AvcMbInfo> mbs(slices.front().sps->PicWidthInMbs() * slices.front().sps->FrameHeightInMbs());
  h264walk::PictureWalker walker;
  int macroblocks = 0;
  auto walk = [&] {
    macroblocks = 0;
    int number = 0;
    for (const ParsedSlice& s : slices) {
      if (s.first) {
        if (&s != &slices.front()) macroblocks += walker.Stats().macroblocks;
        walker.BeginPicture(*s.sps, s.header, mbs.data(), mbs.size());
        number = 0;
      }
      walker.WalkSlice(s.nal, s.size, *s.sps, *s.pps, s.header, number++);
    }
    macroblocks += walker.Stats().macroblocks;
  };
  // The first walk sizes the states and the unit buffer (which also shows
  // that the count works); the second allocates nothing.
  counting = true;
  walk();
  EXPECT_GT(allocations.exchange(0), 0);
  const int first = macroblocks;
  walk();
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(macroblocks, first);
  EXPECT_GT(macroblocks, pictures);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264WalkerAllocations,
                         ::testing::Values("es_h264_cavlc_baseline.264", "es_h264_cavlc_mbaff.264",
                                           "es_h264_pyramid.264", "es_h264_cabac_mbaff.264",
                                           "es_h264_cabac_pcm.264", "es_h264_444.264", "es_h264_interlaced.264"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

}  // namespace

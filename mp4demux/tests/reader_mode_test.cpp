// The byte stream in reader mode: the box tree read through the upstream
// reader equals the one read from memory, and a file not yet whole is
// refused.

#include <gtest/gtest.h>

#include "mp4demux/boxes/mp4_data_atom.h"
#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/tests/memory_async_reader.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using testing::MemoryAsyncReader;

// The reader holds 100 bytes but reports only 50 as available. A refused attach also leaves the
// stream with nothing remaining, so a loop on GetRemaining would end at once.
TEST(ReaderMode, RefusesAFileThatIsNotWhollyAvailable) {
  MemoryAsyncReader reader(std::vector<uint8_t>(100, 0));
  reader.SetAvailable(50);
  CMP4BaseStream s;
  EXPECT_EQ(s.AttachReader(&reader), E_FAIL);
  EXPECT_EQ(s.GetRemaining(), 0u);
  EXPECT_EQ(s.AttachReader(nullptr), E_FAIL);
}

TEST(ReaderMode, ReadsTheSameTreeAndSamplesAsFromMemory) {
  const std::vector<uint8_t> bytes = test_support::ReadTestData("mp4demux/h264_aac.mp4");
  testing::MP4TestFile fromMemory;
  ASSERT_EQ(testing::ReadMP4(bytes, &fromMemory), S_OK);

  MemoryAsyncReader reader(bytes);
  CMP4BaseStream s;
  ASSERT_EQ(s.AttachReader(&reader), S_OK);
  EXPECT_EQ(s.GetRemaining(), bytes.size());
  std::unique_ptr<CMP4MovieAtom> movie;
  // The header read takes only the box header, and the atom built from it takes the rest. Both
  // branches must consume their box whole, or the next header would start in the middle of a
  // payload.
  while (s.GetRemaining() > 0) {
    CMP4BaseAtom header;
    ASSERT_EQ(header.Read(s), S_OK);
    if (header.GetType() == FourCC("moov")) {
      movie = std::make_unique<CMP4MovieAtom>(header);
      movie->SetWriterContext(testing::DemuxContext());
      ASSERT_EQ(movie->Read(s), S_OK);
    } else {
      CMP4UnknownAtom skipped(header);
      ASSERT_EQ(skipped.Read(s), S_OK);
    }
  }
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(movie->GetTracks().size(), fromMemory.movie->GetTracks().size());
  auto mine = movie->GetTracks().begin();
  for (CMP4TrackAtom* theirs : fromMemory.movie->GetTracks()) {
    ASSERT_EQ((*mine)->GetSampleCount(), theirs->GetSampleCount());
    for (uint32_t n = 0; n < theirs->GetSampleCount(); ++n) {
      MP4SampleInformation a, b;
      // Each call moves its own table on by one sample, so the two tables stay in step and n only
      // counts the calls.
      ASSERT_EQ((*mine)->GetSampleTable()->GetNextSampleInformation(&a), S_OK);
      ASSERT_EQ(theirs->GetSampleTable()->GetNextSampleInformation(&b), S_OK);
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.size, b.size);
      EXPECT_EQ(a.syncOffset, b.syncOffset);
    }
    ++mine;
  }
}

TEST(ReaderMode, PositionedReadsLeaveTheCountersAlone) {
  MemoryAsyncReader reader({1, 2, 3, 4, 5, 6, 7, 8});
  CMP4BaseStream s;
  ASSERT_EQ(s.AttachReader(&reader), S_OK);
  uint8_t two[2] = {};
  // The third argument is a zero-based position: 5 gives the sixth byte, which is 6. The
  // sequential position stays at 0, which is why Read32 below starts at byte 1.
  ASSERT_EQ(s.ReadBytes(two, 2, 5), S_OK);
  EXPECT_EQ(two[0], 6);
  EXPECT_EQ(s.GetBytesRead(), 0u);
  uint32_t v = 0;
  ASSERT_EQ(s.Read32(&v), S_OK);
  EXPECT_EQ(v, 0x01020304u);
  // Four of the eight bytes are left after Read32, so a request for five fails, and the count
  // stays at 4 rather than moving part of the way.
  EXPECT_EQ(s.ReadBytes(nullptr, 5), E_FAIL);
  EXPECT_EQ(s.GetBytesRead(), 4u);
}

}  // namespace
}  // namespace mp4demux

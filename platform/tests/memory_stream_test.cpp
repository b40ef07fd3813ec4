/*
 * Exercises the in-memory IStream: reading, writing, seeking, resizing, copying and cloning. The
 * streams come from one helper and are driven through the interface, and where the stored bytes
 * matter the test casts down to CMemoryStream to look at them. Read, Write and CopyTo work from
 * the stream's current position, so the tests seek first to set it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"

namespace {

// Uses EXPECT because the ASSERT macros return without a value and so cannot be used in a function
// that returns something. The returned pointer owns the stream.
ComPtr<IStream> StreamOf(std::vector<uint8_t> bytes) {
  ComPtr<IStream> s;
  EXPECT_EQ(CreateMemoryStream(s.ReleaseAndGetAddressOf(), std::move(bytes)), S_OK);
  return s;
}

TEST(MemoryStream, ReadsWhatWasWrittenAndStopsShortAtTheEnd) {
  ComPtr<IStream> s = StreamOf({});
  ULONG n = 0;
  ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  // The write left the position at 6, so without going back the reads would find nothing.
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  char buf[16] = {};
  ASSERT_EQ(s->Read(buf, 4, &n), S_OK);
  EXPECT_EQ(n, 4u);
  ASSERT_EQ(s->Read(buf + 4, 10, &n), S_OK) << "a short read at the end is not an error";
  EXPECT_EQ(n, 2u);
  EXPECT_STREQ(buf, "abcdef");
  // At the end a read still succeeds, and only the count of 0 tells the caller there is no more
  // data.
  ASSERT_EQ(s->Read(buf, 1, &n), S_OK);
  EXPECT_EQ(n, 0u);
}

struct SeekCase {
  const char* name;
  int64_t move;
  DWORD origin;
  HRESULT hr;
  uint64_t position;  // where the stream stands afterwards (it starts at 6 of 10)
};

class MemoryStreamSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(MemoryStreamSeek, MovesFromEachOriginOrRefusesBeforeTheStart) {
  ComPtr<IStream> s = StreamOf(std::vector<uint8_t>(10, 7));
  ASSERT_EQ(s->Seek(6, STREAM_SEEK_SET, nullptr), S_OK);
  // An arbitrary start value; the reported position is checked only when the seek succeeds.
  uint64_t at = 12345;
  EXPECT_EQ(s->Seek(GetParam().move, GetParam().origin, &at), GetParam().hr);
  uint64_t now = 0;
  // Moving by 0 from the current position is how the position is read without changing it.
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &now), S_OK);
  EXPECT_EQ(now, GetParam().position);
  if (SUCCEEDED(GetParam().hr)) {
    EXPECT_EQ(at, GetParam().position);
  }
}

// From position 6 of 10, going back 4 gives 2, and 5 past the end gives 15, which is allowed.
// Going back 7 would give -1, so it is refused and the position stays at 6.
INSTANTIATE_TEST_SUITE_P(
    Table, MemoryStreamSeek,
    testing::Values(SeekCase{"FromStart", 3, STREAM_SEEK_SET, S_OK, 3},
                    SeekCase{"BackFourFromCurrent", -4, STREAM_SEEK_CUR, S_OK, 2},
                    SeekCase{"ForwardFromCurrent", 2, STREAM_SEEK_CUR, S_OK, 8},
                    SeekCase{"BackFromEnd", -1, STREAM_SEEK_END, S_OK, 9},
                    SeekCase{"BeyondTheEnd", 5, STREAM_SEEK_END, S_OK, 15},
                    SeekCase{"BeforeTheStartFromCurrent", -7, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 6},
                    SeekCase{"NegativeFromStart", -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 6},
                    SeekCase{"UnknownOrigin", 0, 3, STG_E_INVALIDFUNCTION, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryStream, WriteAfterASeekPastTheEndFillsTheGapWithZeros) {
  ComPtr<IStream> s = StreamOf({1, 2});
  ASSERT_EQ(s->Seek(4, STREAM_SEEK_SET, nullptr), S_OK);
  // The stream holds 2 bytes and stands at 4, so bytes 2 and 3 become zero and the 9 lands at
  // index 4. The count pointer may be null.
  ASSERT_EQ(s->Write("\x09", 1, nullptr), S_OK);
  // The downcast is valid because StreamOf gets its streams from CreateMemoryStream.
  auto* mem = static_cast<CMemoryStream*>(s.Get());
  EXPECT_EQ(mem->Bytes(), (std::vector<uint8_t>{1, 2, 0, 0, 9}));
}

TEST(MemoryStream, StatReportsTheSizeAndSetSizeCutsOrGrows) {
  ComPtr<IStream> s = StreamOf({1, 2, 3, 4});
  STATSTG st;
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize, 4u);
  EXPECT_EQ(st.pwcsName, nullptr);
  ASSERT_EQ(s->SetSize(2), S_OK);
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize, 2u);
  // Growing again after the cut must give zeros, not the 3 and 4 that were removed.
  ASSERT_EQ(s->SetSize(6), S_OK);
  auto* mem = static_cast<CMemoryStream*>(s.Get());
  EXPECT_EQ(mem->Bytes(), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(s->SetSize(uint64_t(1) << 40), STG_E_MEDIUMFULL) << "a size memory cannot hold is refused";
}

TEST(MemoryStream, CopyToAndCloneCarryTheBytesFromThePosition) {
  ComPtr<IStream> s = StreamOf({1, 2, 3, 4, 5});
  ASSERT_EQ(s->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
  ComPtr<IStream> clone;
  // Cloned before the copy moves the original on, so the clone's position must be independent to
  // still read byte 2 below.
  ASSERT_EQ(s->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IStream> to = StreamOf({});
  uint64_t read = 0, written = 0;
  // Starting at position 1, three bytes are copied and the final 5 is left behind.
  ASSERT_EQ(s->CopyTo(to.Get(), 3, &read, &written), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(static_cast<CMemoryStream*>(to.Get())->Bytes(), (std::vector<uint8_t>{2, 3, 4}));
  uint8_t b = 0;
  ULONG n = 0;
  ASSERT_EQ(clone->Read(&b, 1, &n), S_OK);
  EXPECT_EQ(b, 2) << "the clone starts where the original stood";
}

TEST(MemoryStream, AnswersItsInterfacesAndRefusesOthers) {
  ComPtr<IStream> s = StreamOf({});
  ComPtr<ISequentialStream> seq;
  EXPECT_EQ(s.As(&seq), S_OK);
  ComPtr<IPersist> none;
  EXPECT_EQ(s.As(&none), E_NOINTERFACE);
}

}  // namespace

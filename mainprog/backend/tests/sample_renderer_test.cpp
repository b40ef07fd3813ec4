/*
 * Checks how a DirectShow video renderer turns upstream media samples into pictures, from its
 * frame buffer outwards. The first tests drive the frame buffer alone: a media type fixes format,
 * size and visible part, and only then can pixels come in, by copy or by an exchange of buffers.
 * The allocator tests add the pooled samples whose memory can be traded with the frame buffer. The
 * graph tests connect a scripted source to the renderer, directly or through a transform, and read
 * what reached a logging sink. Pictures arrive there asynchronously, so these tests wait with a
 * time limit before they look at the log.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <numeric>
#include <random>

#include "mainprog/backend/render/sample_renderer.h"
#include "mainprog/backend/tests/video_types.h"
#include "platform/dshow/errors.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/graph_state.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/stub_graph.h"

namespace {

using namespace dshow_test;
using pelisk_test::MakeVideoType;
using pelisk_test::VideoTypeParams;

// ---- the frame buffer's type -------------------------------------------------------------

struct TypeCase {
  const char* name;
  VideoTypeParams type;
  HRESULT result;
  int width, height;
  // Size of the visible picture as stored, not of the upstream one; zero, like width and height,
  // in the cases where the type is refused.
  int64_t bytes;
};

class FrameBufferType : public testing::TestWithParam<TypeCase> {};

TEST_P(FrameBufferType, TakesSizeAndFormatFromTheFormatBlockOrRefusesIt) {
  const TypeCase& c = GetParam();
  CQuorvelVideoSample sample;
  CMediaType mt = MakeVideoType(c.type);
  EXPECT_EQ(sample.SetType(&mt), c.result);
  EXPECT_EQ(sample.Width(), c.width);
  EXPECT_EQ(sample.Height(), c.height);
  EXPECT_EQ(sample.ByteSize(), c.bytes);
  // A refused type must leave no buffer behind, so the pointer is null exactly when the expected
  // size is zero.
  EXPECT_EQ(sample.Bits() != nullptr, c.bytes > 0);
}

// A subtype that is neither YV12 nor UYVY, for the cases where the format itself must be turned
// down.
const GUID kRgb24 = FourccGuid(MakeFourcc("RGB3"));

// YV12 takes 3/2 bytes a pixel, so 720 × 576 gives 622080, and UYVY takes 2, giving 829440. The
// rectangle from 8 to 712 leaves 704 columns, hence 704 × 576 × 3/2 = 608256. The short blocks are
// 87 bytes against the 88 of VIDEOINFOHEADER, and 100 against the 112 of VIDEOINFOHEADER2, which
// would still pass a check for the smaller header. 65536 × 65536 wraps to zero in 32 bits, and
// INT_MIN has no positive int counterpart, so both need a check before any size is computed.
INSTANTIATE_TEST_SUITE_P(
    Types, FrameBufferType,
    testing::Values(
        TypeCase{"Yv12NegativeHeight", {MEDIASUBTYPE_YV12, 720, -576}, S_OK, 720, 576, 622080},
        TypeCase{"UyvyTwoBytesAPixel", {MEDIASUBTYPE_UYVY, 720, 576}, S_OK, 720, 576, 829440},
        TypeCase{"VideoInfo2Block", {MEDIASUBTYPE_YV12, 352, 288, {}, FORMAT_VideoInfo2}, S_OK, 352, 288, 152064},
        TypeCase{"SourceRectangleIsTheVisiblePicture",
                 {MEDIASUBTYPE_YV12, 768, 576, {8, 0, 712, 576}}, S_OK, 704, 576, 608256},
        TypeCase{"OtherSubtype", {kRgb24, 64, 64}, E_FAIL, 0, 0, 0},
        TypeCase{"OtherFormatBlock", {MEDIASUBTYPE_YV12, 64, 64, {}, FORMAT_MPEG2Video}, E_FAIL, 0, 0, 0},
        TypeCase{"ShortVideoInfoBlock", {MEDIASUBTYPE_YV12, 64, 64, {}, FORMAT_VideoInfo, 87}, E_FAIL, 0, 0, 0},
        TypeCase{"ShortVideoInfo2Block", {MEDIASUBTYPE_YV12, 64, 64, {}, FORMAT_VideoInfo2, 100}, E_FAIL, 0, 0, 0},
        TypeCase{"WidthAndHeightOf65536", {MEDIASUBTYPE_UYVY, 65536, 65536}, E_FAIL, 0, 0, 0},
        TypeCase{"SmallestNegativeWidth", {MEDIASUBTYPE_UYVY, INT_MIN, 16}, E_FAIL, 0, 0, 0},
        TypeCase{"ZeroHeight", {MEDIASUBTYPE_YV12, 64, 0}, E_FAIL, 0, 0, 0},
        TypeCase{"SourceRectanglePastThePicture", {MEDIASUBTYPE_YV12, 64, 64, {0, 0, 80, 64}}, E_FAIL, 0, 0, 0},
        TypeCase{"OddYv12Height", {MEDIASUBTYPE_YV12, 64, 63}, E_FAIL, 0, 0, 0}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

// Width and height stay the same while the need grows from 622080 to 829440 bytes, so a buffer
// kept because the size looks unchanged would be 207360 bytes too small. Writing a full UYVY
// picture and reading its last byte shows that the new buffer reaches the end.
TEST(FrameBuffer, ChangingFromYv12ToUyvyAtTheSameSizeReallocatesForTwoBytesAPixel) {
  CQuorvelVideoSample sample;
  CMediaType yv12 = MakeVideoType({MEDIASUBTYPE_YV12, 720, 576});
  CMediaType uyvy = MakeVideoType({MEDIASUBTYPE_UYVY, 720, 576});
  ASSERT_EQ(sample.SetType(&yv12), S_OK);
  ASSERT_EQ(sample.SetType(&uyvy), S_OK);
  EXPECT_EQ(sample.Format(), PictureFormat::kUyvy);
  EXPECT_EQ(sample.ByteSize(), 720 * 576 * 2);
  std::vector<uint8_t> picture(720 * 576 * 2, 0x5A);
  ASSERT_EQ(sample.SetData(picture.data(), int64_t(picture.size())), S_OK);
  EXPECT_EQ(sample.Bits()[720 * 576 * 2 - 1], 0x5A);
}

TEST(FrameBuffer, DropsAndCountsASampleShorterThanThePicture) {
  CQuorvelVideoSample sample;
  CMediaType mt = MakeVideoType({MEDIASUBTYPE_YV12, 64, 32});
  ASSERT_EQ(sample.SetType(&mt), S_OK);
  // Exactly as long as the picture: nothing past it may be read.
  std::vector<uint8_t> whole(64 * 32 * 3 / 2, 7);
  EXPECT_EQ(sample.SetData(whole.data(), int64_t(whole.size())), S_OK);
  // The picture needs 64 × 32 × 3/2 = 3072 bytes. Lengths of 3071 and 0 are both refused and both
  // counted, which gives the two drops expected below.
  EXPECT_EQ(sample.SetData(whole.data(), int64_t(whole.size()) - 1), E_INVALIDARG);
  EXPECT_EQ(sample.SetData(whole.data(), 0), E_INVALIDARG);
  EXPECT_EQ(sample.DroppedSamples(), 2);
  // A null pointer is reported with its own error, even with a length that would be ample. The
  // call comes after the counter check, so the test does not settle whether it counts as a drop.
  EXPECT_EQ(sample.SetData(nullptr, 100000), E_POINTER);
}

TEST(FrameBuffer, CopiesTheVisibleRowsOfAPaddedPictureOneByOne) {
  // A 6 × 4 picture inside rows of 10 pixels, starting at column 2, row 2
  // of an 8-row YV12 picture; every byte says where it came from.
  CQuorvelVideoSample sample;
  CMediaType mt = MakeVideoType({MEDIASUBTYPE_YV12, 10, 8, {2, 2, 8, 6}});
  ASSERT_EQ(sample.SetType(&mt), S_OK);
  std::vector<uint8_t> upstream(10 * 8 * 3 / 2);
  // The 120 bytes are numbered from 0 and stay below 256, so no value repeats and each copied byte
  // equals its upstream offset.
  std::iota(upstream.begin(), upstream.end(), uint8_t(0));
  ASSERT_EQ(sample.SetData(upstream.data(), int64_t(upstream.size())), S_OK);
  // 24 luma bytes, then two chroma planes of 3 × 2, make 36. Upstream, luma fills offsets 0 to 79,
  // V starts at 80 and U at 100, both with rows of 5 bytes; the rectangle's column 2 and row 2
  // become column 1 and row 1 there. The last U byte is therefore 100 + 2 × 5 + 3 = 113.
  ASSERT_EQ(sample.ByteSize(), 6 * 4 + 2 * 3 * 2);
  const uint8_t* p = sample.Bits();
  EXPECT_EQ(p[0], 2 * 10 + 2);          // luma row 2, column 2
  EXPECT_EQ(p[6], 3 * 10 + 2);          // next row
  EXPECT_EQ(p[23], 5 * 10 + 7);         // last luma byte
  EXPECT_EQ(p[24], 80 + 1 * 5 + 1);     // V plane row 1, column 1
  EXPECT_EQ(p[30], 80 + 20 + 1 * 5 + 1);  // U plane row 1, column 1
  EXPECT_EQ(p[35], 80 + 20 + 2 * 5 + 3);  // last U byte
}

// Visible parts as wide as the upstream rows go as one block per plane;
// each must come out as the row-by-row copy of its part does.
struct VisiblePartCase {
  const char* name;
  bool uyvy;
  int stride, rows;
  RECT source;  // empty: the whole picture
};

class FrameBufferVisiblePart : public testing::TestWithParam<VisiblePartCase> {};

TEST_P(FrameBufferVisiblePart, HoldsExactlyTheRowsOfTheVisiblePart) {
  const VisiblePartCase& c = GetParam();
  CQuorvelVideoSample sample;
  CMediaType mt = MakeVideoType({c.uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12, c.stride, c.rows, c.source});
  ASSERT_EQ(sample.SetType(&mt), S_OK);
  // An empty rectangle in the media type means the whole picture, so the expected part is worked
  // out by the same convention.
  const bool whole = c.source.right <= c.source.left;
  const int left = whole ? 0 : int(c.source.left), top = whole ? 0 : int(c.source.top);
  const int width = whole ? c.stride : int(c.source.right - c.source.left);
  const int height = whole ? c.rows : int(c.source.bottom - c.source.top);
  // Gives 2 bytes a pixel for UYVY and 3/2 for YV12: 48 × 9 × 2 = 864 and 64 × 32 × 3 / 2 = 3072.
  // The multiplication comes before the division, so nothing is lost to rounding.
  std::vector<uint8_t> upstream(size_t(c.stride) * c.rows * (c.uyvy ? 2 : 3) / (c.uyvy ? 1 : 2));
  // Seeded from the case's own dimensions, so a failing case sees the same bytes on every run.
  std::mt19937 rng(uint32_t(c.stride * 7 + c.rows));
  for (uint8_t& b : upstream) b = uint8_t(rng());
  ASSERT_EQ(sample.SetData(upstream.data(), int64_t(upstream.size())), S_OK);
  std::vector<uint8_t> expected;
  // Builds the reference the plain way, appending one row at a time from a plane's offset, its
  // stride and a starting column in bytes. It never merges rows, so it can catch an error in a
  // block copy of several rows.
  auto rowsOf = [&](size_t plane, int planeStride, int x, int y, int bytes, int count) {
    for (int r = 0; r < count; ++r) {
      const auto from = upstream.begin() + ptrdiff_t(plane + size_t(y + r) * planeStride + x);
      expected.insert(expected.end(), from, from + bytes);
    }
  };
  const int cw = CQuorvelVideoSample::ChromaWidth(width), ch = CQuorvelVideoSample::ChromaHeight(height);
  if (c.uyvy) {
    // UYVY packs two pixels into four bytes, so column x starts at byte 2x and a row holds four
    // bytes for each chroma sample. For the part {2, 1, 30, 7} of a picture 48 wide, the first row
    // starts at 96 + 4 = 100 and takes 56 bytes.
    rowsOf(0, 2 * c.stride, 2 * left, top, 4 * cw, height);
  } else {
    // Each chroma plane has half the width and half the height, a quarter of the luma bytes, and V
    // lies before U. With 64 × 32, luma takes 2048 bytes, V starts at 2048 and U at 2560. For the
    // part at column 4, row 2, the first V byte is 2048 + 32 + 2 = 2082.
    const size_t luma = size_t(c.stride) * c.rows, chroma = luma / 4;
    rowsOf(0, c.stride, left, top, width, height);
    rowsOf(luma, c.stride / 2, left / 2, top / 2, cw, ch);
    rowsOf(luma + chroma, c.stride / 2, left / 2, top / 2, cw, ch);
  }
  // Must stop the test on a mismatch, because the next line reads as many bytes from the frame
  // buffer as were expected.
  ASSERT_EQ(sample.ByteSize(), int64_t(expected.size()));
  EXPECT_EQ(std::vector<uint8_t>(sample.Bits(), sample.Bits() + expected.size()), expected);
}

// The YV12 parts start at even columns and rows, since a chroma sample spans two of each. UYVY
// shares chroma only along a row, so its parts may start at odd rows such as 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Parts, FrameBufferVisiblePart,
    testing::Values(VisiblePartCase{"Yv12Whole", false, 64, 32, {}},
                    VisiblePartCase{"Yv12WholeRowsBelowTheTop", false, 64, 32, {0, 6, 64, 30}},
                    VisiblePartCase{"Yv12WholeRowsOfOddWidthBelowTheTop", false, 10, 8, {0, 2, 9, 8}},
                    VisiblePartCase{"Yv12NarrowerRows", false, 64, 32, {0, 2, 62, 32}},
                    VisiblePartCase{"Yv12Inside", false, 64, 32, {4, 2, 40, 20}},
                    VisiblePartCase{"UyvyWhole", true, 48, 9, {}},
                    VisiblePartCase{"UyvyWholeRowsBelowTheTop", true, 48, 9, {0, 3, 48, 8}},
                    VisiblePartCase{"UyvyWholeRowsOfOddWidth", true, 48, 9, {0, 1, 47, 9}},
                    VisiblePartCase{"UyvyInside", true, 48, 9, {2, 1, 30, 7}}),
    [](const testing::TestParamInfo<VisiblePartCase>& info) { return std::string(info.param.name); });

TEST(FrameBuffer, CopyFromTakesFormatSizeAndPixels) {
  CQuorvelVideoSample a, b;
  CMediaType mt = MakeVideoType({MEDIASUBTYPE_UYVY, 8, 2});
  ASSERT_EQ(a.SetType(&mt), S_OK);
  std::vector<uint8_t> bytes(32);
  std::iota(bytes.begin(), bytes.end(), uint8_t(1));
  ASSERT_EQ(a.SetData(bytes.data(), 32), S_OK);
  // The target has never been given a type, so the copy has to set format and size and allocate
  // before it can take the 8 × 2 × 2 = 32 bytes.
  ASSERT_EQ(b.CopyFrom(a), S_OK);
  EXPECT_EQ(b.Format(), PictureFormat::kUyvy);
  EXPECT_EQ(std::vector<uint8_t>(b.Bits(), b.Bits() + 32), bytes);
  // Copying a frame buffer onto itself must succeed.
  EXPECT_EQ(a.CopyFrom(a), S_OK);
}

// A picture in a buffer laid out as the frame buffer's own is taken by an
// exchange of buffers; the frame buffer must then hold what SetData's copy
// gives, and any other buffer is left alone for the copy.
struct TakeBufferCase {
  const char* name;
  bool uyvy;
  int stride, rows;
  RECT source;  // empty: the whole picture
  int extraSize, extraLength;  // the buffer's size and length past the picture's bytes
  // Whether the exchange should happen; when false, both sides must keep their own buffer and
  // bytes.
  bool taken;
};

class FrameBufferTakeBuffer : public testing::TestWithParam<TakeBufferCase> {};

TEST_P(FrameBufferTakeBuffer, TakesOnlyABufferLaidOutAsItsOwnAndThenHoldsWhatTheCopyGives) {
  const TakeBufferCase& c = GetParam();
  CMediaType mt = MakeVideoType({c.uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12, c.stride, c.rows, c.source});
  const size_t upstreamBytes = size_t(c.stride) * c.rows * (c.uyvy ? 2 : 3) / (c.uyvy ? 1 : 2);
  std::vector<uint8_t> upstream(upstreamBytes);
  std::mt19937 rng(uint32_t(c.stride * 5 + c.rows));
  for (uint8_t& b : upstream) b = uint8_t(rng());
  // One frame buffer is filled by SetData and serves as the reference, the other is offered the
  // buffer; both have the same type and the same upstream bytes.
  CQuorvelVideoSample copied, exchanged;
  ASSERT_EQ(copied.SetType(&mt), S_OK);
  ASSERT_EQ(copied.SetData(upstream.data(), int64_t(upstream.size())), S_OK);
  ASSERT_EQ(exchanged.SetType(&mt), S_OK);
  // A known fill in the frame buffer makes the old pixels recognisable, both when they come back
  // in the caller's pointer and when a refusal must leave them in place.
  const std::vector<uint8_t> old(size_t(exchanged.ByteSize()), 0xA5);
  std::memcpy(exchanged.Bits(), old.data(), old.size());

  const size_t size = upstreamBytes + size_t(c.extraSize);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]());
  std::memcpy(bytes.get(), upstream.data(), upstreamBytes);
  const uint8_t* upstreamBuffer = bytes.get();
  const uint8_t* oldBuffer = exchanged.Bits();
  // The owning pointer goes in by reference. After a successful exchange it owns the frame
  // buffer's former memory; after a refusal it still owns what it held before.
  ASSERT_EQ(exchanged.TakeBuffer(bytes, int64_t(size), int64_t(upstreamBytes) + c.extraLength), c.taken);
  const auto pixels = [](const CQuorvelVideoSample& s) {
    return std::vector<uint8_t>(s.Bits(), s.Bits() + s.ByteSize());
  };
  if (c.taken) {
    EXPECT_EQ(exchanged.Bits(), upstreamBuffer);
    EXPECT_EQ(pixels(exchanged), pixels(copied));
    EXPECT_EQ(bytes.get(), oldBuffer);
    EXPECT_EQ(std::vector<uint8_t>(bytes.get(), bytes.get() + old.size()), old);
  } else {
    EXPECT_EQ(exchanged.Bits(), oldBuffer);
    EXPECT_EQ(pixels(exchanged), old);
    // Has to hold before the bytes are read: a pointer that had lost its buffer, or got a smaller
    // one, could not be read for the full upstream length.
    ASSERT_EQ(bytes.get(), upstreamBuffer);
    EXPECT_EQ(std::vector<uint8_t>(bytes.get(), bytes.get() + upstreamBytes), upstream);
  }
}

// The exchange needs a visible part that is the whole picture, a buffer of exactly its size and
// enough valid data. With 64 extra bytes the buffer has 3136, and the holder would get back only
// 3072 in return. In the last case the buffer has the right size but only 3071 valid bytes.
INSTANTIATE_TEST_SUITE_P(
    Buffers, FrameBufferTakeBuffer,
    testing::Values(TakeBufferCase{"Yv12Whole", false, 64, 32, {}, 0, 0, true},
                    TakeBufferCase{"Yv12SourceRectangleOfTheWholePicture", false, 64, 32, {0, 0, 64, 32}, 0, 0, true},
                    TakeBufferCase{"UyvyWhole", true, 48, 9, {}, 0, 0, true},
                    TakeBufferCase{"Yv12WholeRowsBelowTheTop", false, 64, 32, {0, 6, 64, 30}, 0, 0, false},
                    TakeBufferCase{"Yv12NarrowerRows", false, 64, 32, {0, 2, 62, 32}, 0, 0, false},
                    TakeBufferCase{"UyvyRowsOfOddWidth", true, 48, 9, {0, 0, 47, 9}, 0, 0, false},
                    TakeBufferCase{"UyvyInside", true, 48, 9, {2, 1, 30, 7}, 0, 0, false},
                    TakeBufferCase{"BufferLargerThanThePicture", false, 64, 32, {}, 64, 0, false},
                    TakeBufferCase{"ShorterThanThePicture", false, 64, 32, {}, 0, -1, false}),
    [](const testing::TestParamInfo<TakeBufferCase>& info) { return std::string(info.param.name); });

// Without a type there is no size to match and no buffer to give in return, so the offer is
// refused and the caller keeps ownership.
TEST(FrameBuffer, TakesNoBufferBeforeItHasAType) {
  CQuorvelVideoSample sample;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[16]());
  EXPECT_FALSE(sample.TakeBuffer(bytes, 16, 16));
  EXPECT_NE(bytes, nullptr);
}

// ---- the renderer's allocator --------------------------------------------------------------

ComPtr<CPictureAllocator> MakePictureAllocator() {
  ComPtr<CPictureAllocator> allocator;
  // Attach takes over the reference that Create hands out without adding another, so the allocator
  // goes away with the last ComPtr.
  allocator.Attach(CPictureAllocator::Create());
  return allocator;
}

// The four properties are count, size, alignment and prefix. A prefix would move the data pointer
// away from the start of the allocation, so it could not be traded as a plain byte array. An
// alignment of 16 passes and 64 does not. The huge request is 1000 buffers of 2^30 bytes:
// SetProperties accepts it, and the refusal comes at Commit, where memory would be needed.
TEST(PictureAllocator, RefusesAPrefixAnAlignmentBeyondOperatorNewsOwnAndMoreThanAnyStreamNeeds) {
  ComPtr<CPictureAllocator> allocator = MakePictureAllocator();
  ALLOCATOR_PROPERTIES actual;
  ALLOCATOR_PROPERTIES prefixed{2, 1024, 1, 16};
  EXPECT_EQ(allocator->SetProperties(&prefixed, &actual), E_INVALIDARG);
  ALLOCATOR_PROPERTIES wide{2, 1024, 64, 0};
  EXPECT_EQ(allocator->SetProperties(&wide, &actual), VFW_E_BADALIGN);
  ALLOCATOR_PROPERTIES plain{2, 1024, 16, 0};
  ASSERT_EQ(allocator->SetProperties(&plain, &actual), S_OK);
  EXPECT_EQ(actual.cbBuffer, 1024);
  // More than any stream needs at once (a terabyte): refused unallocated.
  ALLOCATOR_PROPERTIES huge{1000, 1 << 30, 1, 0};
  ASSERT_EQ(allocator->SetProperties(&huge, &actual), S_OK);
  EXPECT_EQ(allocator->Commit(), E_OUTOFMEMORY);
}

TEST(PictureAllocator, GivesItsOwnSampleToTheFrameBufferAndTakesBackTheOldPixels) {
  // Comes to 768 bytes, used for both the sample and the frame buffer, as the exchange needs equal
  // sizes.
  constexpr int kWidth = 32, kHeight = 16, kBytes = kWidth * kHeight * 3 / 2;
  ComPtr<CPictureAllocator> allocator = MakePictureAllocator();
  // A pool of a single sample makes sure that the second GetBuffer below returns the very sample
  // whose memory was exchanged.
  ALLOCATOR_PROPERTIES want{1, kBytes, 1, 0}, actual;
  ASSERT_EQ(allocator->SetProperties(&want, &actual), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  CQuorvelVideoSample frame;
  CMediaType mt = MakeVideoType({MEDIASUBTYPE_YV12, kWidth, kHeight});
  ASSERT_EQ(frame.SetType(&mt), S_OK);
  std::memset(frame.Bits(), 0x11, kBytes);

  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  std::iota(data, data + kBytes, uint8_t(0));
  ASSERT_TRUE(allocator->GiveTo(sample, frame));
  EXPECT_EQ(frame.Bits(), data);
  // The fill counts up and wraps at 256, so the last byte, number 767, holds 255.
  EXPECT_EQ(frame.Bits()[kBytes - 1], uint8_t(kBytes - 1));
  BYTE* now = nullptr;
  // The pointer fetched before GiveTo now belongs to the frame buffer, so the sample must be asked
  // again. Its new memory is the frame buffer's old one, still filled with 0x11.
  sample->GetPointer(&now);
  EXPECT_NE(now, data);
  EXPECT_EQ(now[0], 0x11);
  EXPECT_EQ(now[kBytes - 1], 0x11);
  EXPECT_EQ(sample->GetSize(), kBytes);
  // Returns the only sample to the pool; without this the next GetBuffer would find none free.
  sample->Release();

  // The one sample comes out again with the buffer it went back with.
  ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  BYTE* again = nullptr;
  sample->GetPointer(&again);
  EXPECT_EQ(again, now);
  sample->Release();
  EXPECT_EQ(allocator->Decommit(), S_OK);
}

// Separates the two reasons for a refusal. First the sample is the allocator's own but holds 3072
// bytes against the frame buffer's 1536. Then the size matches exactly but the sample comes from a
// different allocator, so ownership alone must decide.
TEST(PictureAllocator, GivesNothingOfAnotherAllocatorsSampleOrToAFrameBufferOfAnotherSize) {
  ComPtr<CPictureAllocator> allocator = MakePictureAllocator();
  ALLOCATOR_PROPERTIES want{1, 64 * 32 * 3 / 2, 1, 0}, actual;
  ASSERT_EQ(allocator->SetProperties(&want, &actual), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  CQuorvelVideoSample frame;
  CMediaType smaller = MakeVideoType({MEDIASUBTYPE_YV12, 32, 32});
  ASSERT_EQ(frame.SetType(&smaller), S_OK);
  const uint8_t* frameBits = frame.Bits();
  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  EXPECT_FALSE(allocator->GiveTo(sample, frame));
  EXPECT_EQ(frame.Bits(), frameBits);
  sample->Release();

  ComPtr<IMemAllocator> other;
  ASSERT_EQ(CMemAllocator::Create(other.ReleaseAndGetAddressOf()), S_OK);
  ALLOCATOR_PROPERTIES same{1, 32 * 32 * 3 / 2, 1, 0};
  ASSERT_EQ(other->SetProperties(&same, &actual), S_OK);
  ASSERT_EQ(other->Commit(), S_OK);
  ASSERT_EQ(other->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  EXPECT_FALSE(allocator->GiveTo(sample, frame));
  EXPECT_EQ(frame.Bits(), frameBits);
  sample->Release();
  other->Decommit();
  allocator->Decommit();
}

// ---- the renderer in a graph ---------------------------------------------------------------

// What the renderer hands on, picture by picture.
class FrameLog : public IFrameSink {
 public:
  struct Entry {
    PictureFormat format;
    int width, height;
    int64_t start;
    uint8_t firstByte;
    // Kept only to compare addresses between pictures. The memory may be exchanged or overwritten
    // later, so the content is copied into pixels instead.
    const uint8_t* bits;
    std::vector<uint8_t> pixels;
  };
  // Copies everything while the call lasts, since the frame buffer is reused for the next picture.
  // The lock is needed because pictures can arrive on a streaming thread while the test polls
  // Count from its own.
  HRESULT OnFrame(CQuorvelVideoSample* s) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({s->Format(), s->Width(), s->Height(), s->Start(), s->Bits()[0], s->Bits(),
                        std::vector<uint8_t>(s->Bits(), s->Bits() + s->ByteSize())});
    return S_OK;
  }
  // Returns a copy made under the lock, so the caller can walk it while more pictures arrive.
  std::vector<Entry> Entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// In units of 100 nanoseconds, so 40 milliseconds a picture or 25 pictures a second.
constexpr REFERENCE_TIME kFrame = 400000;

std::vector<uint8_t> Picture(size_t bytes, uint8_t value) { return std::vector<uint8_t>(bytes, value); }

// A push source of YV12 pictures into the renderer.
struct Playback {
  // Declared first and so destroyed last: the renderer is given a bare pointer to it and must not
  // outlive it.
  FrameLog log;
  ComPtr<StubGraph> graph;
  ComPtr<PushSource> source;
  ComPtr<CSampleRenderer> renderer;

  // Picture i is filled with the value i + 1, so its first byte identifies it in the log, and it
  // starts at firstStart + i × kFrame. A nonzero firstStart lets a test see whether the renderer
  // shifts times to zero.
  Playback(int width, int height, int pictures, REFERENCE_TIME firstStart) {
    graph.Attach(new StubGraph);
    source.Attach(PushSource::Create(MakeVideoType({MEDIASUBTYPE_YV12, width, height})));
    for (int i = 0; i < pictures; ++i) {
      ScriptedSample s;
      s.bytes = Picture(size_t(width * height * 3 / 2), uint8_t(i + 1));
      s.start = firstStart + i * kFrame;
      s.stop = *s.start + kFrame;
      source->samples.push_back(std::move(s));
    }
    source->frameDuration = kFrame;
    renderer.Attach(CSampleRenderer::Create(&log));
    graph->Join(source.Get(), u"source");
    graph->Join(renderer.Get(), u"Render");
    // The null type leaves the choice of media type to the two pins. A constructor cannot use an
    // ASSERT macro, which returns from the function, so a failure is recorded and the test goes
    // on.
    EXPECT_EQ(source->Output()->Connect(renderer->GetPin(0), nullptr), S_OK);
  }
  // The order matters: streaming stops first, because pins are not to be disconnected while their
  // filters are active. Disconnect acts on one pin only, so both ends are called. Joining a null
  // graph then clears each filter's pointer to the graph before the members are released.
  ~Playback() {
    StopAll({renderer.Get(), source.Get()});
    source->Output()->Disconnect();
    renderer->GetPin(0)->Disconnect();
    source->JoinFilterGraph(nullptr, nullptr);
    renderer->JoinFilterGraph(nullptr, nullptr);
  }
};

TEST(SampleRendererGraph, ThePausedPictureReachesTheSinkAtPauseAndAgainOnRunWithTimesFromZero) {
  Playback p(32, 16, 3, 10 * UNITS);
  ASSERT_EQ(PauseAll({p.renderer.Get(), p.source.Get()}), S_OK);
  // Waits for the paused picture before running, so that its two deliveries are separate entries
  // in the log.
  ASSERT_TRUE(BoundedWait([&] { return p.log.Count() == 1; }, 5000));
  ASSERT_EQ(RunAll({p.renderer.Get(), p.source.Get()}), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.log.Count() == 4; }, 5000));
  auto e = p.log.Entries();
  // The source starts at 10 seconds, yet the sink must see times from zero. Picture 1 arrives at
  // pause and again at run, both at 0, followed by picture 2 at 400000 and picture 3 at 800000:
  // four entries from three pictures.
  const std::vector<std::pair<uint8_t, int64_t>> expected{{1, 0}, {1, 0}, {2, kFrame}, {3, 2 * kFrame}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(e[i].firstByte, expected[i].first) << i;
    EXPECT_EQ(e[i].start, expected[i].second) << i;
    EXPECT_EQ(e[i].width, 32);
    EXPECT_EQ(e[i].format, PictureFormat::kYv12);
  }
}

TEST(SampleRendererGraph, PicturesWrittenIntoItsOwnSamplesWhileRunningReachTheSinkWholeWithoutACopy) {
  Playback p(32, 16, 6, 0);
  std::mt19937 rng(6);
  for (ScriptedSample& s : p.source->samples)
    for (uint8_t& b : s.bytes) b = uint8_t(rng());
  ASSERT_EQ(RunAll({p.renderer.Get(), p.source.Get()}), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.log.Count() == 6; }, 5000));
  auto e = p.log.Entries();
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].pixels, p.source->samples[i].bytes) << i;
    // Each picture is the buffer it was written into.
    if (i > 0) {
      // Copying into one fixed frame buffer would show the same address each time. With an
      // exchange, the previous picture's memory goes back to a sample while the next one brings
      // its own, so neighbours differ.
      EXPECT_NE(e[i].bits, e[i - 1].bits) << i;
    }
  }
}

TEST(SampleRendererGraph, TheFirstPictureAfterAPausedSeekStartsAtTimeZero) {
  Playback p(32, 16, 5, 10 * UNITS);
  ASSERT_EQ(PauseAll({p.renderer.Get(), p.source.Get()}), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.log.Count() == 1; }, 5000));
  // The index counts from zero, so the picture with first byte 4 comes next. Its scripted start is
  // 100000000 + 3 × 400000 = 101200000, but as the first picture after the seek it must be
  // delivered at 0.
  ASSERT_EQ(p.source->Output()->SeekTo(3), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.log.Count() == 2; }, 5000));
  auto e = p.log.Entries();
  EXPECT_EQ(e[1].firstByte, 4);
  EXPECT_EQ(e[1].start, 0);
}

TEST(SampleRendererGraph, AcceptsANewConnectionFromTheConnectedPinAndRefusesAnotherPin) {
  Playback p(32, 16, 1, 0);
  IPin* input = p.renderer->GetPin(0);
  CMediaType uyvy = MakeVideoType({MEDIASUBTYPE_UYVY, 16, 16});
  // The input is already connected; a further call from the same upstream pin counts as a change
  // of type and takes effect in the frame buffer at once. The calls below vary one thing each:
  // another pin with the good type, then the right pin with a subtype the renderer does not take.
  EXPECT_EQ(input->ReceiveConnection(p.source->Output(), &uyvy), S_OK);
  EXPECT_EQ(p.renderer->Frame().Format(), PictureFormat::kUyvy);
  ComPtr<PushSource> other;
  other.Attach(PushSource::Create(uyvy));
  EXPECT_EQ(input->ReceiveConnection(other->Output(), &uyvy), VFW_E_ALREADY_CONNECTED);
  CMediaType rgb = MakeVideoType({kRgb24, 16, 16});
  EXPECT_EQ(input->ReceiveConnection(p.source->Output(), &rgb), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(SampleRendererGraph, InputPinIsNamedInputAndOffersPinConnection) {
  FrameLog log;
  ComPtr<CSampleRenderer> renderer;
  renderer.Attach(CSampleRenderer::Create(&log));
  PIN_INFO info{};
  ASSERT_EQ(renderer->GetPin(0)->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.achName), u"Input");
  // QueryPinInfo hands out the filter with a reference added, which the caller has to release or
  // the renderer would never be destroyed.
  if (info.pFilter) info.pFilter->Release();
  ComPtr<IPinConnection> connection;
  ASSERT_EQ(renderer->GetPin(0)->QueryInterface(IID_IPinConnection, connection.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(connection->IsEndPin(), S_OK);
  EXPECT_EQ(renderer->NonDelegatingQueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
  CMediaType audio(MEDIATYPE_Audio);
  // A wrong major type gives E_INVALIDARG.
  EXPECT_EQ(renderer->CheckMediaType(&audio), E_INVALIDARG);
}

TEST(SampleRendererGraph, ADecoderSwitchingFormatWhileRunningDeliversTheNextPictureInTheNewFormat) {
  // Source → transform → renderer; on the first UYVY picture the transform
  // asks the renderer to take the new type before passing it on.
  FrameLog log;
  ComPtr<StubGraph> graph;
  graph.Attach(new StubGraph);
  CMediaType yv12 = MakeVideoType({MEDIASUBTYPE_YV12, 352, 288});
  CMediaType uyvy = MakeVideoType({MEDIASUBTYPE_UYVY, 176, 144});
  ComPtr<PushSource> source;
  source.Attach(PushSource::Create(yv12));
  for (int i = 0; i < 6; ++i) {
    ScriptedSample s;
    // Three YV12 pictures of 152064 bytes are followed by three UYVY pictures of 50688. The
    // different lengths are what the hook below uses to recognise the change.
    s.bytes = i < 3 ? Picture(352 * 288 * 3 / 2, uint8_t(i + 1)) : Picture(176 * 144 * 2, uint8_t(i + 1));
    s.start = i * kFrame;
    s.stop = *s.start + kFrame;
    source->samples.push_back(std::move(s));
  }
  CallLog calls;
  ComPtr<MockTransform> decoder;
  decoder.Attach(MockTransform::Create("D", &calls, yv12, yv12, false));
  // Buffers sized for the larger YV12 picture also hold the smaller UYVY one, so the switch needs
  // no new allocation while running.
  decoder->Output()->Script().buffers = ALLOCATOR_PROPERTIES{2, 352 * 288 * 3 / 2, 1, 0};
  // Keeps the transform's normal handler, which the hook replaces and then calls for every sample,
  // so the pictures still flow on.
  auto transform = decoder->Input()->onReceive;
  // E_FAIL stands for not asked yet; once the renderer has accepted, later UYVY pictures do not
  // ask again.
  HRESULT switched = E_FAIL;
  decoder->Input()->onReceive = [&](IMediaSample* s) {
    if (s->GetActualDataLength() == 176 * 144 * 2 && switched == E_FAIL) {
      ComPtr<IPinConnection> connection;
      decoder->Output()->GetConnected()->QueryInterface(IID_IPinConnection, connection.ReleaseAndGetVoidAddress());
      // Must come before the sample is passed on. Under the old type the renderer would expect
      // 152064 bytes and find only 50688.
      switched = connection->DynamicQueryAccept(&uyvy);
    }
    return transform(s);
  };
  ComPtr<CSampleRenderer> renderer;
  renderer.Attach(CSampleRenderer::Create(&log));
  graph->Join(source.Get(), u"source");
  graph->Join(decoder.Get(), u"decoder");
  graph->Join(renderer.Get(), u"Render");
  ASSERT_EQ(source->Output()->Connect(decoder->Input(), nullptr), S_OK);
  ASSERT_EQ(decoder->Output()->Connect(renderer->GetPin(0), nullptr), S_OK);
  ASSERT_EQ(RunAll({renderer.Get(), decoder.Get(), source.Get()}), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return log.Count() == 6; }, 5000));
  // Streaming ends before the result is checked, because the hook writes it during streaming and
  // no lock guards it.
  StopAll({renderer.Get(), decoder.Get(), source.Get()});
  EXPECT_EQ(switched, S_OK);
  auto e = log.Entries();
  for (size_t i = 0; i < e.size(); ++i) {
    const bool after = i >= 3;
    EXPECT_EQ(e[i].format, after ? PictureFormat::kUyvy : PictureFormat::kYv12) << i;
    EXPECT_EQ(e[i].width, after ? 176 : 352) << i;
    // The values run from 1 to 6 across the switch, which shows that no picture was lost, repeated
    // or reordered by the change of format.
    EXPECT_EQ(e[i].firstByte, i + 1) << i;
  }
  source->Output()->Disconnect();
  decoder->Input()->Disconnect();
  decoder->Output()->Disconnect();
  renderer->GetPin(0)->Disconnect();
  // The casts give the list one common element type, as the three filters are of different
  // classes.
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(source.Get()), static_cast<IBaseFilter*>(decoder.Get()),
                         static_cast<IBaseFilter*>(renderer.Get())})
    f->JoinFilterGraph(nullptr, nullptr);
}

}  // namespace

/*
 * Checks media types from the bytes of their format blocks up to matching, copying and the names
 * of result codes. Most tests build a CMediaType, set its format type, allocate a block and fill
 * it through the matching structure, then hand it to the function under test. The readers have to
 * return null for a block shorter than its structure or than a length stored inside it. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/cunknown.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/mediatype.h"

namespace {

// Copies the bytes out instead of casting the pointer, so neither alignment nor aliasing rules
// matter.
template <class T>
T ReadAt(const BYTE* block, size_t offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

TEST(MediaTypeLayout, VideoInfoHeader2BuiltInAMediaTypeHasItsStoredOffsets) {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetFormatType(&FORMAT_VideoInfo2);
  auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
  ASSERT_NE(vih2, nullptr);
  vih2->AvgTimePerFrame = 400000;
  vih2->dwInterlaceFlags = AMINTERLACE_INTERLACED_BOB_OR_WEAVE;
  vih2->dwPictAspectRatioX = 16;
  vih2->dwPictAspectRatioY = 9;
  vih2->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih2->bmiHeader.biWidth = 1920;

  const BYTE* raw = mt.Format();
  // Two 16-byte rectangles and two 4-byte rates put the frame time at 40. The bitmap header starts
  // at 72 and is 40 bytes long, which gives 72 + 40 = 112.
  EXPECT_EQ(mt.FormatLength(), 112u);
  EXPECT_EQ(ReadAt<int64_t>(raw, 40), 400000);
  EXPECT_EQ(ReadAt<uint32_t>(raw, 48), 0x81u);
  EXPECT_EQ(ReadAt<uint32_t>(raw, 56), 16u);
  EXPECT_EQ(ReadAt<uint32_t>(raw, 60), 9u);
  EXPECT_EQ(ReadAt<uint32_t>(raw, 72), 40u);
  // The width follows the 4-byte biSize of the header, so it lies at 72 + 4.
  EXPECT_EQ(ReadAt<int32_t>(raw, 76), 1920);
}

TEST(MediaTypeGuids, FourccSubtypesLieOnTheFourccBase) {
  // The characters lie in memory in order, so read as a little-endian number they appear reversed:
  // 'Y' 59, 'V' 56, '1' 31, '2' 32 become 32315659.
  EXPECT_EQ(GuidToString(FourccGuid(MakeFourcc("YV12"))), "{32315659-0000-0010-8000-00AA00389B71}");
  EXPECT_EQ(GuidToString(MEDIATYPE_Video), "{73646976-0000-0010-8000-00AA00389B71}");
  EXPECT_EQ(GuidToString(WaveTagGuid(0xA106)), "{0000A106-0000-0010-8000-00AA00389B71}");
  FOURCCMap map(MEDIASUBTYPE_YUY2);
  EXPECT_EQ(map.GetFOURCC(), MakeFourcc("YUY2"));
  EXPECT_TRUE(map.IsFourcc());
  // The RGB subtypes have GUIDs of their own that do not share the common tail, so no FOURCC can
  // be taken from them.
  EXPECT_FALSE(FOURCCMap(MEDIASUBTYPE_RGB32).IsFourcc());
}

// The compression and depth of a bitmap header and the subtype they must lead to; `name` becomes
// part of the test's name.
struct BitmapCase {
  const char* name;
  DWORD compression;
  WORD bits;
  GUID subtype;
};

class BitmapSubtype : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapSubtype, FollowsCompressionAndDepth) {
  BITMAPINFOHEADER h;
  h.biCompression = GetParam().compression;
  h.biBitCount = GetParam().bits;
  EXPECT_EQ(GetBitmapSubtype(&h), GetParam().subtype);
}

// Depth alone does not decide: 16 bits give RGB555 with BI_RGB, RGB565 with BI_BITFIELDS and YUY2
// with that FOURCC. A depth without a subtype gives GUID_NULL.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapSubtype,
    testing::Values(BitmapCase{"Rgb16IsRgb555", BI_RGB, 16, MEDIASUBTYPE_RGB555},
                    BitmapCase{"Rgb24", BI_RGB, 24, MEDIASUBTYPE_RGB24},
                    BitmapCase{"Rgb32", BI_RGB, 32, MEDIASUBTYPE_RGB32},
                    BitmapCase{"Bitfields16IsRgb565", BI_BITFIELDS, 16, MEDIASUBTYPE_RGB565},
                    BitmapCase{"Rgb8HasNoSubtype", BI_RGB, 8, GUID_NULL},
                    BitmapCase{"Yv12Fourcc", MakeFourcc("YV12"), 12, MEDIASUBTYPE_YV12},
                    BitmapCase{"Yuy2Fourcc", MakeFourcc("YUY2"), 16, MEDIASUBTYPE_YUY2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaTypeMatch, NullFieldsOfThePartialTypeMatchAnything) {
  CMediaType full(MEDIATYPE_Video);
  full.SetSubtype(&MEDIASUBTYPE_YV12);
  full.SetFormatType(&FORMAT_VideoInfo);
  full.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));

  CMediaType any;
  EXPECT_TRUE(MatchMediaType(&any, &full));
  // A null pointer in place of the partial type asks for nothing and matches as well.
  EXPECT_TRUE(MatchMediaType(nullptr, &full));
  CMediaType video(MEDIATYPE_Video);
  EXPECT_TRUE(MatchMediaType(&video, &full));
  CMediaType audio(MEDIATYPE_Audio);
  EXPECT_FALSE(MatchMediaType(&audio, &full));
  CMediaType other = video;
  other.SetSubtype(&MEDIASUBTYPE_YUY2);
  EXPECT_FALSE(MatchMediaType(&other, &full));
  CMediaType sameFormat = full;
  EXPECT_TRUE(MatchMediaType(&sameFormat, &full));
  // The copy has a block of its own, so the write does not reach `full`. One differing field in
  // the block is enough to end the match once a format type is given.
  reinterpret_cast<VIDEOINFOHEADER*>(sameFormat.Format())->bmiHeader.biWidth = 5;
  EXPECT_FALSE(MatchMediaType(&sameFormat, &full));
}

TEST(MediaTypeFormat, ShortFormatBlocksAreRefusedByEveryReader) {
  struct Case {
    GUID format;
    ULONG size;
  } cases[] = {{FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)},
               {FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2)},
               {FORMAT_MPEG2Video, 132},
               {FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(GuidToString(c.format));
    // Stays video even for the wave format: the readers go by the format type.
    CMediaType mt(MEDIATYPE_Video);
    mt.SetFormatType(&c.format);
    // One byte too short. Every reader is tried on each block, including those meant for another
    // format.
    mt.AllocFormatBuffer(c.size - 1);
    EXPECT_EQ(VideoInfo(mt), nullptr);
    EXPECT_EQ(VideoInfo2(mt), nullptr);
    EXPECT_EQ(Mpeg2VideoInfo(mt), nullptr);
    EXPECT_EQ(WaveFormat(mt), nullptr);
    EXPECT_EQ(BitmapHeader(mt), nullptr);
    mt.AllocFormatBuffer(c.size);
    bool read = VideoInfo(mt) || VideoInfo2(mt) || Mpeg2VideoInfo(mt) || WaveFormat(mt);
    EXPECT_TRUE(read);
  }
}

TEST(MediaTypeFormat, TrailingBytesAClaimedLengthWouldReachPastAreRefused) {
  CMediaType mpeg2(MEDIATYPE_Video);
  mpeg2.SetFormatType(&FORMAT_MPEG2Video);
  auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(mpeg2.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
  // The structure has room for 4 bytes of sequence header after its fixed 132, so a length of 4
  // just fits and 5 reaches one byte past the block.
  info->cbSequenceHeader = 4;
  EXPECT_NE(Mpeg2VideoInfo(mpeg2), nullptr);
  reinterpret_cast<MPEG2VIDEOINFO*>(mpeg2.Format())->cbSequenceHeader = 5;
  EXPECT_EQ(Mpeg2VideoInfo(mpeg2), nullptr);

  CMediaType wave(MEDIATYPE_Audio);
  wave.SetFormatType(&FORMAT_WaveFormatEx);
  auto* wf = reinterpret_cast<WAVEFORMATEX*>(wave.AllocFormatBuffer(sizeof(WAVEFORMATEX) + 2));
  // Claims 3 extra bytes where the block has 2 after the structure.
  wf->cbSize = 3;
  EXPECT_EQ(WaveFormat(wave), nullptr);
}

TEST(MediaTypeFormat, ForgedGigabyteFormatLengthIsOutOfMemoryNotACopy) {
  BYTE small[8] = {};
  AM_MEDIA_TYPE forged;
  forged.formattype = FORMAT_VideoInfo;
  // Claims 3 GiB while the pointer leads to 8 bytes, so the copy must fail before it reads from
  // the source.
  forged.cbFormat = 0xC0000000u;
  forged.pbFormat = small;
  AM_MEDIA_TYPE copy;
  EXPECT_EQ(CopyMediaType(&copy, &forged), E_OUTOFMEMORY);
  // A failed copy has to leave a type that can still be freed.
  FreeMediaType(copy);
  EXPECT_EQ(CreateMediaType(&forged), nullptr);
  CMediaType wrapped(forged);
  // A constructor cannot return an error, so the failure shows as an invalid type with no format.
  EXPECT_FALSE(wrapped.IsValid());
  EXPECT_EQ(wrapped.FormatLength(), 0u);
}

TEST(MediaTypeCopy, DeepCopiesFormatAndHoldsTheUnknown) {
  struct Counted : ComObject<IUnknown> {};
  auto* unk = new Counted;
  CMediaType src(MEDIATYPE_Video);
  BYTE bytes[3] = {1, 2, 3};
  src.SetFormat(bytes, 3);
  src.pUnk = unk;
  // `pUnk` was set directly, so the reference it stands for is added by hand. The count goes from
  // 1 to 2 here, to 3 with the copy, and back to 2 when the copy is deleted.
  unk->AddRef();
  AM_MEDIA_TYPE* copy = CreateMediaType(&src);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pbFormat, src.pbFormat);
  EXPECT_EQ(std::memcmp(copy->pbFormat, bytes, 3), 0);
  EXPECT_EQ(copy->pUnk, unk);
  DeleteMediaType(copy);
  src.pUnk->Release();
  // Cleared because its reference was just given back; otherwise the destructor of `src` would
  // release it a second time. The last Release below then brings the count from 1 to 0.
  src.pUnk = nullptr;
  EXPECT_EQ(unk->Release(), 0u);
}

TEST(HResultNames, GraphCodesHaveTheirNames) {
  EXPECT_STREQ(HResultName(VFW_E_NOT_CONNECTED), "VFW_E_NOT_CONNECTED");
  EXPECT_EQ(DescribeHResult(VFW_S_NO_MORE_ITEMS), "VFW_S_NO_MORE_ITEMS (0x00040103)");
  // A code without a name is described by its number alone.
  EXPECT_EQ(DescribeHResult(MakeHResult(0x80001234u)), "0x80001234");
  EXPECT_STREQ(EventCodeName(EC_COMPLETE), "EC_COMPLETE");
}

}  // namespace

// The decoder's input acceptance and its offered output types.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mpeg4dec/filter/input_media_types.h"
#include "mpeg4dec/filter/output_media_types.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/mediatype.h"

namespace mpeg4dec {
namespace {

// A video type with a format block of `formatType` whose fixed part is
// followed by `extra` bytes (for MPEG-2 video: the sequence header).
CMediaType VideoType(const GUID& subtype, const GUID& formatType, uint32_t compression,
                     const std::vector<uint8_t>& extra = {}) {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  mt.SetFormatType(&formatType);
  // The length of the format's structure, 88 for FORMAT_VideoInfo. The extra bytes start right
  // behind it, where DecoderConfiguration is expected to find them.
  const ULONG fixed = MinimumFormatSize(formatType);
  BYTE* block = mt.AllocFormatBuffer(fixed + ULONG(extra.size()));
  if (!extra.empty()) std::memcpy(block + fixed, extra.data(), extra.size());
  BITMAPINFOHEADER* bmi = nullptr;
  if (formatType == FORMAT_VideoInfo) bmi = &reinterpret_cast<VIDEOINFOHEADER*>(block)->bmiHeader;
  if (formatType == FORMAT_VideoInfo2) bmi = &reinterpret_cast<VIDEOINFOHEADER2*>(block)->bmiHeader;
  if (formatType == FORMAT_MPEG2Video) {
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(block);
    // Kept equal to the bytes really appended, so that the type is consistent unless a test
    // changes the field afterwards.
    info->cbSequenceHeader = ULONG(extra.size());
    bmi = &info->hdr.bmiHeader;
  }
  // A format without a bitmap header, such as FORMAT_WaveFormatEx in the WaveFormat case, goes
  // back with neither size nor compression.
  if (bmi == nullptr) return mt;
  bmi->biSize = sizeof(BITMAPINFOHEADER);
  bmi->biWidth = 352;
  bmi->biHeight = 288;
  bmi->biCompression = compression;
  return mt;
}

GUID Fourcc(const char* text) { return FourccGuid(MakeFourcc(text)); }

// One row of the acceptance table. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct AcceptCase {
  std::string name;
  GUID subtype;
  GUID format;
  uint32_t compression;
  HRESULT expected;
};

class InputAcceptance : public testing::TestWithParam<AcceptCase> {};

TEST_P(InputAcceptance, AnswersAsListed) {
  const AcceptCase& c = GetParam();
  EXPECT_EQ(CheckInputMediaType(VideoType(c.subtype, c.format, c.compression)), c.expected);
}

// Gives 70 rows: 12 subtypes in 3 formats, 10 compressions in 3 variants, and 4 single refusals.
std::vector<AcceptCase> AcceptCases() {
  std::vector<AcceptCase> cases;
  for (const char* code : {"dx50", "DX50", "divx", "DIVX", "xvid", "XVID", "MP4V", "mp4v", "mp4s", "MP4S", "H263", "h263"}) {
    for (const GUID* format : {&FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_MPEG2Video}) {
      const std::string kind = *format == FORMAT_VideoInfo ? "Vih" : *format == FORMAT_VideoInfo2 ? "Vih2" : "Mpeg2";
      // Compression stays 0, so the subtype alone has to earn the acceptance, in each of the three
      // formats.
      cases.push_back({std::string("Subtype_") + code + "_" + kind, Fourcc(code), *format, 0, S_OK});
    }
  }
  // Any subtype is taken for one of these bitmap compressions.
  for (const char* code : {"DX50", "3IV2", "H263", "I263", "S263", "h263", "s263", "EM4S", "DIVX", "mp4v"}) {
    cases.push_back({std::string("Compression_") + code, Fourcc(code), FORMAT_VideoInfo, MakeFourcc(code), S_OK});
    // GUID_NULL leaves the compression as the only ground for acceptance. The MPEG-2 row below has
    // the same two values and is still refused: in that format the compression does not count.
    cases.push_back({std::string("Compression2_") + code, GUID_NULL, FORMAT_VideoInfo2, MakeFourcc(code), S_OK});
    cases.push_back({std::string("CompressionMpeg2_") + code, GUID_NULL, FORMAT_MPEG2Video, MakeFourcc(code),
                     VFW_E_TYPE_NOT_ACCEPTED});
  }
  cases.push_back({"UnlistedSubtypeAndCompression", Fourcc("WMV3"), FORMAT_VideoInfo, MakeFourcc("WMV3"),
                   VFW_E_TYPE_NOT_ACCEPTED});
  // The same code passes as a subtype in the first loop. The two lists differ, so a code added to
  // one is not thereby in the other.
  cases.push_back({"LowerCaseXvidCompressionOnly", GUID_NULL, FORMAT_VideoInfo, MakeFourcc("xvid"),
                   VFW_E_TYPE_NOT_ACCEPTED});
  cases.push_back({"YV12Uncompressed", MEDIASUBTYPE_YV12, FORMAT_VideoInfo, MakeFourcc("YV12"),
                   VFW_E_TYPE_NOT_ACCEPTED});
  // A listed subtype is not enough by itself; the format also has to be one of the video
  // structures.
  cases.push_back({"WaveFormat", Fourcc("mp4v"), FORMAT_WaveFormatEx, 0, VFW_E_TYPE_NOT_ACCEPTED});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, InputAcceptance, testing::ValuesIn(AcceptCases()),
                         [](const auto& info) { return info.param.name; });

TEST(InputAcceptance, RefusesOtherMajorTypes) {
  // Acceptable in every respect until the major type is changed, so the refusal can only come from
  // that.
  CMediaType mt = VideoType(Fourcc("mp4v"), FORMAT_VideoInfo, 0);
  mt.SetType(&MEDIATYPE_Audio);
  EXPECT_EQ(CheckInputMediaType(mt), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(InputAcceptance, RefusesFormatBlocksShorterThanTheirStructure) {
  for (const GUID* format : {&FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_MPEG2Video}) {
    CMediaType mt = VideoType(Fourcc("XVID"), *format, 0);
    // One byte under the limit, for example 87 where FORMAT_VideoInfo needs 88. Code that reads
    // the structure relies on this refusal.
    mt.ReallocFormatBuffer(MinimumFormatSize(*format) - 1);
    EXPECT_EQ(CheckInputMediaType(mt), VFW_E_TYPE_NOT_ACCEPTED);
  }
}

TEST(InputAcceptance, NullBlocksAreRefusedAndMpeg2ReportsTheMissingPointer) {
  for (const GUID* format : {&FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_MPEG2Video}) {
    CMediaType mt = VideoType(Fourcc("XVID"), *format, 0);
    mt.ResetFormatBuffer();
    // With no block at all the answer depends on the format: E_POINTER for MPEG-2 video, the
    // ordinary refusal for the other two.
    EXPECT_EQ(CheckInputMediaType(mt), *format == FORMAT_MPEG2Video ? E_POINTER : VFW_E_TYPE_NOT_ACCEPTED);
  }
}

TEST(InputAcceptance, RefusesASequenceHeaderLongerThanTheBlock) {
  CMediaType mt = VideoType(Fourcc("XVID"), FORMAT_MPEG2Video, 0, std::vector<uint8_t>(20, 0xAB));
  // The block holds 20 header bytes but now claims 21. Taking the field at its word would read one
  // byte past the end, so the type is refused and no configuration comes out of it either.
  reinterpret_cast<MPEG2VIDEOINFO*>(mt.Format())->cbSequenceHeader = 21;
  EXPECT_EQ(CheckInputMediaType(mt), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_TRUE(DecoderConfiguration(mt).empty());
}

TEST(DecoderConfiguration, IsTheSequenceHeaderOfAnMpeg2VideoBlock) {
  std::vector<uint8_t> header(20);
  // The bytes run from 0x10 to 0x23 without a repeat, so a wrong offset or a lost byte shows up in
  // the comparison.
  for (size_t i = 0; i < header.size(); ++i) header[i] = uint8_t(0x10 + i);
  const CMediaType mt = VideoType(Fourcc("XVID"), FORMAT_MPEG2Video, 0, header);
  EXPECT_EQ(CheckInputMediaType(mt), S_OK);
  EXPECT_EQ(DecoderConfiguration(mt), header);
}

TEST(DecoderConfiguration, IsWhatFollowsTheFixedVideoInfoHeaders) {
  const std::vector<uint8_t> vol = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0x20};
  EXPECT_EQ(DecoderConfiguration(VideoType(Fourcc("mp4v"), FORMAT_VideoInfo, 0, vol)), vol);
  EXPECT_EQ(DecoderConfiguration(VideoType(Fourcc("mp4v"), FORMAT_VideoInfo2, 0, vol)), vol);
  // Here the type is accepted for its compression only, and the trailing bytes must be found just
  // the same.
  EXPECT_EQ(DecoderConfiguration(VideoType(GUID_NULL, FORMAT_VideoInfo, MakeFourcc("3IV2"), vol)), vol);
}

TEST(DecoderConfiguration, AnExact88ByteVideoInfoHeaderCarriesNone) {
  const CMediaType mt = VideoType(Fourcc("mp4v"), FORMAT_VideoInfo, 0);
  // 48 bytes of VIDEOINFOHEADER fields and a 40-byte BITMAPINFOHEADER. The assertion secures the
  // premise: nothing follows the structure, so the configuration has to be empty.
  ASSERT_EQ(mt.FormatLength(), 88u);
  EXPECT_TRUE(DecoderConfiguration(mt).empty());
}

TEST(DecoderConfiguration, H263TypesCarryNone) {
  const std::vector<uint8_t> d263 = {'V', 'L', 'R', 'N', 0, 10, 0};
  // The seven trailing bytes are present in both types, yet must not be passed on as a
  // configuration.
  EXPECT_TRUE(DecoderConfiguration(VideoType(Fourcc("H263"), FORMAT_VideoInfo, 0, d263)).empty());
  EXPECT_TRUE(DecoderConfiguration(VideoType(Fourcc("s263"), FORMAT_VideoInfo, MakeFourcc("s263"), d263)).empty());
  EXPECT_TRUE(IsH263InputType(VideoType(Fourcc("s263"), FORMAT_VideoInfo, MakeFourcc("s263"))));
  // An s263 compression does not turn an mp4v subtype into H.263.
  EXPECT_FALSE(IsH263InputType(VideoType(Fourcc("mp4v"), FORMAT_VideoInfo, MakeFourcc("s263"))));
}

TEST(DecoderConfiguration, RefusedTypesCarryNone) {
  // Three bytes follow the header, but acceptance comes first: a type the input refuses yields no
  // configuration.
  EXPECT_TRUE(DecoderConfiguration(VideoType(Fourcc("WMV3"), FORMAT_VideoInfo, 0, {1, 2, 3})).empty());
}

// ---- output types ----------------------------------------------------------

VIDEOINFOHEADER2 Picture(int32_t width, int32_t height, REFERENCE_TIME frameTime = 400000) {
  // Zeroed first, so the aspect ratio, rectangles and image size that the tests find in a built
  // type cannot have come from here. The error rate of 7 is a marker that must reach the output
  // type unchanged.
  VIDEOINFOHEADER2 picture{};
  picture.bmiHeader.biWidth = width;
  picture.bmiHeader.biHeight = height;
  picture.AvgTimePerFrame = frameTime;
  picture.dwBitErrorRate = 7;
  return picture;
}

// What the offered list must hold at one position.
struct OutputCase {
  int position;
  GUID subtype;
  GUID format;
  uint32_t compression;
  int bitCount;
};

class OfferedOutputType : public testing::TestWithParam<OutputCase> {};

TEST_P(OfferedOutputType, DescribesThePictureInItsFormat) {
  const OutputCase& c = GetParam();
  CMediaType mt;
  ASSERT_EQ(BuildOutputMediaType(c.position, Picture(352, 288), false, &mt), S_OK);
  EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
  EXPECT_EQ(mt.subtype, c.subtype);
  EXPECT_EQ(mt.formattype, c.format);
  EXPECT_FALSE(mt.bTemporalCompression);
  const BITMAPINFOHEADER* bmi = BitmapHeader(mt);
  ASSERT_NE(bmi, nullptr);
  EXPECT_EQ(bmi->biSize, 40u);
  EXPECT_EQ(bmi->biPlanes, 1);
  EXPECT_EQ(bmi->biWidth, 352);
  EXPECT_EQ(bmi->biHeight, 288);
  EXPECT_EQ(bmi->biCompression, c.compression);
  EXPECT_EQ(bmi->biBitCount, c.bitCount);
  // For YV12, 12 * 352 * 288 / 8 = 152064 bytes; for RGB32 it is 405504.
  const DWORD size = DWORD(c.bitCount * 352 * 288 / 8);
  EXPECT_EQ(bmi->biSizeImage, size);
  EXPECT_EQ(mt.lSampleSize, size);
  // Whatever the decoder offers, its own check has to accept.
  EXPECT_EQ(CheckOutputMediaType(mt), S_OK);
  // The tests take a null VideoInfo2 to mean the older structure, which has no aspect ratio or
  // interlace fields to look at.
  if (const VIDEOINFOHEADER2* v2 = VideoInfo2(mt)) {
    // 352 and 288 share the divisor 32, which leaves 11:9.
    EXPECT_EQ(v2->dwPictAspectRatioX, 11u);
    EXPECT_EQ(v2->dwPictAspectRatioY, 9u);
    EXPECT_EQ(v2->dwCopyProtectFlags, 1u);
    EXPECT_EQ(v2->dwInterlaceFlags, 0u);
    EXPECT_EQ(v2->rcTarget.right, 352);
    EXPECT_EQ(v2->dwBitRate, DWORD(uint64_t(size) * 10'000'000 / 400000));
  } else {
    const VIDEOINFOHEADER* v = VideoInfo(mt);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->rcSource.bottom, 288);
    EXPECT_EQ(v->AvgTimePerFrame, 400000);
    EXPECT_EQ(v->dwBitErrorRate, 7u);
    EXPECT_EQ(v->dwBitRate, DWORD(uint64_t(size) * 10'000'000 / 400000));
  }
}

std::vector<OutputCase> OutputCases() {
  // The row order is the order of the offered list, so reordering it changes what each position
  // means in the tests below.
  const struct {
    GUID subtype;
    uint32_t compression;
    int bits;
  } rows[6] = {{MEDIASUBTYPE_YUY2, MakeFourcc("YUY2"), 16}, {MEDIASUBTYPE_YV12, MakeFourcc("YV12"), 12},
               {MEDIASUBTYPE_UYVY, MakeFourcc("UYVY"), 16}, {MEDIASUBTYPE_RGB24, BI_RGB, 24},
               {MEDIASUBTYPE_RGB32, BI_RGB, 32},            {MEDIASUBTYPE_RGB555, BI_RGB, 16}};
  std::vector<OutputCase> cases;
  for (int p = 0; p < 12; ++p) {
    // The six subtypes come twice, first with VIDEOINFOHEADER2 and then with VIDEOINFOHEADER.
    // Position 7 is row 1 in the second half: YV12 with the older structure.
    const auto& row = rows[p % 6];
    cases.push_back({p, row.subtype, p < 6 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo, row.compression, row.bits});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Positions, OfferedOutputType, testing::ValuesIn(OutputCases()),
                         [](const auto& info) { return "Position" + std::to_string(info.param.position); });

TEST(OfferedOutputType, PositionsOutsideTheListAreRefused) {
  CMediaType mt;
  EXPECT_EQ(BuildOutputMediaType(-1, Picture(352, 288), false, &mt), E_INVALIDARG);
  // Twelve is one past the last position. VFW_S_NO_MORE_ITEMS is a success code, so a caller
  // walking the list has to compare with S_OK; SUCCEEDED would not end the walk.
  EXPECT_EQ(BuildOutputMediaType(12, Picture(352, 288), false, &mt), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(BuildOutputMediaType(0, Picture(352, 288), false, nullptr), E_POINTER);
}

TEST(OfferedOutputType, AspectRatioIsReducedByTheCommonDivisor) {
  // The divisors are 120, 144, 16 and 160. The last row has a negative height, whose sign must not
  // reach the unsigned ratio.
  const struct {
    int32_t w, h;
    DWORD x, y;
  } rows[] = {{1920, 1080, 16, 9}, {720, 576, 5, 4}, {176, 144, 11, 9}, {640, -480, 4, 3}};
  for (const auto& r : rows) {
    CMediaType mt;
    ASSERT_EQ(BuildOutputMediaType(1, Picture(r.w, r.h), false, &mt), S_OK);
    EXPECT_EQ(VideoInfo2(mt)->dwPictAspectRatioX, r.x) << r.w << "x" << r.h;
    EXPECT_EQ(VideoInfo2(mt)->dwPictAspectRatioY, r.y) << r.w << "x" << r.h;
  }
}

TEST(OfferedOutputType, VmrDeinterlacingMarksOnlyTheVideoInfo2TypesInterlaced) {
  CMediaType v2, v1;
  // Positions 2 and 8 are both UYVY, once with each structure. Only VIDEOINFOHEADER2 has a field
  // for interlacing, so for position 8 there is just the format to check.
  ASSERT_EQ(BuildOutputMediaType(2, Picture(720, 576), true, &v2), S_OK);
  ASSERT_EQ(BuildOutputMediaType(8, Picture(720, 576), true, &v1), S_OK);
  EXPECT_EQ(VideoInfo2(v2)->dwInterlaceFlags, 0x81u);
  EXPECT_EQ(v1.formattype, FORMAT_VideoInfo);
}

TEST(OfferedOutputType, NoBitRateWithoutAFrameDuration) {
  CMediaType mt;
  // The frame duration is the divisor in the rate, so zero has to be caught before dividing.
  ASSERT_EQ(BuildOutputMediaType(7, Picture(352, 288, 0), false, &mt), S_OK);
  EXPECT_EQ(VideoInfo(mt)->dwBitRate, 0u);
}

TEST(OfferedOutputType, PicturesBeyondTheSizeLimitOfferNothing) {
  CMediaType mt;
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the limit cannot be tested on a 32-bit
  // product.
  EXPECT_EQ(BuildOutputMediaType(4, Picture(65536, 65536), false, &mt), E_FAIL);
  // A small area with one side just over 8192: the limit applies to each side, not to the area.
  EXPECT_EQ(BuildOutputMediaType(4, Picture(8193, 16), false, &mt), E_FAIL);
  // The largest square allowed. In RGB32 it takes 268435456 bytes, but 2^31 when counted in bits,
  // which is more than a signed 32-bit integer holds.
  EXPECT_EQ(BuildOutputMediaType(4, Picture(8192, 8192), false, &mt), S_OK);
  EXPECT_EQ(VideoInfo2(mt)->bmiHeader.biSizeImage, 8192u * 8192u * 4u);
}

// The code is not always the subtype's own name: IYUV gives I420 and RGB32 gives BGR4. NV12 has no
// entry and gives kNoFourcc.
TEST(SubtypeToFourcc, MapsEveryConvertibleSubtype) {
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_IYUV), MakeFourcc("I420"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_YV12), MakeFourcc("YV12"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_YUY2), MakeFourcc("YUY2"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_YVYU), MakeFourcc("YUYV"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_UYVY), MakeFourcc("UYVY"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_RGB32), MakeFourcc("BGR4"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_RGB24), MakeFourcc("BGR3"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_RGB555), MakeFourcc("R555"));
  EXPECT_EQ(SubtypeToFourcc(MEDIASUBTYPE_RGB565), MakeFourcc("R565"));
  EXPECT_EQ(SubtypeToFourcc(Fourcc("NV12")), kNoFourcc);
}

TEST(CheckOutputMediaType, RefusesYvyuWhichTheEngineCannotWrite) {
  CMediaType mt;
  ASSERT_EQ(BuildOutputMediaType(0, Picture(352, 288), false, &mt), S_OK);
  // Only the subtype changes, so the block is still a valid one. SubtypeToFourcc does map YVYU,
  // which shows that having a mapping is not enough to be accepted here.
  mt.SetSubtype(&MEDIASUBTYPE_YVYU);
  EXPECT_EQ(CheckOutputMediaType(mt), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(CheckOutputMediaType, RefusesBadBlocksAndForeignTypes) {
  CMediaType mt;
  // Position 6 is YUY2 with VIDEOINFOHEADER. Each copy below spoils one thing, and mt itself has
  // to stay good for the next copy.
  ASSERT_EQ(BuildOutputMediaType(6, Picture(352, 288), false, &mt), S_OK);
  CMediaType noBlock = mt;
  noBlock.ResetFormatBuffer();
  // A missing block has its own error code, unlike the other refusals here.
  EXPECT_EQ(CheckOutputMediaType(noBlock), E_INVALIDARG);
  CMediaType shortBlock = mt;
  // 60 bytes end inside the bitmap header, short of the 88 needed.
  shortBlock.ReallocFormatBuffer(60);
  EXPECT_EQ(CheckOutputMediaType(shortBlock), VFW_E_TYPE_NOT_ACCEPTED);
  CMediaType huge = mt;
  reinterpret_cast<VIDEOINFOHEADER*>(huge.Format())->bmiHeader.biWidth = 65536;
  EXPECT_EQ(CheckOutputMediaType(huge), VFW_E_TYPE_NOT_ACCEPTED);
  CMediaType mpeg2 = mt;
  // The block is still a VIDEOINFOHEADER; the format GUID alone decides the refusal.
  mpeg2.SetFormatType(&FORMAT_MPEG2Video);
  EXPECT_EQ(CheckOutputMediaType(mpeg2), VFW_E_TYPE_NOT_ACCEPTED);
  CMediaType nv12 = mt;
  const GUID sub = Fourcc("NV12");
  nv12.SetSubtype(&sub);
  EXPECT_EQ(CheckOutputMediaType(nv12), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(ResizeVideoInfo2Type, KeepsTheFormatAndDescribesTheNewSize) {
  CMediaType current;
  ASSERT_EQ(BuildOutputMediaType(1, Picture(352, 288), false, &current), S_OK);
  CMediaType resized;
  // The flag asks for interlacing, which current did not have, so the result must take it from the
  // argument and not from the old type.
  ASSERT_EQ(ResizeVideoInfo2Type(current, 176, 144, true, &resized), S_OK);
  const VIDEOINFOHEADER2* v2 = VideoInfo2(resized);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(resized.subtype, MEDIASUBTYPE_YV12);
  EXPECT_EQ(v2->bmiHeader.biWidth, 176);
  EXPECT_EQ(v2->bmiHeader.biHeight, 144);
  // 176 * 144 * 12 / 8 = 38016 bytes, worked out anew for the smaller picture at the bit count of
  // YV12.
  EXPECT_EQ(v2->bmiHeader.biSizeImage, 176u * 144u * 12u / 8u);
  EXPECT_EQ(resized.lSampleSize, 176u * 144u * 12u / 8u);
  EXPECT_EQ(v2->rcSource.right, 176);
  EXPECT_EQ(v2->dwPictAspectRatioX, 11u);
  EXPECT_EQ(v2->dwInterlaceFlags, 0x81u);
  // The source type must come through untouched. The size limit of 8192 holds for resizing too,
  // hence the failure at 9000.
  EXPECT_EQ(VideoInfo2(current)->bmiHeader.biWidth, 352);
  EXPECT_EQ(ResizeVideoInfo2Type(current, 9000, 144, false, &resized), E_FAIL);
}

}  // namespace
}  // namespace mpeg4dec

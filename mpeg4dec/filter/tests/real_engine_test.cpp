// The decoder filter with the real engine on FFmpeg-made elementary
// streams: picture count and coding types against ffprobe, YV12 pictures
// against libavcodec, the packed and RGB outputs against libswscale's
// conversion of the filter's own YV12 pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/tests/swscale_reference.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/filter/tests/halcyd_rig.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/es_cut.h"
#include "tests/support/test_data.h"

namespace halcyd_test {
namespace {

constexpr REFERENCE_TIME kFrame = 400000;

struct Stream {
  const char* file;
  dshow_test::EsKind kind;
  const char* subtype;
};

const Stream kStreams[] = {
    {"es_mpeg4.m4v", dshow_test::EsKind::Mpeg4Part2, "mp4v"},
    {"es_mpeg4_interlaced.m4v", dshow_test::EsKind::Mpeg4Part2, "XVID"},
    {"es_mpeg4_qpel_gmc.m4v", dshow_test::EsKind::Mpeg4Part2, "DX50"},
    {"es_h263.263", dshow_test::EsKind::H263, "H263"},
};

// The pict_type column of an ffprobe frames oracle, as 0 I, 1 P, 2 B.
std::vector<int> OracleTypes(const std::string& file) {
  std::ifstream in(test_support::TestDataPath(file + ".frames.csv"));
  std::string line;
  std::getline(in, line);
  std::vector<int> types;
  while (std::getline(in, line)) {
    std::stringstream row(line);
    std::string index, type;
    std::getline(row, index, ',');
    std::getline(row, type, ',');
    types.push_back(type == "I" ? 0 : type == "P" ? 1 : type == "B" ? 2 : 3);
  }
  return types;
}

struct Decoded {
  std::vector<dshow_test::CapturedSample> samples;
  std::vector<int> types;  // from IDecoderFrameInfo, while each picture was the last out
};

// Feeds the stream sample by sample into a filter with the real engine
// connected in `subtype`, reading each new picture's record at once. The
// sink answers a dynamic format change with `dynamicAnswers` in turn. The
// first `prerollSamples` samples come as a seek sends them: preroll, before
// time 0.
Decoded DecodeThroughFilter(const Stream& stream, const GUID& subtype, std::vector<HRESULT> dynamicAnswers = {},
                            int* reconnects = nullptr, int prerollSamples = 0) {
  Decoded out;
  const std::vector<uint8_t> data = test_support::ReadTestData(stream.file);
  HalcydRig rig;
  rig.sink->dynamicQueryAnswers = std::move(dynamicAnswers);
  EXPECT_EQ(rig.ConnectInput(CompressedType(stream.subtype, 352, 288)), S_OK);
  CMediaType accepted(MEDIATYPE_Video);
  accepted.SetSubtype(&subtype);
  rig.sink->accepted = {accepted};
  EXPECT_EQ(rig.ConnectOutput(), S_OK);
  EXPECT_EQ(rig.Pause(), S_OK);
  ComPtr<mpeg4dec::IDecoderFrameInfo> frameInfo;
  rig.filterRef->QueryInterface(mpeg4dec::IID_IDecoderFrameInfo, frameInfo.ReleaseAndGetVoidAddress());
  // The record belongs to the picture being delivered only while it is.
  rig.sink->onReceive = [&](IMediaSample*) {
    mpeg4dec::DecodedFrameInfo* info = nullptr;
    frameInfo->GetFrameInfo(&info);
    out.types.push_back(info ? info->picture_coding_type : -1);
  };
  int i = 0;
  for (const auto& piece : dshow_test::CutElementaryStream(data, stream.kind)) {
    FeedSample s;
    s.bytes.assign(data.begin() + ptrdiff_t(piece.offset), data.begin() + ptrdiff_t(piece.offset + piece.size));
    s.start = (i - prerollSamples) * kFrame;
    s.stop = *s.start + kFrame;
    s.preroll = i < prerollSamples;
    ++i;
    EXPECT_EQ(rig.Feed(s), S_OK);
  }
  EXPECT_EQ(rig.EndOfStream(), S_OK);
  out.samples = rig.sink->Samples();
  if (reconnects) *reconnects = rig.graph->reconnectCalls;
  return out;
}

class RealEngine : public testing::TestWithParam<Stream> {};

TEST_P(RealEngine, Yv12PicturesMatchFfmpeg) {
  const Stream& stream = GetParam();
  const Decoded ours = DecodeThroughFilter(stream, MEDIASUBTYPE_YV12);
  const std::vector<int> oracleTypes = OracleTypes(stream.file);
  ASSERT_EQ(ours.samples.size(), oracleTypes.size());
  ASSERT_EQ(ours.types.size(), oracleTypes.size());
  for (size_t n = 0; n < oracleTypes.size(); ++n) EXPECT_EQ(ours.types[n], oracleTypes[n]) << "picture " << n;
  const auto theirs = mpeg4dec_test::DecodeWithLibavcodec(test_support::TestDataPath(stream.file));
  ASSERT_EQ(theirs.size(), ours.samples.size());
  for (size_t n = 0; n < theirs.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const auto& sample = ours.samples[n];
    ASSERT_EQ(sample.actual, LONG(352 * 288 * 3 / 2));
    if (n > 0) {
      EXPECT_GT(sample.start, ours.samples[n - 1].start);
    }
    // YV12 carries V before U; libavcodec's picture is I420.
    mpeg4dec_test::I420Picture picture;
    picture.width = 352;
    picture.height = 288;
    const size_t luma = 352 * 288, chroma = luma / 4;
    picture.samples.assign(sample.bytes.begin(), sample.bytes.begin() + ptrdiff_t(luma));
    picture.samples.insert(picture.samples.end(), sample.bytes.begin() + ptrdiff_t(luma + chroma),
                           sample.bytes.begin() + ptrdiff_t(luma + 2 * chroma));
    picture.samples.insert(picture.samples.end(), sample.bytes.begin() + ptrdiff_t(luma),
                           sample.bytes.begin() + ptrdiff_t(luma + chroma));
    EXPECT_EQ(mpeg4dec_test::FirstDifference(int(n), picture, theirs[n]), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealEngine, testing::ValuesIn(kStreams), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// Pictures of preroll samples are decoded as references and not shown;
// every picture after them is, including those the engine still held in
// its reorder queue when a preroll picture left it, and the last ones,
// drained at the end of the stream behind preroll pictures.
TEST(RealEnginePreroll, EveryPictureAfterThePrerollSamplesIsShown) {
  const Stream& stream = kStreams[0];
  const size_t pictures = OracleTypes(stream.file).size();
  for (size_t preroll = 1; preroll < pictures; preroll += 3) {
    SCOPED_TRACE("preroll samples " + std::to_string(preroll));
    const Decoded ours = DecodeThroughFilter(stream, MEDIASUBTYPE_YV12, {}, nullptr, int(preroll));
    EXPECT_EQ(ours.samples.size(), pictures - preroll);
  }
  const Decoded last = DecodeThroughFilter(stream, MEDIASUBTYPE_YV12, {}, nullptr, int(pictures - 1));
  ASSERT_EQ(last.samples.size(), 1u);
  EXPECT_EQ(last.samples[0].start, 0);
}

struct OutputCase {
  const char* name;
  GUID subtype;
  colorconv_test::T type;
  AVPixelFormat sws;
  int bytesPerPixel;
  bool bottomUp;
};

class RealEngineOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(RealEngineOutput, MatchesLibswscaleOfTheFiltersOwnYv12) {
  const OutputCase& c = GetParam();
  const Stream& stream = kStreams[0];
  const Decoded yv12 = DecodeThroughFilter(stream, MEDIASUBTYPE_YV12);
  const Decoded converted = DecodeThroughFilter(stream, c.subtype);
  ASSERT_EQ(converted.samples.size(), yv12.samples.size());
  const int w = 352, h = 288;
  const size_t luma = size_t(w) * h, chroma = luma / 4;
  for (size_t n = 0; n < yv12.samples.size(); n += 7) {
    SCOPED_TRACE("picture " + std::to_string(n));
    const auto& src = yv12.samples[n].bytes;
    colorconv_test::Planes420 planes;
    planes.width = w;
    planes.height = h;
    planes.y.assign(src.begin(), src.begin() + ptrdiff_t(luma));
    planes.v.assign(src.begin() + ptrdiff_t(luma), src.begin() + ptrdiff_t(luma + chroma));
    planes.u.assign(src.begin() + ptrdiff_t(luma + chroma), src.begin() + ptrdiff_t(luma + 2 * chroma));
    const std::vector<uint8_t> reference = colorconv_test::Swscale(planes, c.sws, c.bytesPerPixel);
    const auto& ours = converted.samples[n];
    ASSERT_EQ(size_t(ours.actual), reference.size());
    const size_t row = size_t(w) * c.bytesPerPixel;
    for (int y = 0; y < h; ++y) {
      // RGB comes bottom-up: its first row is the picture's last.
      const int from = c.bottomUp ? h - 1 - y : y;
      const std::string diff = colorconv_test::FirstDifference(c.type, ours.bytes.data() + row * size_t(from),
                                                               reference.data() + row * size_t(y), size_t(w));
      ASSERT_EQ(diff, "") << "row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RealEngineOutput,
    testing::Values(
        OutputCase{"Uyvy", MEDIASUBTYPE_UYVY, colorconv_test::T::Uyvy, AV_PIX_FMT_UYVY422, 2, false},
        OutputCase{"Yuy2", MEDIASUBTYPE_YUY2, colorconv_test::T::Yuy2, AV_PIX_FMT_YUYV422, 2, false},
        OutputCase{"Rgb32", MEDIASUBTYPE_RGB32, colorconv_test::T::Rgb32, AV_PIX_FMT_BGRA, 4, true},
        OutputCase{"Rgb24", MEDIASUBTYPE_RGB24, colorconv_test::T::Rgb24, AV_PIX_FMT_BGR24, 3, true},
        OutputCase{"Rgb555", MEDIASUBTYPE_RGB555, colorconv_test::T::Rgb555, AV_PIX_FMT_RGB555LE, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a picture size that changes mid-stream ---------------------------------

const Stream kSizeChange = {"es_mpeg4_sizechange.m4v", dshow_test::EsKind::Mpeg4Part2, "mp4v"};
constexpr LONG kLarge = 352 * 288 * 3 / 2;
constexpr LONG kSmall = 176 * 144 * 3 / 2;

// Pictures ffprobe shows from the second encoding (the second video
// object layer header onwards).
size_t OracleSmallPictures() {
  const std::vector<uint8_t> data = test_support::ReadTestData(kSizeChange.file);
  // Each encoding starts with a visual object sequence header.
  const uint8_t vol[] = {0x00, 0x00, 0x01, 0xB0};
  auto first = std::search(data.begin(), data.end(), std::begin(vol), std::end(vol));
  auto second = std::search(first + 1, data.end(), std::begin(vol), std::end(vol));
  const size_t split = size_t(second - data.begin());
  std::ifstream in(test_support::TestDataPath(std::string(kSizeChange.file) + ".frames.csv"));
  std::string line;
  std::getline(in, line);
  size_t small = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() > 3 && std::stoull(cells[3]) >= split) ++small;
  }
  return small;
}

TEST(SizeChange, AcceptedDynamicallyTheFirstSmallPictureCarriesTheNewType) {
  int reconnects = 0;
  const Decoded ours = DecodeThroughFilter(kSizeChange, MEDIASUBTYPE_YV12, {S_OK}, &reconnects);
  EXPECT_EQ(reconnects, 0);
  size_t large = 0, small = 0;
  bool typed = false;
  for (const auto& s : ours.samples) {
    if (s.actual == kLarge) {
      EXPECT_EQ(small, 0u) << "a large picture after the change";
      EXPECT_FALSE(s.type.has_value());
      ++large;
      continue;
    }
    ASSERT_EQ(s.actual, kSmall);
    if (small++ == 0) {
      ASSERT_TRUE(s.type.has_value());
      const VIDEOINFOHEADER2* v2 = VideoInfo2(*s.type);
      ASSERT_NE(v2, nullptr);
      EXPECT_EQ(v2->bmiHeader.biWidth, 176);
      EXPECT_EQ(v2->bmiHeader.biHeight, 144);
      EXPECT_EQ(s.type->subtype, MEDIASUBTYPE_YV12);
      typed = true;
    } else {
      EXPECT_FALSE(s.type.has_value());
    }
  }
  EXPECT_TRUE(typed);
  // Every picture of the old size is shown before the new size is
  // reported, the last reference of the old size too, which FFmpeg drops
  // when it starts over at the new size: at most one picture more than
  // FFmpeg shows on either side of the change, none fewer.
  const size_t oracleSmall = OracleSmallPictures();
  const size_t oracleLarge = OracleTypes(kSizeChange.file).size() - oracleSmall;
  EXPECT_GE(large, oracleLarge);
  EXPECT_LE(large, oracleLarge + 1);
  EXPECT_GE(small, oracleSmall);
  EXPECT_LE(small, oracleSmall + 1);
}

TEST(SizeChange, RefusedTheRunningGraphCannotReconnectAndTheOldTypeStays) {
  int reconnects = 0;
  const Decoded ours = DecodeThroughFilter(kSizeChange, MEDIASUBTYPE_YV12, {S_FALSE}, &reconnects);
  EXPECT_EQ(reconnects, 1);
  ASSERT_GE(ours.samples.size(), 19u);
  for (const auto& s : ours.samples) {
    EXPECT_EQ(s.actual, kLarge);
    EXPECT_FALSE(s.type.has_value());
  }
}

// H.263+ with advanced intra coding from FFmpeg, which adds modified
// quantisation: no picture comes out, and the filter says how many were
// skipped and for which tool.
TEST(RealEngineRefusals, PicturesOfAToolTheEngineLacksAreCountedWithTheTool) {
  const Stream stream{"m4d_h263p_aic_mq.263", dshow_test::EsKind::H263, "H263"};
  HalcydRig rig;
  ASSERT_EQ(rig.ConnectInput(CompressedType(stream.subtype, 352, 288)), S_OK);
  ASSERT_EQ(rig.ConnectOutput(), S_OK);
  ASSERT_EQ(rig.Pause(), S_OK);
  ComPtr<mpeg4dec::IDecoderRefusals> refusals;
  ASSERT_EQ(rig.filterRef->QueryInterface(mpeg4dec::IID_IDecoderRefusals, refusals.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(refusals->GetRefusedPictures(nullptr), E_POINTER);
  mpeg4dec::RefusedPictures refused{};
  const std::vector<uint8_t> data = test_support::ReadTestData(stream.file);
  int i = 0;
  for (const auto& piece : dshow_test::CutElementaryStream(data, stream.kind)) {
    FeedSample s;
    s.bytes.assign(data.begin() + ptrdiff_t(piece.offset), data.begin() + ptrdiff_t(piece.offset + piece.size));
    s.start = i++ * kFrame;
    s.stop = *s.start + kFrame;
    EXPECT_EQ(rig.Feed(s), S_OK);
  }
  ASSERT_EQ(refusals->GetRefusedPictures(&refused), S_OK);
  EXPECT_GE(refused.pictures, i - 1);  // the last may wait for the end
  EXPECT_EQ(rig.EndOfStream(), S_OK);
  ASSERT_EQ(refusals->GetRefusedPictures(&refused), S_OK);
  EXPECT_EQ(refused.pictures, i);
  EXPECT_EQ(refused.tools, mpeg4dec::ToolBit(mpeg4dec::UnsupportedTool::ModifiedQuantisation));
  EXPECT_TRUE(rig.sink->Samples().empty());
}

}  // namespace
}  // namespace halcyd_test

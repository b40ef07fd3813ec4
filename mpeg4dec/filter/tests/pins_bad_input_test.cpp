// Broken input through the decoder's pins: format blocks that lie about
// their size, pictures too large to size a buffer for, configuration bytes
// of the wrong kind, and mutated elementary streams through the real
// engine.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/filter/tests/halcyd_rig.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "spl/tests/mutation.h"
#include "tests/dshow/es_cut.h"
#include "tests/support/test_data.h"

// Only the loop over streams built here runs; no fixture rows.
namespace spl_test {
// A parameterized suite that is defined but never instantiated counts as a failure in googletest;
// this exempts the one suite that gets no rows here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserMutation);
}

namespace halcyd_test {
namespace {

// The bytes of es_mpeg4.m4v before its first picture: the visual object
// sequence, visual object and video object layer headers.
std::vector<uint8_t> Mpeg4Headers() {
  // Everything in front of the first 00 00 01 B6 start code is returned. If the code is not found,
  // std::search yields the end and the whole file comes back; if it stands at offset 0, the result
  // is empty, which a caller has to check for.
  const std::vector<uint8_t> data = test_support::ReadTestData("es_mpeg4.m4v");
  const uint8_t vop[] = {0x00, 0x00, 0x01, 0xB6};
  const auto at = std::search(data.begin(), data.end(), std::begin(vop), std::end(vop));
  return {data.begin(), at};
}

// Only major type and subtype are set and there is no format block, so the sink's wish names a
// pixel format and leaves the size to the filter.
CMediaType YV12Sink() {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetSubtype(&MEDIASUBTYPE_YV12);
  return mt;
}

struct BadTypeCase {
  const char* name;
  // Damages a type that was valid until then, so the refusal can only come from this one change. A
  // plain function pointer is enough because the lambdas below capture nothing.
  void (*spoil)(CMediaType& mt);
  HRESULT expected;  // of the input's CheckMediaType
};

class BadInputType : public testing::TestWithParam<BadTypeCase> {};

// The exact code is asked of CheckMediaType alone; for the connection it is enough that it does
// not succeed and leaves the pin unconnected.
TEST_P(BadInputType, IsRefusedWithoutReadingPastTheBlock) {
  HalcydRig rig;
  CMediaType mt = CompressedType("XVID", 352, 288);
  GetParam().spoil(mt);
  EXPECT_EQ(rig.input->CheckMediaType(&mt), GetParam().expected);
  EXPECT_NE(rig.ConnectInput(mt), S_OK);
  EXPECT_FALSE(rig.input->IsConnected());
}

// The short blocks miss their structure by a few bytes: VIDEOINFOHEADER takes 88, so 87 cuts off
// the last byte of its bitmap header.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BadInputType,
    testing::Values(
        BadTypeCase{"ShortVideoInfo", [](CMediaType& mt) { mt.ReallocFormatBuffer(87); }, VFW_E_TYPE_NOT_ACCEPTED},
        BadTypeCase{"NullVideoInfo", [](CMediaType& mt) { mt.ResetFormatBuffer(); }, VFW_E_TYPE_NOT_ACCEPTED},
        BadTypeCase{"ShortVideoInfo2",
                    [](CMediaType& mt) {
                      // The format type has to change along with the length: 100 bytes would hold
                      // a VIDEOINFOHEADER, but VIDEOINFOHEADER2 needs 112.
                      mt.SetFormatType(&FORMAT_VideoInfo2);
                      mt.ReallocFormatBuffer(100);
                    },
                    VFW_E_TYPE_NOT_ACCEPTED},
        BadTypeCase{"NullMpeg2Video",
                    [](CMediaType& mt) {
                      // A missing block is answered differently here: E_POINTER for the MPEG-2
                      // format type, but VFW_E_TYPE_NOT_ACCEPTED in the NullVideoInfo case.
                      mt.SetFormatType(&FORMAT_MPEG2Video);
                      mt.ResetFormatBuffer();
                    },
                    E_POINTER},
        BadTypeCase{"SequenceHeaderLongerThanTheBlock",
                    [](CMediaType& mt) {
                      // The block has 16 bytes beyond the structure while its count claims 1000,
                      // so copying by the count would read far past the end.
                      mt.SetFormatType(&FORMAT_MPEG2Video);
                      mt.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO) + 16);
                      reinterpret_cast<MPEG2VIDEOINFO*>(mt.Format())->cbSequenceHeader = 1000;
                    },
                    VFW_E_TYPE_NOT_ACCEPTED}),
    [](const auto& info) { return std::string(info.param.name); });

// 65536 x 65536 is 2^32 pixels, which becomes 0 in 32-bit arithmetic, so a truncated buffer size
// would look harmlessly small. The input still connects; it is the output that has no type to
// give.
TEST(BadInputType, AHugePictureConnectsItsInputButOffersNoOutput) {
  HalcydRig rig;
  ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", 65536, 65536)), S_OK);
  CMediaType offered;
  // The range takes in positions 1 and 10, which yield types for an ordinary picture in the tests
  // below.
  for (int p = 0; p < 12; ++p) EXPECT_EQ(rig.output->GetMediaType(p, &offered), E_FAIL);
  rig.sink->accepted = {YV12Sink()};
  EXPECT_NE(rig.ConnectOutput(), S_OK);
  EXPECT_FALSE(rig.output->IsConnected());
}

// Starts from a type the filter offered itself and changes only the two dimensions; biSizeImage
// keeps its offered value. Both the check and the actual setting must refuse it.
TEST(BadInputType, AHugeOutputProposalIsRefused) {
  HalcydRig rig;
  ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", 352, 288)), S_OK);
  CMediaType proposal;
  ASSERT_EQ(rig.output->GetMediaType(10, &proposal), S_OK);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(proposal.Format());
  info->bmiHeader.biWidth = 65536;
  info->bmiHeader.biHeight = 65536;
  EXPECT_EQ(rig.output->CheckMediaType(&proposal), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(rig.output->SetOutputType(proposal), VFW_E_TYPE_NOT_ACCEPTED);
}

// ---- configuration bytes --------------------------------------------------------

TEST(InputConfiguration, ConnectionProbesTheCodedSizeFromTheConfiguration) {
  // The container gives 0 x 0, so 352 x 288 can only come from the headers. The bytes are also
  // kept unchanged as the configuration, and finding the size leaves no decoder stream behind.
  HalcydRig rig;
  const std::vector<uint8_t> headers = Mpeg4Headers();
  ASSERT_FALSE(headers.empty());
  ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", 0, 0, headers)), S_OK);
  EXPECT_EQ(rig.filter->State().config, headers);
  EXPECT_EQ(rig.filter->State().inputFormat.bmiHeader.biWidth, 352);
  EXPECT_EQ(rig.filter->State().inputFormat.bmiHeader.biHeight, 288);
  EXPECT_EQ(rig.filter->State().inputFormat.AvgTimePerFrame, 400000);
  EXPECT_FALSE(rig.filter->Holder().HasStream());
  CMediaType offered;
  ASSERT_EQ(rig.output->GetMediaType(1, &offered), S_OK);
  // The probed size has to reach the offered output types too, not just the filter's own state.
  EXPECT_EQ(VideoInfo2(offered)->bmiHeader.biWidth, 352);
}

// With nothing to go by, connecting still succeeds, and the output side has a definite size and a
// 40 ms frame duration to work with.
TEST(InputConfiguration, WithoutSizeOrConfigurationThePictureIsTakenAsQvga) {
  HalcydRig rig;
  ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", 0, 0, {}, 0)), S_OK);
  EXPECT_EQ(rig.filter->State().inputFormat.bmiHeader.biWidth, 320);
  EXPECT_EQ(rig.filter->State().inputFormat.bmiHeader.biHeight, 240);
  EXPECT_EQ(rig.filter->State().inputFormat.AvgTimePerFrame, 400000);
}

// Asking about a type must have no side effects: a graph may query many types on a connected pin,
// and taking over their bytes would pair the running stream with foreign headers.
TEST(InputConfiguration, OnlyTheConnectedTypeSuppliesIt) {
  HalcydRig rig;
  const std::vector<uint8_t> headers = Mpeg4Headers();
  ASSERT_EQ(rig.ConnectInput(CompressedType("mp4v", 352, 288, headers)), S_OK);
  // Types merely asked about, accepted or not, leave it alone.
  const std::vector<uint8_t> other = {0x00, 0x00, 0x01, 0xB0, 0x08};
  CMediaType queried = CompressedType("DIVX", 176, 144, other);
  EXPECT_EQ(rig.input->QueryAccept(&queried), S_OK);
  CMediaType refused = CompressedType("WMV3", 176, 144, other);
  EXPECT_EQ(rig.input->QueryAccept(&refused), S_FALSE);
  EXPECT_EQ(rig.filter->State().config, headers);
  // Disconnecting drops the bytes, so they cannot leak into the next connection.
  EXPECT_EQ(rig.input->Disconnect(), S_OK);
  EXPECT_TRUE(rig.filter->State().config.empty());
}

// The connection is accepted all the same; just the extra bytes are left out of the state.
TEST(InputConfiguration, H263TypesIgnoreTheirConfigurationBytes) {
  HalcydRig rig;
  const std::vector<uint8_t> d263 = {'F', 'F', 'M', 'P', 0, 10, 0};
  ASSERT_EQ(rig.ConnectInput(CompressedType("H263", 352, 288, d263)), S_OK);
  EXPECT_TRUE(rig.filter->State().config.empty());
}

// ---- mutated streams through the real engine -------------------------------------

constexpr size_t kPiecesPerMutant = 25;

// The first pictures of an elementary fixture, with their headers.
std::vector<uint8_t> Head(const char* file, dshow_test::EsKind kind) {
  // With more than 25 pieces, the cut falls at the offset of piece 25, which keeps pieces 0 to 24.
  // The prefix begins at byte 0, so the headers come along. The size check also guards that index.
  const std::vector<uint8_t> data = test_support::ReadTestData(file);
  const auto pieces = dshow_test::CutElementaryStream(data, kind);
  if (pieces.size() <= kPiecesPerMutant) return data;
  return {data.begin(), data.begin() + ptrdiff_t(pieces[kPiecesPerMutant].offset)};
}

// Apart from the setup nothing is asserted: results of feeding and flushing are ignored, since a
// broken stream may rightly fail. The test is that the run comes to an end. Sizes, format,
// discontinuities and flushes are drawn from the given generator, so an added or moved draw
// changes what a given seed replays.
void RunThroughFilter(const std::vector<uint8_t>& mutant, std::mt19937& rng, dshow_test::EsKind kind,
                      const char* subtype) {
  static const GUID* const kOutputs[] = {&MEDIASUBTYPE_YV12, &MEDIASUBTYPE_UYVY, &MEDIASUBTYPE_RGB32,
                                         &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB555};
  HalcydRig rig;
  rig.sink->countOnly = true;
  // A size from the container that the stream may contradict.
  const int32_t width = rng() % 2 ? 352 : int32_t(16 + rng() % 400);
  // Half of the runs get 288, the others 16 to 315; the width is drawn likewise from 352 or 16 to
  // 415.
  const int32_t height = rng() % 2 ? 288 : int32_t(16 + rng() % 300);
  ASSERT_EQ(rig.ConnectInput(CompressedType(subtype, width, height)), S_OK);
  CMediaType out(MEDIATYPE_Video);
  // The divisor has to match the number of entries in kOutputs.
  out.SetSubtype(kOutputs[rng() % 5]);
  rig.sink->accepted = {out};
  ASSERT_EQ(rig.ConnectOutput(), S_OK);
  ASSERT_EQ(rig.Pause(), S_OK);
  int i = 0;
  // The mutant is cut afresh, because a mutation can create, destroy or move start codes and the
  // offsets of the intact stream no longer fit.
  for (const auto& piece : dshow_test::CutElementaryStream(mutant, kind)) {
    FeedSample s;
    s.bytes.assign(mutant.begin() + ptrdiff_t(piece.offset), mutant.begin() + ptrdiff_t(piece.offset + piece.size));
    s.start = i * 400000;
    s.stop = (i + 1) * 400000;
    s.discontinuity = rng() % 16 == 0;
    ++i;
    rig.Feed(s);
    // About one sample in 32 is followed by a flush, so the engine also has to resume in the
    // middle of damaged data.
    if (rng() % 32 == 0) {
      rig.input->BeginFlush();
      rig.input->EndFlush();
    }
  }
  // Ending the stream also takes the drain path over whatever the damaged data left in the engine.
  rig.EndOfStream();
}

// The kind decides how the bytes are cut and the subtype what the filter is told; the two have to
// describe the same codec.
TEST(FilterMutation, Mpeg4PartTwo) {
  spl_test::RunMutants(Head("es_mpeg4.m4v", dshow_test::EsKind::Mpeg4Part2),
                       [](const std::vector<uint8_t>& m, std::mt19937& rng) {
                         RunThroughFilter(m, rng, dshow_test::EsKind::Mpeg4Part2, "XVID");
                       });
}

TEST(FilterMutation, Mpeg4Interlaced) {
  spl_test::RunMutants(Head("es_mpeg4_interlaced.m4v", dshow_test::EsKind::Mpeg4Part2),
                       [](const std::vector<uint8_t>& m, std::mt19937& rng) {
                         RunThroughFilter(m, rng, dshow_test::EsKind::Mpeg4Part2, "mp4v");
                       });
}

// H.263 has its own picture start codes, so both the fixture and each mutant are cut by that kind.
TEST(FilterMutation, H263) {
  spl_test::RunMutants(Head("es_h263.263", dshow_test::EsKind::H263),
                       [](const std::vector<uint8_t>& m, std::mt19937& rng) {
                         RunThroughFilter(m, rng, dshow_test::EsKind::H263, "H263");
                       });
}

}  // namespace
}  // namespace halcyd_test

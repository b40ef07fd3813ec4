// MPEG-4 visual and VC-1 as PES payload: the PES payload detector finds them
// in a program stream and their headers are parsed in place, at their true
// file offsets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/es_kind.h"
#include "spl/pes/detect_streams.h"
#include "spl/tests/mpeg4_run.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ps_run.h"
#include "spl/tests/vc1_builder.h"
#include "spl/tests/vc1_run.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// The elementary stream in PES packets of `chunk` bytes, each behind a pack header.
std::vector<uint8_t> ProgramStream(uint8_t streamId, const std::vector<uint8_t>& es, size_t chunk = 2000) {
  std::vector<uint8_t> file;
  int64_t scr = 0;
  for (size_t at = 0; at < es.size(); at += chunk) {
    const std::vector<uint8_t> payload(es.begin() + static_cast<std::ptrdiff_t>(at),
                                       es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + chunk)));
    file = Join({file, PackHeader(scr += 1000), PesPacket(streamId, payload, WithPts(scr))});
  }
  return file;
}

// Offsets of every start code with this value in the file.
std::vector<int64_t> StartCodesIn(const std::vector<uint8_t>& file, uint8_t code) {
  std::vector<int64_t> offsets;
  for (size_t i = 0; i + 4 <= file.size(); ++i)
    if (file[i] == 0 && file[i + 1] == 0 && file[i + 2] == 1 && file[i + 3] == code) offsets.push_back(int64_t(i));
  return offsets;
}

TEST(Mpeg4InProgramStream, VideoStreamIsDetectedAndItsVopsParsedInPlace) {
  const auto es = test_support::ReadTestData("es_mpeg4.m4v");
  const auto file = ProgramStream(0xE0, es);
  PSProcessor processor;
  MuxRecorder heard;
  RunSessionLike(processor, file, heard);
  ASSERT_EQ(heard.streams.size(), 1u);
  EXPECT_EQ(heard.streams[0].format, "MPEG-4 visual");
  // Every VOP of the file, at the offset of its start code in the program stream.
  EXPECT_EQ(RunMpeg4(es).All<SPL_MPEG4::MPEG4HdrVidObjPlane>().size(), heard.streams[0].headers.size());
  EXPECT_EQ(heard.streams[0].headers, StartCodesIn(file, 0xB6));
}

std::vector<uint8_t> Vc1Stream() {
  Vc1Seq seq;
  seq.interlace = 1;
  Vc1EntryPoint ep;
  ep.dquant = 1;
  std::vector<std::vector<uint8_t>> parts = {Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep)};
  for (uint32_t i = 0; i < 30; ++i) {
    Vc1Picture p;
    p.fcm = i % 3 == 2 ? 3 : 0;
    p.ptype = i % 5 == 0 ? 6 : 0;
    p.fptype = 3;
    p.macroblockBytes = 300 + 97 * i;
    parts.push_back(Vc1PictureBytes(seq, ep, p));
  }
  return Concat(parts);
}

// VC-1 travels in program streams as stream id 0xFD (extended stream id).
TEST(Vc1InProgramStream, ExtendedStreamIsDetectedAndItsPicturesParsedInPlace) {
  const auto es = Vc1Stream();
  const auto file = ProgramStream(0xFD, es, 700);
  PSProcessor processor;
  MuxRecorder heard;
  RunSessionLike(processor, file, heard);
  ASSERT_EQ(heard.streams.size(), 1u);
  EXPECT_EQ(heard.streams[0].format, "VC-1");
  EXPECT_EQ(heard.streams[0].headers, StartCodesIn(file, 0x0D));
  EXPECT_EQ(heard.streams[0].headers.size(), 30u);
}

TEST(Vc1InProgramStream, DetectorFindsVc1WithItsHint) {
  SPL::DetectStreams detector(SPL::StreamID(0, 0xE0, 0, 0x1011, true), SPL::ESKind_VC1);
  const auto es = Vc1Stream();
  for (size_t at = 0; at < es.size(); at += 184)
    detector.Feed(es.data() + at, static_cast<uint32_t>(std::min<size_t>(184, es.size() - at)), at % 1840 == 0);
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_VC1);
}

}  // namespace

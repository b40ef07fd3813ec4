// DVD LPCM and sub-picture sub-streams: their headers, and the streams that
// announce one header per packet however the packet is cut into pieces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/lpcm/lpcm_hdr.h"
#include "spl/lpcm/lpcm_stream.h"
#include "spl/lpcm/lpcm_stream_descriptor.h"
#include "spl/subp/subp_hdr.h"
#include "spl/subp/subp_stream.h"
#include "spl/subp/subp_stream_descriptor.h"

namespace {

using SPL_LPCM::LPCMHdr;

// One header and the values expected from it. When valid is false the last three members are not
// checked.
struct LpcmCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool valid;
  uint32_t samplingFrequency;
  uint8_t quantization;
  uint8_t channels;
};

// The sixth byte packs, from the top, two bits of quantization, two of sampling frequency, a
// reserved bit and three bits of channel count less one. So 0x95 is 10 01 0 101: 24 bits, 96 kHz
// and 6 channels. The refused cases set the reserved bit there (0x09), set one in the fifth byte
// (0x20), or stop one byte short.
const LpcmCase kLpcmCases[] = {
    {"StereoAt48kHz16Bit", {0xA0, 0x07, 0x00, 0x01, 0x00, 0x01, 0x80}, true, 48000, 16, 2},
    // The code 2 is 44.1 kHz.
    {"At44100Hz", {0xA0, 0x07, 0x00, 0x01, 0x00, 0x21, 0x80}, true, 44100, 16, 2},
    {"At96kHz24Bit", {0xA1, 0x01, 0x00, 0x01, 0x00, 0x95, 0x80}, true, 96000, 24, 6},
    {"At32kHz20Bit", {0xA1, 0x01, 0x00, 0x01, 0x00, 0x70, 0x80}, true, 32000, 20, 1},
    // Code 3 of quantization_word_length is reserved.
    {"ReservedQuantization", {0xA1, 0x01, 0x00, 0x01, 0x00, 0xC0, 0x80}, true, 48000, 0, 1},
    {"FirstReservedBitRefused", {0xA0, 0x07, 0x00, 0x01, 0x20, 0x01, 0x80}, false, 0, 0, 0},
    {"SecondReservedBitRefused", {0xA0, 0x07, 0x00, 0x01, 0x00, 0x09, 0x80}, false, 0, 0, 0},
    {"SixBytesRefused", {0xA0, 0x07, 0x00, 0x01, 0x00, 0x01}, false, 0, 0, 0},
};

class LpcmHeader : public testing::TestWithParam<LpcmCase> {};

TEST_P(LpcmHeader, Parses) {
  const LpcmCase& c = GetParam();
  LPCMHdr header;
  EXPECT_EQ(header.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.valid);
  // A refused header has no field values worth comparing.
  if (!c.valid) return;
  EXPECT_EQ(header.SamplingFrequency, c.samplingFrequency);
  EXPECT_EQ(header.Quantization, c.quantization);
  EXPECT_EQ(header.Channels, c.channels);
}

INSTANTIATE_TEST_SUITE_P(Cases, LpcmHeader, testing::ValuesIn(kLpcmCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the raw codes as well as a derived value: number_of_audio_channels stays 1 here, although
// the same bytes give two channels in the table above.
TEST(LpcmHeaderFields, AreReadAndDerived) {
  const uint8_t bytes[] = {0xA0, 0x07, 0x00, 0x01, 0x00, 0x01, 0x80};
  LPCMHdr header;
  ASSERT_TRUE(header.Parse(bytes, sizeof bytes));
  EXPECT_EQ(header.sub_stream_id, 0xA0);
  EXPECT_EQ(header.number_of_frame_header, 7);
  EXPECT_EQ(header.first_acces_unit_pointer, 1);
  EXPECT_EQ(header.quantization_word_length, 0);
  EXPECT_EQ(header.audio_sampling_frequency, 0);
  EXPECT_EQ(header.number_of_audio_channels, 1);
  EXPECT_EQ(header.dynamic_range_control, 0x80);
  // This is 7 times 16666, in step with the seven frame headers the second byte counts.
  EXPECT_EQ(header.Duration, 116662u);
}

TEST(SubPictureHeader, TakesTheFirstSixteenBitsUnlessBothBytesAreZero) {
  const uint8_t unit[] = {0x20, 0x00, 0x12};
  const uint8_t zero[] = {0x00, 0x00, 0x12};
  SPL_SUBP::SUBPHdr header;
  ASSERT_TRUE(header.Parse(unit, sizeof unit));
  // The first byte is the high one.
  EXPECT_EQ(header.spu_word, 0x2000u);
  EXPECT_FALSE(header.Parse(zero, sizeof zero));
  // One byte cannot fill the 16-bit word, so even a good start is refused.
  EXPECT_FALSE(header.Parse(unit, 1));
}

TEST(LpcmProbe, KeepsTheLastHeaderItRecognisedAndACopyKeepsIt) {
  const uint8_t first[] = {0xA0, 0x07, 0x00, 0x01, 0x00, 0x01, 0x80};
  // Differs from the first header in its frame count, 9 instead of 7, and in the reserved bit that
  // gets it refused. The count read back at the end therefore shows which header was kept.
  const uint8_t refused[] = {0xA0, 0x09, 0x00, 0x01, 0x20, 0x01, 0x80};
  SPL_LPCM::LPCMStreamDescriptor probe;
  EXPECT_FALSE(probe.IsDetected());
  ASSERT_TRUE(probe.Detect(first, sizeof first));
  EXPECT_FALSE(probe.Detect(refused, sizeof refused));
  const SPL_LPCM::LPCMStreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetHeader().number_of_frame_header, 7);
}

// No bytes are ever given to this probe: a new one, a reset one and a copy must all report
// detection.
TEST(SubPictureProbe, IsDetectedFromTheStartAndStaysSo) {
  SPL_SUBP::SUBPStreamDescriptor probe;
  EXPECT_TRUE(probe.IsDetected());
  probe.Reset();
  EXPECT_TRUE(probe.IsDetected());
  EXPECT_TRUE(SPL_SUBP::SUBPStreamDescriptor(probe).IsDetected());
}

// Offsets and first flags of the headers a sub-stream announced.
class HeaderRecorder : public SPL::BaseNotify {
 public:
  // Reads only what the base event offers, without asking for a header type, so the same recorder
  // serves both the LPCM and the sub-picture tests.
  void Notify(SPL::StreamStateHelper* source) override {
    offsets.push_back(source->GetEvent()->GetOffset());
    sizes.push_back(source->GetEvent()->GetSize());
  }
  std::vector<int64_t> offsets;
  std::vector<uint32_t> sizes;
};

// One call to Process. The file offset is separate from the position in the packet bytes, so the
// same 40 bytes can stand at several places in the file; from + size must stay within the packet.
struct Piece {
  int64_t offset;
  uint32_t from;  // into the packet bytes
  uint32_t size;
  bool unitStart;
};

// The pieces are fed in order to one stream, and headers lists the file offsets at which it must
// announce one.
struct PieceCase {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<int64_t> headers;
};

// Pieces of LPCM packets of 40 bytes, a header repeated: the bytes at 20
// pass the header test too.
const PieceCase kPieceCases[] = {
    {"OneHeaderPerPacket", {{100, 0, 40, true}, {500, 0, 40, true}}, {100, 500}},
    // The continuation of a packet looks like a header but is none.
    {"ContinuationsAreNoHeaders", {{100, 0, 20, true}, {120, 20, 20, false}, {500, 0, 40, true}}, {100, 500}},
    // A header cut by a buffer boundary is announced whole, at its start.
    {"HeaderCutByABufferBoundary", {{100, 0, 3, true}, {103, 3, 2, false}, {105, 5, 35, false}}, {100}},
    // A packet that ends before its header did has none.
    {"PacketShorterThanAHeader", {{100, 0, 3, true}, {500, 0, 40, true}}, {500}},
    {"EmptyPieces", {{100, 0, 0, true}, {100, 0, 0, false}}, {}},
};

class LpcmStreamPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(LpcmStreamPieces, AnnounceOneHeaderAtEachPacketStart) {
  const uint8_t header[] = {0xA0, 0x07, 0x00, 0x01, 0x00, 0x01, 0x80};
  std::vector<uint8_t> packet(40);
  // The header starts again at 7, 14, 21 and so on, so a stream that searched the payload instead
  // of relying on unitStart would announce too many.
  for (size_t i = 0; i < packet.size(); ++i) packet[i] = header[i % sizeof header];
  SPL_LPCM::LPCMStream stream;
  HeaderRecorder recorder;
  stream.AddListener(&recorder);
  // State is carried from call to call: in the case cut into 3, 2 and 35 bytes, the first two
  // pieces hold only 5 of the 7 header bytes, and the third completes them.
  for (const Piece& p : GetParam().pieces) stream.Process(p.offset, packet.data() + p.from, p.size, false, p.unitStart);
  EXPECT_EQ(recorder.offsets, GetParam().headers);
  // Catches a header announced from its first fragment alone, which the offsets would not show.
  for (uint32_t size : recorder.sizes) EXPECT_GE(size, LPCMHdr::kSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, LpcmStreamPieces, testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first piece holds one byte of the two-byte word, so the header is complete only with the
// second piece, yet its offset is still 10. The last piece opens with 0x21 0x07, which would pass
// as a header by itself, but it does not start a packet.
TEST(SubPictureStream, AnnouncesTheFirstBytesOfEachPacketOnly) {
  const uint8_t packet[] = {0x20, 0x00, 0x33, 0x21, 0x07};
  SPL_SUBP::SUBPStream stream;
  HeaderRecorder recorder;
  stream.AddListener(&recorder);
  stream.Process(10, packet, 1, false, true);
  stream.Process(11, packet + 1, 2, false, false);
  stream.Process(13, packet + 3, 2, false, false);
  EXPECT_EQ(recorder.offsets, (std::vector<int64_t>{10}));
}

}  // namespace

// The audio fixtures of testdata/ against FFmpeg's view of them: every frame
// (position, size, duration) of the bare AAC, AC-3 and MPEG audio files, the
// frames of the audio carried in transport and program streams, the SMPTE
// 302M payloads, and the probes the analysis session and the PES payload
// detector run over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/aes3/aes3_hdr.h"
#include "spl/aes3/aes3_stream_descriptor.h"
#include "spl/tests/audio_payloads.h"
#include "spl/tests/audio_run.h"
#include "spl/tests/ts_payloads.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// A CSV oracle read by column name.
class Oracle {
 public:
  explicit Oracle(const std::string& name) : rows_(test_support::ReadCsv(name)) {
    if (rows_.empty()) return;
    for (size_t i = 0; i < rows_[0].size(); ++i) columns_[rows_[0][i]] = i;
  }
  size_t Rows() const { return rows_.empty() ? 0 : rows_.size() - 1; }
  std::string Get(size_t row, const std::string& column) const {
    const auto found = columns_.find(column);
    EXPECT_NE(found, columns_.end()) << "no column " << column;
    if (found == columns_.end()) return "";
    const auto& cells = rows_[row + 1];
    return found->second < cells.size() ? cells[found->second] : "";
  }
  int64_t Number(size_t row, const std::string& column) const {
    const std::string cell = Get(row, column);
    return cell.empty() ? 0 : std::stoll(cell, nullptr, 0);
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  std::map<std::string, size_t> columns_;
};

std::string Name(const std::string& file) {
  std::string name;
  for (char c : file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The audio stream of a multiplex with the given codec, as streams.csv
// lists it.
struct AudioStream {
  int64_t index = -1;
  int64_t id = 0;  // PID, stream id | 0x100, or private sub-stream id
  int32_t samplingRate = 0;
  int32_t channels = 0;
};

AudioStream FindStream(const std::string& file, const std::string& codec) {
  const Oracle streams(file + ".streams.csv");
  for (size_t r = 0; r < streams.Rows(); ++r) {
    if (streams.Get(r, "codec_name") != codec) continue;
    return {streams.Number(r, "index"), streams.Number(r, "id"), static_cast<int32_t>(streams.Number(r, "sample_rate")),
            static_cast<int32_t>(streams.Number(r, "channels"))};
  }
  ADD_FAILURE() << "no " << codec << " stream in " << file;
  return {};
}

// The packets of one stream as frames: durations turned from the stream's
// time base (1/timeBase s) into 100 ns units, position -1 where ffprobe
// gives none.
std::vector<AudioFrame> OracleFrames(const std::string& file, const AudioStream& stream, int64_t timeBase) {
  const Oracle packets(file + ".packets.csv");
  std::vector<AudioFrame> frames;
  for (size_t r = 0; r < packets.Rows(); ++r) {
    if (packets.Number(r, "stream_index") != stream.index) continue;
    const std::string pos = packets.Get(r, "pos");
    frames.push_back({pos.empty() ? -1 : std::stoll(pos), packets.Number(r, "size"),
                      packets.Number(r, "duration") * 10'000'000 / timeBase, stream.samplingRate, stream.channels});
  }
  return frames;
}

std::vector<AudioFrame> WithoutOffsets(std::vector<AudioFrame> frames) {
  for (AudioFrame& f : frames) f.offset = -1;
  return frames;
}

// Which probes accept some data: the AC-3, ADTS and MPEG audio probes.
struct Probes {
  bool ac3 = false;
  bool aac = false;
  bool mpegAudio = false;
  bool operator==(const Probes&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Probes& p) {
  return out << "{ac3 " << p.ac3 << ", aac " << p.aac << ", mpeg audio " << p.mpegAudio << "}";
}

Probes RunProbes(const std::vector<uint8_t>& bytes, size_t limit, bool strict) {
  const uint32_t size = static_cast<uint32_t>(std::min(bytes.size(), limit));
  // The ADTS probe is always strict, as the session and the detector run it.
  return {SPL_AC3::AC3StreamDescriptor().Detect(bytes.data(), size, strict),
          SPL_AAC::AACStreamDescriptor().Detect(bytes.data(), size),
          SPL_AES::AESStreamDescriptor().Detect(bytes.data(), size, strict)};
}

// The session's first read, and the PES detector's buffer for audio streams.
constexpr size_t kSessionProbeBytes = 1'048'575;
constexpr size_t kDetectorProbeBytes = 32'767;

// ---- Bare elementary-stream files, read as the session reads them.

struct RawCase {
  const char* file;
  AudioFormat format;
  const char* codec;
  int64_t timeBase;  // FFmpeg's raw demuxers count time in 1/timeBase s
  Probes session;    // the strict probes the session runs on the first read
};

class RawAudioFixture : public testing::TestWithParam<RawCase> {};

// FFmpeg reads a LAME info frame ("Xing" or "Info" in its side data) as the
// stream's header, not as audio.
bool IsInfoFrame(const std::vector<uint8_t>& bytes, const AudioFrame& frame) {
  const auto begin = bytes.begin() + frame.offset;
  const auto end = begin + std::min<int64_t>(std::min<int64_t>(frame.length, 64), bytes.end() - begin);
  for (const std::string tag : {"Xing", "Info"})
    if (std::search(begin, end, tag.begin(), tag.end()) != end) return true;
  return false;
}

TEST_P(RawAudioFixture, FramesMatchFfprobePackets) {
  const RawCase& c = GetParam();
  const auto bytes = test_support::ReadTestData(c.file);
  ASSERT_FALSE(bytes.empty());
  std::vector<AudioFrame> frames = RunAudio(c.format, bytes);
  std::erase_if(frames, [&](const AudioFrame& f) { return IsInfoFrame(bytes, f); });
  const auto expected = OracleFrames(c.file, FindStream(c.file, c.codec), c.timeBase);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(frames, expected);
}

TEST_P(RawAudioFixture, SessionProbesTellTheFormat) {
  const RawCase& c = GetParam();
  EXPECT_EQ(RunProbes(test_support::ReadTestData(c.file), kSessionProbeBytes, true), c.session);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RawAudioFixture,
    testing::Values(RawCase{"a_aac.aac", AudioFormat::Aac, "aac", 28'224'000, {.aac = true}},
                    RawCase{"a_ac3.ac3", AudioFormat::Ac3, "ac3", 90'000, {.ac3 = true}},
                    RawCase{"a_mp2.mp2", AudioFormat::MpegAudio, "mp2", 14'112'000, {.mpegAudio = true}},
                    RawCase{"a_mp2_lowrate.mp2", AudioFormat::MpegAudio, "mp2", 14'112'000, {.mpegAudio = true}},
                    // Variable bit rate: not recognised, so not refused either.
                    RawCase{"a_mp3.mp3", AudioFormat::MpegAudio, "mp3", 14'112'000, {}}),
    [](const testing::TestParamInfo<RawCase>& info) { return Name(info.param.file); });

// ---- Audio inside transport and program streams, payload piece by piece.

constexpr int64_t kSystemClock = 90'000;

struct PesCase {
  const char* file;
  const char* codec;
};

AudioFormat FormatOf(const std::string& codec) {
  if (codec == "aac") return AudioFormat::Aac;
  if (codec == "ac3") return AudioFormat::Ac3;
  return AudioFormat::MpegAudio;
}

std::vector<PayloadPiece> Payload(const std::string& file, const std::vector<uint8_t>& bytes, int64_t id) {
  const std::string extension = file.substr(file.rfind('.'));
  // Transport streams through the demultiplexer, as the analysis session reads them.
  if (extension == ".ts") return TsDemuxedPayload(bytes, static_cast<uint16_t>(id));
  if (extension == ".m2ts") return TsDemuxedPayload(bytes, static_cast<uint16_t>(id), 192);
  // Program streams: 0x1c0 is stream id 0xC0, 0x80 a sub-stream of private stream 1.
  if (id >= 0x100) return PsPayload(bytes, static_cast<uint8_t>(id & 0xFF));
  return PsPayload(bytes, 0xBD, static_cast<int>(id));
}

class PesAudioFixture : public testing::TestWithParam<PesCase> {
 protected:
  void SetUp() override {
    const PesCase& c = GetParam();
    bytes_ = test_support::ReadTestData(c.file);
    ASSERT_FALSE(bytes_.empty());
    stream_ = FindStream(c.file, c.codec);
    pieces_ = Payload(c.file, bytes_, stream_.id);
    ASSERT_FALSE(pieces_.empty());
  }
  std::vector<uint8_t> bytes_;
  AudioStream stream_;
  std::vector<PayloadPiece> pieces_;
};

TEST_P(PesAudioFixture, FramesMatchFfprobePackets) {
  const PesCase& c = GetParam();
  const auto frames = RunAudioPieces(FormatOf(c.codec), pieces_);
  const auto expected = OracleFrames(c.file, stream_, kSystemClock);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(WithoutOffsets(frames), WithoutOffsets(expected));
  // Each frame lies in the file, after the previous one.
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_LT(frames[i].offset, static_cast<int64_t>(bytes_.size()));
    if (i > 0) {
      EXPECT_GT(frames[i].offset, frames[i - 1].offset);
    }
  }
}

TEST_P(PesAudioFixture, OnlyItsOwnProbeAcceptsThePayload) {
  const Probes expected{.ac3 = FormatOf(GetParam().codec) == AudioFormat::Ac3,
                        .aac = FormatOf(GetParam().codec) == AudioFormat::Aac,
                        .mpegAudio = FormatOf(GetParam().codec) == AudioFormat::MpegAudio};
  EXPECT_EQ(RunProbes(JoinPayload(pieces_), kDetectorProbeBytes, false), expected);
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, PesAudioFixture,
                         testing::Values(PesCase{"ts_mpeg2_mp2.ts", "mp2"}, PesCase{"ts_pcrgap.ts", "mp2"},
                                         PesCase{"ps_mp2.vob", "mp2"}, PesCase{"sys_mpeg1.mpg", "mp2"},
                                         PesCase{"ts_two_programs.ts", "mp2"}, PesCase{"ts_two_programs.ts", "aac"},
                                         PesCase{"ts_h264_aac.ts", "aac"}, PesCase{"ts_mpeg4_aac.ts", "aac"},
                                         PesCase{"ts_h264_slices_hrd.ts", "aac"}, PesCase{"ts_mpeg2_ac3.ts", "ac3"},
                                         PesCase{"ts_mpeg2_ac3_system_b.ts", "ac3"},
                                         PesCase{"m2ts_h264_ac3.m2ts", "ac3"}, PesCase{"ps_ac3.vob", "ac3"}),
                         [](const testing::TestParamInfo<PesCase>& info) {
                           return Name(info.param.file) + "_" + info.param.codec;
                         });

// ---- SMPTE 302M: one AES3 header at the start of each PES payload.

struct Aes3Case {
  const char* file;
  uint8_t sampleSize;
};

class Aes3Fixture : public testing::TestWithParam<Aes3Case> {};

TEST_P(Aes3Fixture, EveryPayloadHeaderGivesItsSizeLayoutAndDuration) {
  const Aes3Case& c = GetParam();
  const auto bytes = test_support::ReadTestData(c.file);
  const AudioStream stream = FindStream(c.file, "s302m");
  const auto payloads = PacketPayloads(TsDemuxedPayload(bytes, static_cast<uint16_t>(stream.id)));
  const Oracle packets(std::string(c.file) + ".packets.csv");
  std::vector<int64_t> sizes, pts;
  for (size_t r = 0; r < packets.Rows(); ++r) {
    if (packets.Number(r, "stream_index") != stream.index) continue;
    sizes.push_back(packets.Number(r, "size"));
    pts.push_back(packets.Number(r, "pts"));
  }
  ASSERT_EQ(payloads.size(), sizes.size());
  SPL_AES3::AES3StreamDescriptor probe;
  for (size_t i = 0; i < payloads.size(); ++i) {
    SCOPED_TRACE("payload " + std::to_string(i));
    SPL_AES3::AES3Hdr h;
    ASSERT_TRUE(h.Parse(payloads[i].data(), static_cast<uint32_t>(payloads[i].size())));
    EXPECT_EQ(int64_t{h.audio_packet_size} + SPL_AES3::kHeaderSize, sizes[i]);
    EXPECT_EQ(payloads[i].size(), static_cast<size_t>(sizes[i]));
    EXPECT_EQ(h.channels, stream.channels);
    EXPECT_EQ(h.sample_size, c.sampleSize);
    // Each sample of each channel takes sample size + 4 bits (SMPTE 302M).
    const int64_t samples = int64_t{h.audio_packet_size} * 8 / (h.channels * (h.sample_size + 4));
    if (i + 1 < pts.size()) {
      EXPECT_EQ(samples * kSystemClock / stream.samplingRate, pts[i + 1] - pts[i]);
    }
    probe.Detect(payloads[i].data(), static_cast<uint32_t>(payloads[i].size()), true);
    EXPECT_EQ(probe.IsStable(), i >= 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, Aes3Fixture,
                         testing::Values(Aes3Case{"ts_s302m.ts", 16}, Aes3Case{"ts_s302m_24.ts", 24}),
                         [](const testing::TestParamInfo<Aes3Case>& info) { return Name(info.param.file); });

}  // namespace

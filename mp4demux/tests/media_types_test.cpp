// The media types of the output pins, field by field, against what FFmpeg
// reads from the same files, and the values the parse leaves in the
// parameter record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

constexpr GUID kSubtypeH264 = MakeGuid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");

// An 'avcC' record's parameter sets with 4-byte start codes.
Bytes StartCodeParameterSets(const Bytes& avcC) {
  // Bytes 0 to 4 of the record are its version, profile, compatibility, level and NAL length size,
  // so the count of sequence parameter sets is at byte 5.
  Bytes out;
  size_t at = 5;
  for (int list = 0; list < 2 && at < avcC.size(); ++list) {
    // The first list's count shares its byte with three reserved bits, so only the low five count:
    // 0xE1 means one set. The picture parameter sets that follow have a count of a whole byte.
    const int count = list == 0 ? avcC[at++] & 0x1F : avcC[at++];
    for (int i = 0; i < count && at + 2 <= avcC.size(); ++i) {
      // Each set is preceded by its length in two bytes, high byte first: 00 19 gives 25 bytes to
      // copy after the start code.
      const size_t length = size_t{avcC[at]} << 8 | avcC[at + 1];
      at += 2;
      out.insert(out.end(), {0, 0, 0, 1});
      out.insert(out.end(), avcC.begin() + static_cast<ptrdiff_t>(at), avcC.begin() + static_cast<ptrdiff_t>(at + length));
      // Leaves `at` on the next set's length or, after the first list, on the count of the second.
      // The outer loop ends there if the record holds nothing more.
      at += length;
    }
  }
  return out;
}

// Gives the first track of the wanted kind, by reference and not as a copy, so `file` has to
// outlive what is returned.
const MP4OutputTrack& Track(const ParsedFile& file, bool video) {
  for (const MP4OutputTrack& t : file.parser.GetOutputTracks())
    if (t.video == video) return t;
  // ADD_FAILURE marks the test as failed but does not stop it, so something has to be returned.
  // The static empty track keeps the reference valid after the return.
  ADD_FAILURE() << "no such pin";
  static const MP4OutputTrack none;
  return none;
}

// Offset 0 is a possible find, so the largest size_t stands for none.
constexpr size_t kNotFound = ~size_t{0};

// Scans the raw bytes for the first place where the four characters stand and does not walk the
// boxes. For a box type the result is the type field's offset, four bytes past the start of the
// box, where its size field is.
size_t Find(const Bytes& file, const char* fourcc) {
  const auto at = std::search(file.begin(), file.end(), fourcc, fourcc + 4);
  return at == file.end() ? kNotFound : static_cast<size_t>(at - file.begin());
}

uint64_t TrackBytes(const std::string& fixture, int32_t trackID) {
  uint64_t bytes = 0;
  for (const OraclePacket& p : Packets(fixture))
    if (p.trackID == trackID) bytes += p.size;
  return bytes;
}

TEST(MediaType, OfH264IsMpeg2VideoInfoWithTheParameterSetsInStartCodeForm) {
  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  const OracleStream stream = Streams("h264_aac.mp4")[0];
  const MP4OutputTrack& t = Track(*file, true);
  const CMediaType& mt = t.mediaType;
  // The oracle gives the configuration as an 'avcC' record in hex, while the media type carries
  // bare parameter sets behind start codes, so the record is converted before it is compared.
  const Bytes sets = StartCodeParameterSets(FromHex(stream.extradata));
  // With no sets at all, the size and content checks below would compare nothing with nothing and
  // pass.
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
  EXPECT_EQ(mt.subtype, kSubtypeH264);
  EXPECT_EQ(mt.formattype, FORMAT_MPEG2Video);
  EXPECT_EQ(mt.bFixedSizeSamples, FALSE);
  EXPECT_EQ(mt.bTemporalCompression, TRUE);
  EXPECT_EQ(mt.lSampleSize, 0u);
  // This must hold before the format block is read through the cast below. The size counts the
  // whole structure, including its last member dwSequenceHeader, where the sets already begin, so
  // the block is longer than the header fields and the sets together.
  ASSERT_EQ(mt.cbFormat, sizeof(MPEG2VIDEOINFO) + sets.size());
  const auto* v = reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat);
  EXPECT_EQ(v->hdr.rcSource.right, stream.width);
  EXPECT_EQ(v->hdr.rcSource.bottom, stream.height);
  EXPECT_EQ(v->hdr.rcTarget.right, stream.width);
  EXPECT_EQ(v->hdr.bmiHeader.biWidth, stream.width);
  EXPECT_EQ(v->hdr.bmiHeader.biHeight, stream.height);
  EXPECT_EQ(v->hdr.bmiHeader.biBitCount, 24);
  EXPECT_EQ(v->hdr.bmiHeader.biPlanes, 1);
  EXPECT_EQ(v->hdr.bmiHeader.biCompression, MakeFourcc("h264"));
  EXPECT_EQ(v->hdr.dwPictAspectRatioX, 4u);  // 320x240 pixels of 1:1
  EXPECT_EQ(v->hdr.dwPictAspectRatioY, 3u);
  // Times are in units of 100 ns, so one second is 10,000,000 and a 25th of it is 400,000.
  EXPECT_EQ(v->hdr.AvgTimePerFrame, 400'000);  // 25 pictures a second
  // Bits over the track's 2 s (the sum of 50 durations, a hair above 2).
  EXPECT_NEAR(v->hdr.dwBitRate, static_cast<double>(TrackBytes("h264_aac.mp4", 1)) / 2.0 * 8, 1.0);
  EXPECT_EQ(v->dwProfile, 100u);  // High
  EXPECT_EQ(v->dwLevel, 13u);
  EXPECT_EQ(v->dwFlags, 4u);      // NAL length size
  EXPECT_EQ(v->cbSequenceHeader, sets.size());
  // The sets start at the dwSequenceHeader member itself and not after sizeof(MPEG2VIDEOINFO),
  // hence offsetof.
  const uint8_t* header = mt.pbFormat + offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
  EXPECT_EQ(Bytes(header, header + v->cbSequenceHeader), sets);
  EXPECT_EQ(t.nalLengthSize, 4);
  EXPECT_EQ(t.tag, FourCC("h264"));
  // The parser gives this duration in 100 ns units, whereas the track's own frameDuration is in
  // seconds.
  EXPECT_DOUBLE_EQ(file->parser.GetFrameDuration(), 400'000.0);
}

// What one fixture's VIDEOINFOHEADER2 type must hold where the oracle's stream entry is not used:
// codes, picture time in 100 ns units, and picture aspect. An aspect of 0 by 0 means that the type
// is expected to leave both fields zero.
struct Info2Case {
  const char* fixture;
  GUID subtype;
  DWORD compression;
  REFERENCE_TIME frameTime;
  DWORD aspectX, aspectY;
  uint32_t tag;
};

class Info2MediaType : public ::testing::TestWithParam<Info2Case> {};

TEST_P(Info2MediaType, CarriesThePictureAndTheConfigurationAfterTheHeader) {
  const Info2Case& c = GetParam();
  auto file = ParseFixture(c.fixture);
  ASSERT_EQ(file->result, S_OK);
  const OracleStream stream = Streams(c.fixture)[0];
  const MP4OutputTrack& t = Track(*file, true);
  const CMediaType& mt = t.mediaType;
  const uint8_t* config = nullptr;
  // The same configuration is checked from two sides: as the tail of the format block, and against
  // the oracle's extradata where there is some.
  const uint32_t configSize = file->parser.GetDecoderConfig(t.trackID, &config);
  EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
  EXPECT_EQ(mt.subtype, c.subtype);
  EXPECT_EQ(mt.formattype, FORMAT_VideoInfo2);
  EXPECT_EQ(mt.bTemporalCompression, TRUE);
  // Here the configuration begins right after the header structure, so the block is exactly the
  // sum of the two sizes. The reads below rely on it.
  ASSERT_EQ(mt.cbFormat, sizeof(VIDEOINFOHEADER2) + configSize);
  const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
  EXPECT_EQ(v->rcSource.left, 0);
  EXPECT_EQ(v->rcSource.right, stream.width);
  EXPECT_EQ(v->rcSource.bottom, stream.height);
  EXPECT_EQ(v->rcTarget.right, stream.width);
  EXPECT_EQ(v->bmiHeader.biWidth, stream.width);
  EXPECT_EQ(v->bmiHeader.biHeight, stream.height);
  EXPECT_EQ(v->bmiHeader.biPlanes, 1);
  EXPECT_EQ(v->bmiHeader.biCompression, c.compression);
  // This field carries ten times the track ID, not a number of colours: track 1 gives 10.
  EXPECT_EQ(v->bmiHeader.biClrUsed, 10u * static_cast<DWORD>(t.trackID));
  EXPECT_EQ(v->dwPictAspectRatioX, c.aspectX);
  EXPECT_EQ(v->dwPictAspectRatioY, c.aspectY);
  EXPECT_EQ(v->AvgTimePerFrame, c.frameTime);
  // Compared with the parser's own average for the track, so this shows that the value is passed
  // on, not that it is right. The H.264 test checks a rate against the packet sizes.
  EXPECT_EQ(v->dwBitRate, file->parser.GetMovie()->GetTrack(t.trackID)->GetAverageBitrate());
  EXPECT_EQ(Bytes(mt.pbFormat + sizeof(VIDEOINFOHEADER2), mt.pbFormat + mt.cbFormat), Bytes(config, config + configSize));
  // For a stream with no extradata in the oracle there is nothing to compare, and only the match
  // between the type and the parser is tested.
  if (!stream.extradata.empty()) {
    EXPECT_EQ(Bytes(config, config + configSize), FromHex(stream.extradata));
  }
  EXPECT_EQ(t.tag, c.tag);
}

// At 15 pictures a second a picture lasts 10,000,000 / 15 = 666,666.67 units, which the type holds
// cut down to 666,666. For the MPEG-4 row the track's tag differs from its compression code: 'mp4
// ' against 'mp4v'.
const Info2Case kInfo2Cases[] = {
    {"mpeg4_mp2.mp4", FourccGuid(MakeFourcc("mp4v")), MakeFourcc("mp4v"), 400'000, 11, 9, FourCC("mp4 ")},
    {"h263_aac.3gp", FourccGuid(MakeFourcc("h263")), MakeFourcc("h263"), 666'666, 0, 0, FourCC("h263")},
    // QuickTime's own entries for H.263.
    {"h263.mov", FourccGuid(MakeFourcc("h263")), MakeFourcc("h263"), 666'666, 0, 0, FourCC("h263")},
    {"h263_upper.mov", FourccGuid(MakeFourcc("h263")), MakeFourcc("h263"), 666'666, 0, 0, FourCC("h263")},
};
// GoogleTest accepts only letters, digits and underscores in a parameter's name, so a file name
// with its dot cannot be used as it is.
INSTANTIATE_TEST_SUITE_P(Demux, Info2MediaType, ::testing::ValuesIn(kInfo2Cases),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

// A QuickTime entry with an AVI code (MOV copies of AVI files keep it, with
// the headers in 'glbl' or only in the first sample) is MPEG-4 Visual as an
// 'mp4v' entry is; other AVI codes are none of FFmpeg's MOV writes.
struct AviCodeCase {
  const char* code;
  bool glbl;  // the headers box kept (else renamed out of the way)
  bool pin;
};

class AviCodeEntry : public ::testing::TestWithParam<AviCodeCase> {};

// Changes a real file in memory and parses the result. Both edits replace four bytes with four
// others, so every box size and data offset in the file stays as it was.
TEST_P(AviCodeEntry, IsMpeg4VisualWithTheGlblHeadersAsConfiguration) {
  const AviCodeCase& c = GetParam();
  Bytes file = test_support::ReadTestData("sweep/xvidb1_drop2.remux.mov");
  const size_t entry = Find(file, "XVID");
  const size_t glbl = Find(file, "glbl");
  ASSERT_NE(entry, kNotFound);
  ASSERT_NE(glbl, kNotFound);
  // The box's size field is the four bytes before its type, high byte first, and counts the whole
  // box with its 8-byte header.
  const uint32_t glblSize = uint32_t{file[glbl - 4]} << 24 | uint32_t{file[glbl - 3]} << 16 |
                            uint32_t{file[glbl - 2]} << 8 | file[glbl - 1];
  // The payload runs from just after the type to the end of the box. With a size of 50, that is
  // the 42 bytes from glbl + 4 up to glbl + 46. It is taken before the type is overwritten below.
  const Bytes headers(file.begin() + static_cast<ptrdiff_t>(glbl + 4),
                      file.begin() + static_cast<ptrdiff_t>(glbl - 4 + glblSize));
  std::memcpy(&file[entry], c.code, 4);
  // 'skip' is a free-space type, so the box keeps its place and length but no longer offers its
  // headers.
  if (!c.glbl) std::memcpy(&file[glbl], "skip", 4);
  auto parsed = Parse(file);
  // For a code that is not taken as MPEG-4 Visual the whole parse ends in E_NOTIMPL, so there is
  // no track to look at.
  if (!c.pin) {
    EXPECT_EQ(parsed->result, E_NOTIMPL);
    return;
  }
  ASSERT_EQ(parsed->result, S_OK);
  const MP4OutputTrack& t = Track(*parsed, true);
  const CMediaType& mt = t.mediaType;
  EXPECT_EQ(mt.subtype, FourccGuid(MakeFourcc("mp4v")));
  EXPECT_EQ(mt.formattype, FORMAT_VideoInfo2);
  EXPECT_EQ(t.tag, FourCC("mp4 "));
  const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
  EXPECT_EQ(v->bmiHeader.biCompression, MakeFourcc("mp4v"));
  EXPECT_EQ(v->bmiHeader.biWidth, 176);
  EXPECT_EQ(v->bmiHeader.biHeight, 144);
  // Without the 'glbl' box the configuration must be empty: the pin still exists, but the type
  // ends with its header.
  const Bytes expected = c.glbl ? headers : Bytes{};
  EXPECT_EQ(Bytes(mt.pbFormat + sizeof(VIDEOINFOHEADER2), mt.pbFormat + mt.cbFormat), expected);
  // Every B-VOP is packed behind its reference: the pictures are typed as
  // shown, B among them.
  int bPictures = 0;
  for (const auto& [offset, r] : parsed->parser.GetSamplesTable().GetSamples())
    if (r->shownKind == FrameKind_B) ++bPictures;
  EXPECT_GT(bPictures, 0);
}

// Codes are tried in upper and lower case, with and without the headers box. The last two rows get
// no pin, although 'mp4s' and 'DX50' look much like the accepted ones.
const AviCodeCase kAviCodeCases[] = {
    {"XVID", true, true},  {"XVID", false, true}, {"xvid", true, true}, {"DIVX", true, true},
    {"divx", false, true}, {"3IV2", true, true},  {"MP4V", true, true}, {"mp4s", true, false},
    {"DX50", true, false},
};
// The suffix is needed for unique names, since 'XVID' is listed twice: it gives XVIDWithGlbl and
// XVIDHeadersInBand.
INSTANTIATE_TEST_SUITE_P(Demux, AviCodeEntry, ::testing::ValuesIn(kAviCodeCases), [](const auto& info) {
  return std::string(info.param.code) + (info.param.glbl ? "WithGlbl" : "HeadersInBand");
});

struct AudioCase {
  const char* fixture;
  WORD formatTag;
  bool configuration;  // the AudioSpecificConfig follows the header
  uint32_t tag;
  int channels;  // the sample entry's count
};

class AudioMediaType : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioMediaType, IsAWaveFormatOfTheStreamsRateAndChannels) {
  const AudioCase& c = GetParam();
  auto file = ParseFixture(c.fixture);
  ASSERT_EQ(file->result, S_OK);
  // In these fixtures the sound is the oracle's second stream, the picture its first.
  const OracleStream stream = Streams(c.fixture)[1];
  const MP4OutputTrack& t = Track(*file, false);
  const CMediaType& mt = t.mediaType;
  const Bytes config = c.configuration ? FromHex(stream.extradata) : Bytes();
  EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
  EXPECT_EQ(mt.subtype, WaveTagGuid(c.formatTag));
  EXPECT_EQ(mt.formattype, FORMAT_WaveFormatEx);
  // The type declares fixed samples of one byte even though the stream is compressed.
  EXPECT_EQ(mt.bFixedSizeSamples, TRUE);
  EXPECT_EQ(mt.lSampleSize, 1u);
  ASSERT_EQ(mt.cbFormat, sizeof(WAVEFORMATEX) + config.size());
  WAVEFORMATEX w;
  std::memcpy(&w, mt.pbFormat, sizeof w);
  EXPECT_EQ(w.wFormatTag, c.formatTag);
  // Taken from the case and not from the oracle, since the sample entry's count can differ from
  // what the stream holds.
  EXPECT_EQ(w.nChannels, c.channels);
  EXPECT_EQ(w.nSamplesPerSec, static_cast<DWORD>(stream.sampleRate));
  // These fields describe 16-bit PCM, not the compressed stream: one channel at 44,100 Hz gives a
  // block of 2 bytes and 88,200 bytes a second.
  EXPECT_EQ(w.wBitsPerSample, 16);
  EXPECT_EQ(w.nBlockAlign, 2 * c.channels);
  EXPECT_EQ(w.nAvgBytesPerSec, w.nSamplesPerSec * w.nBlockAlign);
  EXPECT_EQ(w.cbSize, config.size());
  EXPECT_EQ(Bytes(mt.pbFormat + sizeof(WAVEFORMATEX), mt.pbFormat + mt.cbFormat), config);
  EXPECT_EQ(t.tag, c.tag);
}

const AudioCase kAudioCases[] = {
    {"h264_aac.mp4", 0x00FF, true, FourCC("aac "), 1},
    {"h263_aac.3gp", 0x00FF, true, FourCC("aac "), 1},
    // MPEG audio layer II keeps the MPEG tag; layer III has its own. FFmpeg
    // writes 2 channels into every such sample entry, whatever the stream
    // holds.
    {"mpeg4_mp2.mp4", 0x0050, false, FourCC("mp3 "), 2},
    {"h264_mp3.mp4", 0x0055, false, FourCC("mp3 "), 2},
};
INSTANTIATE_TEST_SUITE_P(Demux, AudioMediaType, ::testing::ValuesIn(kAudioCases),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

// The frame rate is the video track's own, whatever the other tracks last.
TEST(MediaType, TakesTheFrameDurationFromTheVideoTrackAlone) {
  auto file = ParseFixture("h263_aac.3gp");
  ASSERT_EQ(file->result, S_OK);
  const MP4OutputTrack& t = Track(*file, true);
  const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(t.mediaType.pbFormat);
  const CMP4SamplesTable& table = file->parser.GetSamplesTable();
  EXPECT_NE(file->parser.GetDuration(), 0);
  EXPECT_EQ(v->AvgTimePerFrame, 666'666);
  EXPECT_NEAR(t.frameDuration, 1.0 / 15, 1e-7);
  // Shows that the fixture can tell the two apart: dividing the longest track's duration by the
  // number of pictures gives more than 666,667. As an example, 30 pictures in 2 s last 666,667
  // units each, but a sound track of 2.1 s would make that 700,000.
  EXPECT_GT(table.GetLongestDuration() / table.GetTrackSampleCount(t.trackID) * 1e7, 666'667.0);
}

struct ParamCase {
  const char* fixture;
  uint8_t videoTrackID, audioTrackID;
  uint8_t profileLevels;  // all four, 255 without 'iods'
};

class ParsedParameters : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParsedParameters, NameTheTracksThatGotPinsAndTheProfileLevels) {
  const ParamCase& c = GetParam();
  auto file = ParseFixture(c.fixture);
  ASSERT_EQ(file->result, S_OK);
  const tagMP4DemuxerParams& p = file->params;
  EXPECT_EQ(p.videoTrackID, c.videoTrackID);
  EXPECT_EQ(p.audioTrackID, c.audioTrackID);
  EXPECT_EQ(p.visualProfileLevel, c.profileLevels);
  EXPECT_EQ(p.audioProfileLevel, c.profileLevels);
  EXPECT_EQ(p.odProfileLevel, c.profileLevels);
  EXPECT_EQ(p.sceneProfileLevel, c.profileLevels);
  // The IDs in the table are also held against the oracle, so a wrong table row cannot agree with
  // a wrong parse unnoticed.
  for (const OracleStream& s : Streams(c.fixture)) {
    if (s.codecType == "video") {
      EXPECT_EQ(p.videoTrackID, s.trackID);
    } else if (s.codecType == "audio") {
      EXPECT_EQ(p.audioTrackID, s.trackID);
    }
  }
  // Sample descriptions are numbered from 1 in MP4, so this is the track's first.
  const MP4SampleDescription* video = file->parser.GetMovie()->GetTrack(c.videoTrackID)->GetSampleDescription(1);
  EXPECT_EQ(p.videoAverageBitrate, static_cast<int32_t>(video->avgBitrate));
  EXPECT_EQ(p.videoMaxBitrate, static_cast<int32_t>(video->maxBitrate));
  EXPECT_EQ(p.videoBufferSizeDB, static_cast<int32_t>(video->bufferSizeDB));
  EXPECT_EQ(p.fieldRate, 1);  // switches are the client's: the parse leaves them
}

// None of these files has an 'iods' box, so 255 is expected in all four levels. The file that has
// one is tested on its own below.
const ParamCase kParamCases[] = {
    {"mpeg4_mp2.mp4", 1, 2, 255},
    {"h263_aac.3gp", 1, 2, 255},
    {"h264_mp3.mp4", 1, 2, 255},
};
INSTANTIATE_TEST_SUITE_P(Demux, ParsedParameters, ::testing::ValuesIn(kParamCases),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

// With an 'iods' box its profile levels replace the 255s.
TEST(ParsedParameters, TakeTheProfileLevelsOfTheObjectDescriptor) {
  auto file = ParseFixture("h264_aac.mp4");
  ASSERT_EQ(file->result, S_OK);
  const CMP4ObjectDescriptorAtom* iods = file->parser.GetMovie()->GetObjectDescriptor();
  ASSERT_NE(iods, nullptr);
  EXPECT_EQ(file->params.audioProfileLevel, iods->GetAudioProfileLevel());
  EXPECT_EQ(file->params.visualProfileLevel, iods->GetVisualProfileLevel());
  // Without this, a level of 255 in the box would let the equalities above pass with the defaults
  // still in place.
  EXPECT_NE(file->params.audioProfileLevel, 255);
}

}  // namespace
}  // namespace mp4demux

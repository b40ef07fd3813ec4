// Writing boxes: new boxes with their defaults and mandatory children, the
// descriptor writers, and every leaf box of FFmpeg-made files written back
// byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_data_atom.h"
#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using test_support::Bytes;

// Collects what a box writes in memory, so a test can compare it byte for byte. It takes each
// write whole and reports the full length, so a short write never comes into play.
class VectorSink : public MP4WriterSink {
 public:
  HRESULT Write(const uint8_t* source, uint32_t length, uint32_t* written) override {
    bytes.insert(bytes.end(), source, source + length);
    *written = length;
    return S_OK;
  }
  Bytes bytes;
};

// Runs the box's Write through a stream attached to a local sink and returns the bytes the sink
// took. A failed write still returns whatever came before the failure, so pass result wherever
// success matters.
Bytes Written(CMP4BaseAtom& box, HRESULT* result = nullptr) {
  VectorSink sink;
  CMP4BaseStream s;
  s.AttachWriter(&sink);
  const HRESULT hr = box.Write(s);
  if (result) *result = hr;
  return sink.bytes;
}

std::string Text(uint32_t type) {
  // Four characters of the type and a terminating zero.
  char text[5];
  CMP4BaseAtom::TypeToText(type, text);
  return text;
}

// The tree as "type(child child ...)".
std::string Shape(const CMP4BaseAtom& box) {
  std::string out = Text(box.GetType());
  if (auto* c = dynamic_cast<const CMP4ContainerAtom*>(&box)) {
    out += "(";
    // The first child follows the open bracket directly and later ones get a space. A nested
    // container ends in a closing bracket, so the test on the last character still holds after it.
    for (const auto& child : c->GetChildren()) out += (out.back() == '(' ? "" : " ") + Shape(*child);
    out += ")";
  }
  return out;
}

TEST(NewBoxes, TrackGetsItsMandatoryChildrenAndAnEditBoxOnlyWhenAsked) {
  CMP4TrackAtom plain;
  ASSERT_EQ(plain.InitNew(), S_OK);
  EXPECT_EQ(Shape(plain), "trak(tkhd mdia(mdhd hdlr minf(vmhd dinf(dref) stbl(stsd stts stsc stsz stco))))");
  CMP4TrackAtom edited;
  MP4WriterContext context;
  // This value is all that differs from the plain track, and it brings in edts(elst). It is set
  // before InitNew because that call makes the children.
  context.values[2] = 1;
  edited.SetWriterContext(context);
  ASSERT_EQ(edited.InitNew(), S_OK);
  EXPECT_EQ(Shape(edited), "trak(tkhd edts(elst) mdia(mdhd hdlr minf(vmhd dinf(dref) stbl(stsd stts stsc stsz stco))))");
  HRESULT hr = E_FAIL;
  const Bytes bytes = Written(edited, &hr);
  ASSERT_EQ(hr, S_OK);
  // The size a box computes for itself has to match what it writes, or the size fields around it
  // would point to the wrong place.
  EXPECT_EQ(bytes.size(), edited.GetEffectiveSize());
}

TEST(NewBoxes, MovieHeaderOfVersion0Is108Bytes) {
  CMP4MovieHeaderAtom mvhd;
  HRESULT hr = E_FAIL;
  const Bytes bytes = Written(mvhd, &hr);
  ASSERT_EQ(hr, S_OK);
  // 8 bytes of size and type, 4 of version and flags, and 96 of fields. The rate therefore starts
  // at 8 + 4 + 4 * 4 = 28, as 16.16 fixed point, with the 8.8 volume after it.
  ASSERT_EQ(bytes.size(), 108u);
  // Rate 1.0 and volume 1.0 after the four 32-bit fields.
  EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 34), (Bytes{0, 1, 0, 0, 1, 0}));
}

TEST(NewBoxes, ObjectDescriptorListsTrackIDsInRisingOrder) {
  CMP4ObjectDescriptorAtom iods;
  iods.AddTrackID(2);
  iods.AddTrackID(1);
  HRESULT hr = E_FAIL;
  const Bytes bytes = Written(iods, &hr);
  ASSERT_EQ(hr, S_OK);
  // Full box header, then tag and length byte, then 7 fixed bytes, then two entries of 6 bytes
  // each. The length byte counts only what follows it, 7 + 12 = 19, and the entries start at 12 +
  // 2 + 7 = 21.
  ASSERT_EQ(bytes.size(), 12u + 2 + 7 + 12);
  EXPECT_EQ(bytes[12], 0x10);
  EXPECT_EQ(bytes[13], 19);
  EXPECT_EQ(Bytes(bytes.begin() + 21, bytes.end()),
            (Bytes{0x0E, 4, 0, 0, 0, 1, 0x0E, 4, 0, 0, 0, 2}));
}

TEST(NewBoxes, SoundDescriptorWithoutBitrateWrites128000) {
  CMP4ESDAtom esds;
  // The media kind has to be set before writing; without one the write fails, as
  // DescriptorOfAnUnknownMediaKindIsNotWritten shows.
  esds.SetMediaKind(FourCC("soun"));
  esds.SetObjectTypeIndication(0x40);
  esds.SetDecoderSpecificInfo({0x11, 0x90});
  HRESULT hr = E_FAIL;
  const Bytes bytes = Written(esds, &hr);
  ASSERT_EQ(hr, S_OK);
  // Read back, the descriptor gives the defaults it was written with.
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(bytes.data(), bytes.size()), S_OK);
  CMP4BaseAtom header;
  ASSERT_EQ(header.Read(s), S_OK);
  // The generic header is read first and the typed box is built from it. Its own Read then goes on
  // from the same place in the stream, so the order of these calls matters.
  CMP4ESDAtom back(header);
  ASSERT_EQ(back.Read(s), S_OK);
  EXPECT_EQ(back.GetMaxBitrate(), 128000u);
  EXPECT_EQ(back.GetAvgBitrate(), 128000u);
  EXPECT_EQ(back.GetBufferSizeDB(), 1536u);
  EXPECT_EQ(back.GetESID(), 64);
  EXPECT_EQ(back.GetDecoderSpecificInfo(), (Bytes{0x11, 0x90}));
  // Taken from the two config bytes: 0x1190 starts with the bits 00010 (object type 2) and 0011
  // (frequency index 3), and index 3 means 48000 Hz.
  EXPECT_EQ(back.GetSamplingFrequency(), 48000u);
}

TEST(NewBoxes, DescriptorOfAnUnknownMediaKindIsNotWritten) {
  CMP4ESDAtom esds;
  // Starts as S_OK, so that only the write itself can turn it into E_FAIL.
  HRESULT hr = S_OK;
  Written(esds, &hr);
  EXPECT_EQ(hr, E_FAIL);
}

TEST(NewBoxes, MovieMakesATrackForANewIDAndRaisesTheNextID) {
  const Bytes moov = test_support::Box("moov", test_support::FullBox("mvhd", 0, 0, Bytes(96, 0)));
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(moov.data(), moov.size()), S_OK);
  CMP4BaseAtom header;
  ASSERT_EQ(header.Read(s), S_OK);
  CMP4MovieAtom movie(header);
  ASSERT_EQ(movie.Read(s), S_OK);
  // A plain lookup makes nothing; only the second argument lets GetTrack add a track.
  EXPECT_EQ(movie.GetTrack(5), nullptr);
  CMP4TrackAtom* track = movie.GetTrack(5, true);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetTrackID(), 5u);
  // The new track now belongs to the movie's tree, so a later lookup finds the same object instead
  // of making another.
  EXPECT_EQ(movie.GetTrack(5), track);
  EXPECT_EQ(movie.GetMovieHeader()->GetNextTrackID(), 7u);
}

TEST(MediaData, WritesItsHeaderWithTheDataStillCounted) {
  const Bytes mdat = test_support::Box("mdat", Bytes(100, 9), true);
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(mdat.data(), mdat.size()), S_OK);
  CMP4BaseAtom header;
  ASSERT_EQ(header.Read(s), S_OK);
  CMP4MediaDataAtom box(header);
  ASSERT_EQ(box.Read(s), S_OK);
  EXPECT_EQ(box.GetDataSize(), 100u);
  HRESULT hr = E_FAIL;
  // Only the 16-byte header with the 64-bit size comes out, not the media data. It equals the
  // original header, so its size field still says 16 + 100 = 116.
  EXPECT_EQ(Written(box, &hr), Bytes(mdat.begin(), mdat.begin() + 16));
  EXPECT_EQ(hr, S_OK);
}

TEST(UserData, TrackFormIsSevenWords) {
  CMP4ExtendedAtom uuid;
  uuid.SetKind(FourCC("trak"));
  const Bytes bytes = Written(uuid);
  // 24 bytes of size, type and 16-byte extended type, then 7 words of 4 bytes. The first word, 28,
  // counts itself.
  ASSERT_EQ(bytes.size(), 24u + 28u);
  EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.end()),
            test_support::Cat({test_support::U32(28), {'M', 'T', 'D', 'T'}, test_support::U32(0x00010012),
                               test_support::U32(10), test_support::U32(0x55C40000), test_support::U32(1),
                               test_support::U32(0)}));
}

TEST(UserData, AuthorFormCarriesTitleAndTheClocksDate) {
  CMP4ExtendedAtom uuid;
  uuid.SetKind(FourCC("auth"));
  uuid.SetTitle(u"Ab");
  // A fixed clock makes the date text predictable. Years count from 1900 and months from 0, so
  // month 2 comes out as 03.
  uuid.SetClock([] {
    std::tm t{};
    t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 9, t.tm_hour = 17, t.tm_min = 5, t.tm_sec = 59;
    return t;
  });
  HRESULT hr = E_FAIL;
  const Bytes bytes = Written(uuid, &hr);
  ASSERT_EQ(hr, S_OK);
  const Bytes payload(bytes.begin() + 24, bytes.end());
  const uint32_t length = uint32_t{payload[0]} << 24 | uint32_t{payload[1]} << 16 | payload[2] << 8 | payload[3];
  EXPECT_EQ(length, payload.size());
  // The date text ends the box: "2024/03/09 17:05:59" in UTF-16, then 0.
  const std::string date = "2024/03/09 17:05:59";
  Bytes expected;
  // Big-endian UTF-16 puts the zero high byte first. 19 characters and the terminator make 40
  // bytes.
  for (char c : date) expected.insert(expected.end(), {0, static_cast<uint8_t>(c)});
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Bytes(payload.end() - static_cast<long>(expected.size()), payload.end()), expected);
  // The title entry: size, type 1, language 10766, encoding 1, "Ab", 0.
  const Bytes title = {0, 16, 0, 0, 0, 1, 0x2A, 0x0E, 0, 1, 0, 'A', 0, 'b', 0, 0};
  // Searched for rather than read at a fixed offset, so other entries may come before it. Its size
  // of 16 is 2 + 4 + 2 + 2 bytes of fields and 6 of text.
  EXPECT_NE(std::search(payload.begin(), payload.end(), title.begin(), title.end()), payload.end());
}

TEST(UserData, ProfileFormNamesItsCodec) {
  for (auto [kind, codec] : std::vector<std::pair<uint32_t, uint32_t>>{{FourCC("h264"), FourCC("avc1")},
                                                                       {FourCC("mpg4"), FourCC("mp4v")}}) {
    CMP4ExtendedAtom uuid;
    uuid.SetKind(kind);
    uuid.SetValue(3, 352);
    uuid.SetValue(4, 288);
    const Bytes bytes = Written(uuid);
    ASSERT_EQ(bytes.size(), 24u + 124u);
    const Bytes codecBytes = test_support::U32(codec);
    EXPECT_EQ(Bytes(bytes.begin() + 24 + 88, bytes.begin() + 24 + 92), codecBytes);
    // Values 3 and 4 end up here as 16-bit numbers: 352 is 0x0160 and 288 is 0x0120.
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{0x01, 0x60, 0x01, 0x20, 0, 1, 0, 1}));
  }
}

// Every leaf box of these files, read and written again, gives the file's bytes.
class RoundTripTest : public ::testing::TestWithParam<std::string> {};

// Walks the tree depth first and gathers the boxes that hold no children. The pointers are
// borrowed, so the parsed tree must outlive the list.
void CollectLeaves(const CMP4ContainerAtom& parent, std::vector<CMP4BaseAtom*>& leaves) {
  for (const auto& child : parent.GetChildren()) {
    if (auto* c = dynamic_cast<const CMP4ContainerAtom*>(child.get())) CollectLeaves(*c, leaves);
    // The object descriptor is written in its shortest length form.
    else if (child->GetType() != FourCC("iods")) leaves.push_back(child.get());
  }
}

TEST_P(RoundTripTest, EveryLeafBoxIsWrittenBackByteForByte) {
  const Bytes file = test_support::ReadTestData("mp4demux/" + GetParam());
  testing::MP4TestFile parsed;
  ASSERT_EQ(testing::ReadMP4(file, &parsed), S_OK);
  std::vector<CMP4BaseAtom*> leaves;
  CollectLeaves(*parsed.movie, leaves);
  // With no leaves the loop below would check nothing and still pass.
  ASSERT_FALSE(leaves.empty());
  for (CMP4BaseAtom* leaf : leaves) {
    SCOPED_TRACE(Text(leaf->GetType()) + " at " + std::to_string(leaf->GetPosition()));
    // The box's position and effective size cut its original bytes, header included, out of the
    // file.
    const Bytes original(file.begin() + leaf->GetPosition(),
                         file.begin() + leaf->GetPosition() + leaf->GetEffectiveSize());
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Written(*leaf, &hr), original);
    EXPECT_EQ(hr, S_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(Mp4, RoundTripTest,
                         ::testing::Values("h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names allow only letters, digits and underscores, so a file name
                           // with a dot cannot be used as it is.
                           return test_support::FixtureTestName(info.param);
                         });

}  // namespace
}  // namespace mp4demux

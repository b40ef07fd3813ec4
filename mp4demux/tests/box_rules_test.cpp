// The byte stream, the box header and leaf rules, the sample-table lookups
// and the sample index, on small hand-made boxes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_media_header_atom.h"
#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace test_support;

// Reads one box of class T from bytes (header first, as a parent does).
template <class T>
HRESULT ReadBox(const Bytes& bytes, std::unique_ptr<T>* out) {
  CMP4BaseStream s;
  if (FAILED(s.SetData(bytes.data(), bytes.size()))) return E_FAIL;
  CMP4BaseAtom header;
  if (FAILED(header.Read(s))) return E_FAIL;
  // The box is built from the header already read, and its own Read goes on from where the header
  // ended in the same stream.
  auto box = std::make_unique<T>(header);
  const HRESULT hr = box->Read(s);
  // Handed over even when Read failed, so callers must check the result before they use the box.
  if (out) *out = std::move(box);
  return hr;
}

// Leaves one parameter, so that an instance fits the std::function in HugeCountCase; ReadBox with
// its second parameter would not.
template <class T>
HRESULT ReadBoxOnly(const Bytes& bytes) {
  return ReadBox<T>(bytes, nullptr);
}

TEST(ByteStream, ReadsBigEndianAndFixedPoint) {
  // The first eight bytes are one 64-bit number, 1 in the high half and 2 in the low. The last
  // four are 0x00018000 in 16.16 fixed point: 98304 / 65536 = 1.5.
  const Bytes bytes = {0, 0, 0, 1, 0, 0, 0, 2, 0x00, 0x01, 0x80, 0x00};
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(bytes.data(), bytes.size()), S_OK);
  uint64_t v64 = 0;
  float fixed = 0;
  ASSERT_EQ(s.Read64(&v64), S_OK);
  EXPECT_EQ(v64, (uint64_t{1} << 32) + 2);
  ASSERT_EQ(s.ReadFixed16_16(&fixed), S_OK);
  EXPECT_EQ(fixed, 1.5f);
  EXPECT_EQ(s.GetRemaining(), 0u);
}

TEST(ByteStream, SkipPastTheEndFailsAndMovesNothing) {
  const Bytes bytes(10, 0);
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(bytes.data(), bytes.size()), S_OK);
  // A null destination skips bytes. Eleven are asked of ten, and the two checks below show that
  // the failed skip does not use up the ten that are there.
  EXPECT_EQ(s.ReadBytes(nullptr, 11), E_FAIL);
  EXPECT_EQ(s.GetRemaining(), 10u);
  EXPECT_EQ(s.GetBytesRead(), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(s.ReadBytes(&byte, 1, 10), E_FAIL);  // positioned, at the end
}

TEST(ByteStream, BitReadsCrossBytesAndStopAtTheEnd) {
  const Bytes bytes = {0xA5, 0x3C};
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(bytes.data(), bytes.size()), S_OK);
  uint32_t v = 0;
  ASSERT_EQ(s.ReadBits(8, &v), S_OK);
  EXPECT_EQ(v, 0xA5u);
  ASSERT_EQ(s.ReadBits(6, &v), S_OK);
  // 8 + 6 of the 16 bits are gone, so a read of 5 must fail as a whole instead of returning the 2
  // that remain.
  ASSERT_EQ(s.ReadBits(5, &v), E_FAIL);  // only 2 bits left
}

TEST(ByteStream, WritesBitsFixedPointAndFlushes) {
  CMP4BaseStream s;
  ASSERT_EQ(s.Allocate(6), S_OK);
  ASSERT_EQ(s.WriteBits(12, 0xFFF), S_OK);
  ASSERT_EQ(s.WriteBits(1, 0), S_OK);
  // 13 bits are written so far, twelve ones and a zero. The flush fills the second byte with
  // zeros, which gives FF F0, and the next write starts on a byte boundary.
  ASSERT_EQ(s.FlushBits(), S_OK);
  EXPECT_EQ(s.GetBytesWritten(), 2u);
  ASSERT_EQ(s.WriteFixed16_16(1.5f), S_OK);
  EXPECT_EQ(Bytes(s.GetBuffer(), s.GetBuffer() + 6), (Bytes{0xFF, 0xF0, 0x00, 0x01, 0x80, 0x00}));
  // Two flushed bytes and four of fixed point use up the six allocated; the buffer does not grow.
  EXPECT_EQ(s.Write8(1), E_FAIL);  // the buffer is full
}

TEST(BoxType, TextShowsUnprintableBytesAsDots) {
  // Four characters and the terminating zero.
  char text[5];
  CMP4BaseAtom::TypeToText(FourCC("avc1"), text);
  EXPECT_STREQ(text, "avc1");
  // The value 1 is the bytes 0, 0, 0, 1, none of them printable, so each of the four becomes a
  // dot.
  CMP4BaseAtom::TypeToText(1, text);
  EXPECT_STREQ(text, "....");
}

// One header and the result its reading must give; the name becomes part of the test's name, so it
// must be unique and alphanumeric.
struct HeaderCase {
  std::string name;
  Bytes bytes;
  HRESULT expected;
};

class BoxHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BoxHeaderTest, ReadsOrRefuses) {
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(GetParam().bytes.data(), GetParam().bytes.size()), S_OK);
  CMP4BaseAtom header;
  EXPECT_EQ(header.Read(s), GetParam().expected);
}

// A size field of 1 announces a 64-bit size after the type, which makes the header 16 bytes:
// LargeSize24 is that header plus 8 bytes of payload, the one valid case here. A size must cover
// its own header and stay within the data. UuidCutShort agrees with its 20 bytes of data, but a
// 'uuid' header needs 8 + 16 = 24.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxHeaderTest,
    ::testing::Values(HeaderCase{"SizeZero", Cat({U32(0), U32(FourCC("free")), Bytes(8, 0)}), E_FAIL},
                      HeaderCase{"TypeZero", Cat({U32(16), U32(0), Bytes(8, 0)}), E_FAIL},
                      HeaderCase{"LargeSizeZero", Cat({U32(1), U32(FourCC("free")), U64(0)}), E_FAIL},
                      HeaderCase{"LargeSize24", Cat({U32(1), U32(FourCC("free")), U64(24), Bytes(8, 0)}), S_OK},
                      HeaderCase{"SmallerThanItsHeader", Cat({U32(4), U32(FourCC("free"))}), E_FAIL},
                      HeaderCase{"LongerThanTheData", Cat({U32(100), U32(FourCC("free")), Bytes(8, 0)}), E_FAIL},
                      HeaderCase{"UuidCutShort", Cat({U32(20), U32(FourCC("uuid")), Bytes(12, 0)}), E_FAIL}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// 'mdhd' of version 0 (32 bytes) and 1 (44 bytes); any other size fails.
struct MdhdCase {
  // Names the test and also selects the shortened payload in the test body.
  std::string name;
  uint8_t version;
  // Zero bytes appended after the fields. It is unsigned, so it cannot express a payload that is
  // too short.
  size_t extra;
  HRESULT expected;
};

class MediaHeaderTest : public ::testing::TestWithParam<MdhdCase> {};

TEST_P(MediaHeaderTest, FollowsTheLeafRule) {
  const MdhdCase& c = GetParam();
  // Version 1 has 64-bit times and duration, 32 bytes of fields against 20 in version 0; the
  // 12-byte full box header brings them to 44 and 32. The version 1 duration, 5 << 32, has only
  // zeros in its low half, so a reader that kept 32 bits would return 0.
  const Bytes fields = c.version ? Cat({U64(1), U64(2), U32(90000), U64(uint64_t{5} << 32), U16(0x55C4), U16(0)})
                                 : Cat({U32(1), U32(2), U32(90000), U32(180000), U16(0x55C4), U16(0)});
  Bytes payload = fields;
  payload.resize(payload.size() + c.extra);
  // Drops the last 4 of the 32 field bytes, so the box comes to 40 bytes and matches neither valid
  // size.
  if (c.name == "Version1Short") payload.resize(payload.size() - 4);
  std::unique_ptr<CMP4MediaHeaderAtom> box;
  ASSERT_EQ(ReadBox(FullBox("mdhd", c.version, 0, payload), &box), c.expected);
  if (c.expected == S_OK) {
    EXPECT_EQ(box->GetTimescale(), 90000u);
    EXPECT_EQ(box->GetDuration(), c.version ? uint64_t{5} << 32 : 180000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, MediaHeaderTest,
                         ::testing::Values(MdhdCase{"Version0", 0, 0, S_OK}, MdhdCase{"Version1", 1, 0, S_OK},
                                           MdhdCase{"Version0WithTrailingBytes", 0, 4, E_FAIL},
                                           MdhdCase{"Version1Short", 1, 0, E_FAIL}),
                         [](const ::testing::TestParamInfo<MdhdCase>& info) { return info.param.name; });

// Two runs: chunks 1 and 2 hold three samples each, and from chunk 3 on each holds two. Samples 1
// to 6 fill the first two chunks, 7 and 8 are in chunk 3, and 9 and 10 in chunk 4, which no entry
// names: the last run has no end of its own.
TEST(SampleToChunk, LastRunGoesOn) {
  std::unique_ptr<CMP4SampleToChunkAtom> stsc;
  ASSERT_EQ(ReadBox(FullBox("stsc", 0, 0, Cat({U32(2), U32(1), U32(3), U32(1), U32(3), U32(2), U32(1)})), &stsc),
            S_OK);
  const std::vector<uint64_t> expected = {1, 1, 1, 2, 2, 2, 3, 3, 4, 4};
  for (uint64_t n = 1; n <= expected.size(); ++n) {
    uint64_t chunk = 0, first = 0;
    uint32_t index = 0;
    ASSERT_EQ(stsc->GetSampleChunkInfo(n, &chunk, &first, &index), S_OK);
    EXPECT_EQ(chunk, expected[n - 1]) << "sample " << n;
  }
}

TEST(SampleToChunk, ZeroSamplesPerChunkFailsTheLookup) {
  std::unique_ptr<CMP4SampleToChunkAtom> stsc;
  // The box itself reads well; the failure belongs to the lookup, since no sample can be placed in
  // chunks that hold none.
  ASSERT_EQ(ReadBox(FullBox("stsc", 0, 0, Cat({U32(1), U32(1), U32(0), U32(1)})), &stsc), S_OK);
  uint64_t chunk = 0, first = 0;
  uint32_t index = 0;
  EXPECT_EQ(stsc->GetSampleChunkInfo(5, &chunk, &first, &index), E_FAIL);
}

// Sync samples are 1, 31 and 61. Sample 45 goes back to 31, 61 is its own sync sample, and 90
// stays with the last. Sample 0 lies below every entry and gets the first one.
TEST(SyncSamples, GovernByTheLargestNotAbove) {
  std::unique_ptr<CMP4SyncSampleAtom> stss;
  ASSERT_EQ(ReadBox(FullBox("stss", 0, 0, Cat({U32(3), U32(1), U32(31), U32(61)})), &stss), S_OK);
  for (auto [n, sync] : std::vector<std::pair<uint64_t, uint64_t>>{{45, 31}, {61, 61}, {90, 61}, {0, 1}, {2, 1}}) {
    uint64_t got = 0;
    ASSERT_EQ(stss->GetSyncSample(n, &got), S_OK);
    EXPECT_EQ(got, sync) << "sample " << n;
  }
  // An empty table is a valid box, but it has no sync sample to give, so the lookup fails instead
  // of returning a number.
  std::unique_ptr<CMP4SyncSampleAtom> empty;
  ASSERT_EQ(ReadBox(FullBox("stss", 0, 0, U32(0)), &empty), S_OK);
  uint64_t got = 0;
  EXPECT_EQ(empty->GetSyncSample(3, &got), E_FAIL);
}

// Samples 1 and 2 last 100 ticks and sample 3 lasts 50. Sample 2 is asked for again after 3, so
// the lookup must also work backwards. Unlike the last run in 'stsc', the last run here ends with
// its count, and sample 4 fails.
TEST(TimeToSample, RunsGiveEachSampleItsDeltaAndEndThere) {
  std::unique_ptr<CMP4TimeToSampleAtom> stts;
  ASSERT_EQ(ReadBox(FullBox("stts", 0, 0, Cat({U32(2), U32(2), U32(100), U32(1), U32(50)})), &stts), S_OK);
  uint32_t d = 0;
  for (auto [n, delta] : std::vector<std::pair<uint64_t, uint32_t>>{{1, 100}, {2, 100}, {3, 50}, {2, 100}}) {
    ASSERT_EQ(stts->GetSampleDuration(n, &d), S_OK);
    EXPECT_EQ(d, delta) << "sample " << n;
  }
  EXPECT_EQ(stts->GetSampleDuration(4, &d), E_FAIL);
}

TEST(SampleSizes, ConstantSizeGivesOffsetsWithinTheChunk) {
  std::unique_ptr<CMP4SampleSizeAtom> stsz;
  // A size other than 0 applies to all ten samples, and no table of sizes follows.
  ASSERT_EQ(ReadBox(FullBox("stsz", 0, 0, Cat({U32(512), U32(10)})), &stsz), S_OK);
  uint64_t offset = 0;
  uint32_t size = 0;
  // Sample 7 in a chunk that starts with sample 5 has two samples before it: 2 * 512 = 1024. The
  // offset counts from the chunk, not from the file.
  ASSERT_EQ(stsz->GetSampleOffsetAndSize(7, 5, &offset, &size), S_OK);
  EXPECT_EQ(offset, 1024u);
  EXPECT_EQ(size, 512u);
  EXPECT_EQ(stsz->GetSampleOffsetAndSize(11, 5, &offset, &size), E_FAIL);
}

// The single offset, 1 << 32, is the smallest value that 32 bits cannot hold. Chunks are numbered
// from 1, so chunk 2 is already past the table.
TEST(ChunkOffsets, Co64HoldsOffsetsAbove4GiBAndBoundsTheChunk) {
  std::unique_ptr<CMP4ChunkOffsetAtom> co64;
  ASSERT_EQ(ReadBox(FullBox("co64", 0, 0, Cat({U32(1), U64(uint64_t{1} << 32)})), &co64), S_OK);
  uint64_t offset = 0;
  ASSERT_EQ(co64->GetChunkOffset(1, &offset), S_OK);
  EXPECT_EQ(offset, uint64_t{1} << 32);
  EXPECT_EQ(co64->GetChunkOffset(2, &offset), E_FAIL);
}

// Table counts the box cannot hold fail before anything is allocated.
struct HugeCountCase {
  // The box type to build, also used as the test's name.
  std::string type;
  // Reads the bytes as the box class that belongs to the type.
  std::function<HRESULT(const Bytes&)> read;
};

class HugeCountTest : public ::testing::TestWithParam<HugeCountCase> {};

TEST_P(HugeCountTest, FailsFast) {
  const std::string& type = GetParam().type;
  // 'stsz' has the common sample size before its count. It must be 0 here, because only then does
  // a table follow that the count can overrun; the other types begin with the count. Even at 4
  // bytes an entry the claimed table would take about 16 GiB, against the 1000 bytes present.
  const Bytes count = type == "stsz" ? Cat({U32(0), U32(0xFFFFFFFF)}) : U32(0xFFFFFFFF);
  EXPECT_EQ(GetParam().read(FullBox(type, 0, 0, Cat({count, Bytes(1000, 0)}))), E_FAIL);
}

// 'stco' and 'co64' are read by the same class, which has to check the count for both entry
// widths.
INSTANTIATE_TEST_SUITE_P(
    Tables, HugeCountTest,
    ::testing::Values(HugeCountCase{"stsz", ReadBoxOnly<CMP4SampleSizeAtom>},
                      HugeCountCase{"stts", ReadBoxOnly<CMP4TimeToSampleAtom>},
                      HugeCountCase{"ctts", ReadBoxOnly<CMP4CompositionTimeToSampleAtom>},
                      HugeCountCase{"stsc", ReadBoxOnly<CMP4SampleToChunkAtom>},
                      HugeCountCase{"stco", ReadBoxOnly<CMP4ChunkOffsetAtom>},
                      HugeCountCase{"co64", ReadBoxOnly<CMP4ChunkOffsetAtom>},
                      HugeCountCase{"stss", ReadBoxOnly<CMP4SyncSampleAtom>},
                      HugeCountCase{"elst", ReadBoxOnly<CMP4EditListAtom>},
                      HugeCountCase{"dref", ReadBoxOnly<CMP4DataReferenceAtom>}),
    [](const ::testing::TestParamInfo<HugeCountCase>& info) { return info.param.type; });

TEST(Container, WithALargeSizeReadsUpToIt) {
  const Bytes mvhd = FullBox("mvhd", 0, 0, Bytes(96, 0));
  // A child with a 64-bit size of its own: 16 bytes of header and 8 of payload. The 'mvhd' behind
  // it is found only if the whole 24 bytes are stepped over.
  const Bytes large = Cat({U32(1), U32(FourCC("free")), U64(24), Bytes(8, 0)});
  std::unique_ptr<CMP4MovieAtom> movie;
  ASSERT_EQ(ReadBox(Box("moov", Cat({large, mvhd}), true), &movie), S_OK);
  EXPECT_NE(movie->GetMovieHeader(), nullptr);
  EXPECT_EQ(movie->GetBytesRead(), movie->GetEffectiveSize());
}

TEST(Container, SkipsUnknownChildrenAndRefusesAChildPastItsEnd) {
  const Bytes mvhd = FullBox("mvhd", 0, 0, Bytes(96, 0));
  const Bytes udta = Box("udta", Bytes(12, 7));
  std::unique_ptr<CMP4MovieAtom> movie;
  ASSERT_EQ(ReadBox(Box("moov", Cat({udta, mvhd})), &movie), S_OK);
  EXPECT_NE(movie->GetMovieHeader(), nullptr);
  // The 'udta' is passed over and not kept, so the 'mvhd' is the only child.
  EXPECT_EQ(movie->GetChildren().size(), 1u);
  // The 'mvhd' claims 4 bytes more than the 'moov' holds.
  Bytes bad = Box("moov", mvhd);
  // The extra bytes lie behind the 'moov', so the data itself is long enough for the larger child
  // and only the parent's end can refuse it.
  bad.insert(bad.end(), 4, 0);
  // The child starts after the 8-byte 'moov' header, and index 3 is the low byte of its big-endian
  // size. The size goes from 108 to 112, with no carry into the next byte.
  bad[8 + 3] += 4;
  EXPECT_EQ(ReadBoxOnly<CMP4MovieAtom>(bad), E_FAIL);
}

TEST(LeafRule, TrailingBytesInAMediaHeaderFailTheWholeMovie) {
  const Bytes file = ReadTestData("mp4demux/h264_aac.mp4");
  testing::MP4TestFile parsed;
  // The untouched file must read first, so that the failure below can come only from the added
  // bytes.
  ASSERT_EQ(testing::ReadMP4(file, &parsed), S_OK);
  const Bytes padded = GrowBox(file, {"moov", "trak", "mdia", "mdhd"}, Bytes(4, 0));
  // 32 bytes of a version 0 'mdhd' plus the 4 added.
  EXPECT_EQ(FindBox(padded, {"moov", "trak", "mdia", "mdhd"}).size, 36u);
  testing::MP4TestFile broken;
  EXPECT_EQ(testing::ReadMP4(padded, &broken), E_FAIL);
}

// Sample index rules.
MP4SampleRecord Record(int32_t track, uint64_t offset, uint32_t size, double start, double duration,
                       uint32_t handler = FourCC("vide")) {
  MP4SampleRecord r;
  r.trackID = track;
  r.handler = handler;
  // Not numbered yet: AddSample gives the number.
  r.number = -1;
  r.offset = offset;
  r.size = size;
  r.decodeStart = start;
  r.duration = duration;
  r.decodeEnd = start + duration;
  return r;
}

// The lookup window of a sample opens and closes a little before its decoding times. For the
// sample from 2.0 to 2.04 s, 1.99334 and 2.0333 are inside while 1.993 and 2.034 belong to its
// neighbours, which puts the shift at about 6.7 ms. A change to the shift or to its rounding shows
// up at these four times. A track without samples gives End().
TEST(SamplesTable, FindsByTimeWithinTheShiftedWindow) {
  CMP4SamplesTable table;
  std::vector<MP4SampleRecord> records = {Record(1, 100, 10, 1.96, 0.04), Record(1, 200, 10, 2.0, 0.04),
                                          Record(1, 300, 10, 2.04, 0.04)};
  for (auto& r : records) table.AddSample(&r);
  for (double t : {1.99334, 2.0333}) {
    auto it = table.FindSampleByTime(1, t);
    ASSERT_NE(it, table.End()) << t;
    EXPECT_EQ(it->second->offset, 200u) << t;
  }
  EXPECT_EQ(table.FindSampleByTime(1, 1.993)->second->offset, 100u);
  EXPECT_EQ(table.FindSampleByTime(1, 2.034)->second->offset, 300u);
  EXPECT_EQ(table.FindSampleByTime(2, 2.0), table.End());
}

// Two of the three samples start at offset 100. Both are counted and numbered, the second as 2,
// but the index is keyed by offset and holds one of them, and the track size adds up the indexed
// samples only: 10 + 10, not 30.
TEST(SamplesTable, SharedOffsetCountsButIsNotIndexed) {
  CMP4SamplesTable table;
  std::vector<MP4SampleRecord> records = {Record(1, 100, 10, 0, 1), Record(1, 100, 10, 1, 1),
                                          Record(1, 110, 10, 2, 1)};
  for (auto& r : records) table.AddSample(&r);
  EXPECT_EQ(table.GetTrackSampleCount(1), 3);
  EXPECT_EQ(table.GetTrackSampleCount(2), 0);
  EXPECT_EQ(table.GetSamples().size(), 2u);
  EXPECT_EQ(table.GetTrackSize(1), 20u);
  EXPECT_EQ(records[1].number, 2);
}

TEST(SamplesTable, NextRecordStepsOverOverlappingSamplesOnly) {
  CMP4SamplesTable table;
  std::vector<MP4SampleRecord> records = {Record(1, 100, 10, 0, 1), Record(1, 110, 20, 1, 1),  // overlaps 120
                                          Record(1, 120, 10, 2, 0),                            // lasts 0 s
                                          Record(1, 130, 10, 3, 1), Record(1, 140, 10, 4, 0)};  // last: kept
  for (auto& r : records) table.AddSample(&r);
  // Comes after the last AddSample, because whether a sample overlaps depends on the one that
  // follows it in the file. The sample at 110 runs to 130, past the start of the next at 120, and
  // is stepped over.
  table.MarkSkippedSamples();
  table.ResetCursor();
  // GetNextRecord moves before it returns, so the first record has to be taken from the cursor
  // itself.
  std::vector<uint64_t> walked = {table.GetCurrentRecord()->offset};
  while (MP4SampleRecord* r = table.GetNextRecord()) walked.push_back(r->offset);
  EXPECT_EQ(walked, (std::vector<uint64_t>{100, 120, 130, 140}));
  uint32_t distance = 0;
  table.ResetCursor();
  // From 125, inside the sample at 120, the next start is 130.
  EXPECT_EQ(table.GetDistanceToNextSample(125, &distance), S_OK);
  EXPECT_EQ(distance, 5u);
  // No sample starts after 141, and the table reports that with this code.
  EXPECT_EQ(table.GetDistanceToNextSample(141, &distance), E_OUTOFMEMORY);
}

// 100000 samples of 0.04 s make 4000 s. A float near 4000 has steps of about 0.00024, so a sum
// kept in single precision would pick up rounding errors far above the tolerance of 1e-6.
TEST(SamplesTable, SumsDurationsInDoublePrecision) {
  CMP4SamplesTable table;
  std::vector<MP4SampleRecord> records;
  // Each sample has an offset of its own, 10 bytes after the last, since samples that share one
  // would not all be indexed.
  for (int i = 0; i < 100000; ++i) records.push_back(Record(1, 10u * i, 10, i / 25.0, 1 / 25.0));
  for (auto& r : records) table.AddSample(&r);
  EXPECT_NEAR(table.GetTrackDuration(1), 4000.0, 1e-6);
  // With a single track the longest duration is that track's.
  EXPECT_NEAR(table.GetLongestDuration(), 4000.0, 1e-6);
}

}  // namespace
}  // namespace mp4demux

// The box tree, stream facts and every sample of FFmpeg-made files against
// what FFmpeg itself reads from them (testdata/mp4demux/: the packets and
// streams oracles, boxes.txt, config.csv).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using testing::MP4TestFile;
using testing::ReadMP4;
using test_support::CsvColumn;
using test_support::ReadCsv;
using test_support::ReadTestData;

std::string Text(uint32_t type) {
  // Four characters and the terminating zero fit the five bytes. The array is copied into the
  // returned string, so nothing refers to it after the call.
  char text[5];
  CMP4BaseAtom::TypeToText(type, text);
  return text;
}

// type, parent, size, offset after the header within the parent's payload.
using BoxRow = std::tuple<std::string, std::string, uint64_t, uint64_t>;

// FFmpeg's walk of one file from mp4/boxes.txt.
std::vector<BoxRow> FFmpegBoxes(const std::string& file) {
  // The list holds the boxes of several files. A line "# name" opens a file's section, which runs
  // to the next such line. The name has to equal the whole rest of the line. A file without a
  // section gives no rows, which the tree test reports as a failure.
  const std::vector<uint8_t> bytes = ReadTestData("mp4demux/boxes.txt");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<BoxRow> rows;
  bool mine = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# ")) {
      mine = line.substr(2) == file;
      continue;
    }
    if (!mine) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) cells.push_back(cell);
    // A box row has five cells. The fifth is not used, and a line with another number of cells is
    // dropped. The order of the lines is kept, because the rows are later compared one by one.
    if (cells.size() == 5) rows.emplace_back(cells[0], cells[1], std::stoull(cells[2]), std::stoull(cells[3]));
  }
  return rows;
}

// The child kinds each container we descend into keeps; FFmpeg's other
// children of these containers are stepped over on purpose.
const std::map<std::string, std::set<std::string>>& KeptKinds() {
  // The keys are the parents whose FFmpeg rows are compared, the values the children that count.
  // When the reader starts or stops keeping a kind of box, this table has to follow, or the two
  // lists differ by that row. The map is built on the first call, and the reference stays valid
  // afterwards.
  static const std::map<std::string, std::set<std::string>> kinds = {
      {"moov", {"mvhd", "iods", "trak", "uuid"}},
      {"trak", {"tkhd", "edts", "tref", "mdia", "uuid"}},
      {"tref", {"mpod", "sync"}},
      {"edts", {"elst"}},
      {"mdia", {"mdhd", "hdlr", "minf"}},
      {"minf", {"vmhd", "smhd", "nmhd", "stbl", "dinf"}},
      {"dinf", {"dref"}},
      {"stbl", {"stsd", "stts", "stsz", "stsc", "stco", "co64", "ctts", "stss"}},
  };
  return kinds;
}

// FFmpeg reads a 'uuid' box's user type as payload.
uint64_t FFmpegHeaderSize(const CMP4BaseAtom& box) {
  // The 16 bytes are the user type, which our header size includes. A 'uuid' box with a 24-byte
  // header here has an 8-byte one for FFmpeg.
  return box.GetHeaderSize() - (box.GetType() == FourCC("uuid") ? 16 : 0);
}

// Appends a parent's children depth first: each child's row comes before the rows of its own
// children. FFmpeg's list is compared in order, so a breadth-first walk would fail even with the
// same boxes.
void CollectTree(const CMP4ContainerAtom& parent, std::vector<BoxRow>& rows) {
  const uint64_t payload = parent.GetPosition() + parent.GetHeaderSize();
  for (const auto& child : parent.GetChildren()) {
    // File positions become offsets within the parent's payload. With a parent at 1000 and an
    // 8-byte header the payload starts at 1008; a child at 1116 with an 8-byte header then gets
    // 1116 - 1008 + 8 = 116.
    rows.emplace_back(Text(child->GetType()), Text(parent.GetType()), child->GetEffectiveSize(),
                      child->GetPosition() - payload + FFmpegHeaderSize(*child));
    // The cast gives null for a box that is no container, which ends the descent there.
    if (auto* container = dynamic_cast<const CMP4ContainerAtom*>(child.get())) {
      CollectTree(*container, rows);
    }
  }
}

std::vector<BoxRow> OurBoxes(const MP4TestFile& file) {
  std::vector<BoxRow> rows;
  for (const testing::TopLevelBox& box : file.boxes) {
    // At the top level the file itself is the parent and has no header, so the offset counts from
    // the start of the file.
    rows.emplace_back(Text(box.type), "root", box.size,
                      box.position + box.headerSize - (box.type == FourCC("uuid") ? 16 : 0));
    if (box.type == FourCC("moov")) CollectTree(*file.movie, rows);
  }
  return rows;
}

// FFmpeg's names of the H.264 profiles these files use.
std::string H264ProfileName(uint16_t profileIdc) {
  switch (profileIdc) {
    case 66: return "Baseline";
    case 77: return "Main";
    case 100: return "High";
    case 244: return "High 4:4:4 Predictive";
    // A profile not named above comes out as its number, so a mismatch shows which one it was.
    default: return std::to_string(profileIdc);
  }
}

const std::vector<std::string>& ReadableFixtures() {
  static const std::vector<std::string> files = {
      "h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4", "h264_interlaced.mp4", "h264_sar43.mp4",
      "hint.mp4",     "psp.mp4",       "h264_ac3.mp4", "h264_text.mp4", "mpeg4_twos.mov",     "mpeg4_aac.mov",
      "h264_mp3.mp4", "two_video.mp4", "h264_444.mp4", "xvid.mp4"};
  return files;
}

std::string NameOf(const ::testing::TestParamInfo<std::string>& info) {
  return test_support::FixtureTestName(info.param);
}

class FixtureTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Runs before each test of the fixture. A failed ASSERT here keeps the test body from running,
  // so the bodies can use file_ without checking the result again.
  void SetUp() override {
    bytes_ = ReadTestData("mp4demux/" + GetParam());
    ASSERT_EQ(ReadMP4(bytes_, &file_), S_OK);
  }
  std::vector<uint8_t> bytes_;
  MP4TestFile file_;
};

TEST_P(FixtureTest, BoxTreeMatchesFFmpegsWalk) {
  const std::vector<BoxRow> ours = OurBoxes(file_);
  std::vector<BoxRow> theirs;
  // All top-level rows stay. A nested row stays when its parent is in KeptKinds and lists its
  // type, so children of any other parent drop out. Nothing is filtered from our side: a box we
  // keep beyond the table shows up as a difference.
  for (const BoxRow& row : FFmpegBoxes(GetParam())) {
    const std::string& parent = std::get<1>(row);
    if (parent == "root") {
      theirs.push_back(row);
      continue;
    }
    auto kept = KeptKinds().find(parent);
    if (kept != KeptKinds().end() && kept->second.count(std::get<0>(row))) theirs.push_back(row);
  }
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours, theirs);
}

// Stream facts: what ffprobe -show_streams reports per track.
TEST_P(FixtureTest, StreamFactsMatchFFprobe) {
  const auto streams = ReadCsv("mp4demux/" + GetParam() + ".streams.csv");
  const auto widths = CsvColumn(streams, "width");
  const auto heights = CsvColumn(streams, "height");
  const auto levels = CsvColumn(streams, "level");
  const auto profiles = CsvColumn(streams, "profile");
  const auto rates = CsvColumn(streams, "sample_rate");
  const auto channels = CsvColumn(streams, "channels");
  const auto codecs = CsvColumn(streams, "codec_name");
  // Rows of config.csv by stream index: file, index, sample aspect ratio, extradata in hex.
  std::map<int, std::vector<std::string>> config;
  for (const auto& row : ReadCsv("mp4demux/config.csv"))
    if (row.size() == 4 && row[0] == GetParam()) config[std::stoi(row[1])] = row;
  // The columns are read by track position from here on, so the n-th track has to be the n-th
  // stream. Equal counts also keep the index within the columns.
  ASSERT_EQ(file_.movie->GetTracks().size(), widths.size());
  int index = 0;
  for (CMP4TrackAtom* track : file_.movie->GetTracks()) {
    SCOPED_TRACE("track " + std::to_string(index) + " " + codecs[index]);
    // May be null for a track that is neither video nor sound; the checks further down test it
    // before use.
    const MP4SampleDescription* d = track->GetSampleDescription(1);
    const uint32_t handler = track->GetHandlerType();
    if (handler == FourCC("vide")) {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(std::to_string(d->width), widths[index]);
      EXPECT_EQ(std::to_string(d->height), heights[index]);
      // Indexing the map adds an empty row for a stream config.csv does not list, hence the size
      // check. Such a stream has no aspect to compare.
      const std::string sar = config[index].size() == 4 ? config[index][2] : "";
      // Zero counts as 1, so a description without an aspect ratio reads as 1:1.
      const uint16_t x = d->pixelAspectX ? d->pixelAspectX : 1;
      const uint16_t y = d->pixelAspectY ? d->pixelAspectY : 1;
      if (!sar.empty()) {
        EXPECT_EQ(std::to_string(x) + ":" + std::to_string(y), sar);
      }
      if (codecs[index] == "h264") {
        EXPECT_EQ(std::to_string(d->level), levels[index]);
        EXPECT_EQ(H264ProfileName(d->profile), profiles[index]);
      }
    } else if (handler == FourCC("soun")) {
      ASSERT_NE(d, nullptr);
      // The cast drops the fraction, so the text is a plain integer as in the oracle.
      EXPECT_EQ(std::to_string(static_cast<uint32_t>(d->sampleRate)), rates[index]);
      // Only AAC's configuration gives the channels; other entries keep the
      // sample entry's count, which FFmpeg writes as 2 for mono too.
      if (codecs[index] == "aac") {
        EXPECT_EQ(std::to_string(d->channelCount), channels[index]);
      }
    }
    const std::string extradata = config[index].size() == 4 ? config[index][3] : "";
    const uint8_t* data = nullptr;
    const uint32_t size = track->GetDecoderConfig(&data);
    std::vector<uint8_t> expected;
    for (size_t i = 0; i + 1 < extradata.size(); i += 2)
      expected.push_back(static_cast<uint8_t>(std::stoi(extradata.substr(i, 2), nullptr, 16)));
    if (d && d->format == FourCC("h264") && expected.size() > 6) {
      // FFmpeg gives the avcC record; the demultiplexer hands out its
      // parameter sets in start-code form.
      std::vector<uint8_t> annexB;
      // Five bytes of an avcC record come before the count of sequence parameter sets. That count
      // is the low five bits of its byte (0xE1 gives 1), while the count of picture parameter
      // sets, read in the second round, takes its whole byte.
      size_t at = 5;
      for (int kind = 0; kind < 2 && at < expected.size(); ++kind) {
        const int count = expected[at++] & (kind ? 0xFF : 0x1F);
        for (int i = 0; i < count && at + 2 <= expected.size(); ++i) {
          // The length is two bytes, high byte first: 0x00 0x19 is 25. Those two bytes give way to
          // the start code 00 00 00 01, followed by the 25 bytes of the set.
          const size_t length = size_t{expected[at]} << 8 | expected[at + 1];
          at += 2;
          annexB.insert(annexB.end(), {0, 0, 0, 1});
          annexB.insert(annexB.end(), expected.begin() + at, expected.begin() + at + length);
          at += length;
        }
      }
      expected = annexB;
    }
    // The configuration is compared for these three formats; for other entries the bytes are left
    // unchecked.
    if (d && (d->format == FourCC("h264") || d->format == FourCC("mp4v") || d->format == FourCC("mp4a"))) {
      EXPECT_EQ(std::vector<uint8_t>(data, data + size), expected);
    }
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Mp4, FixtureTest, ::testing::ValuesIn(ReadableFixtures()), NameOf);

// Every sample of every track against ffprobe's packets, and the index
// built from them in file order.
struct SampleCase {
  // Besides naming the test, the ending of the name ("co64", "large_mdat") selects the extra
  // checks on a patched file.
  std::string name;
  std::string fixture;
  // Makes the file under test from the fixture's bytes. The packets still come from the unpatched
  // fixture's oracle, so a variant has to leave the offset, size and order of the samples as they
  // were.
  std::vector<uint8_t> (*variant)(const std::vector<uint8_t>&);
};

std::vector<uint8_t> Same(const std::vector<uint8_t>& bytes) { return bytes; }

std::vector<SampleCase> SampleCases() {
  std::vector<SampleCase> cases;
  for (const char* f : {"h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4", "mpeg4_twos.mov",
                        "mpeg4_aac.mov", "h264_mp3.mp4", "two_video.mp4"})
    cases.push_back({test_support::FixtureTestName(f), f, Same});
  cases.push_back({"h264_aac_co64", "h264_aac.mp4", test_support::StcoToCo64});
  cases.push_back({"h264_aac_large_mdat", "h264_aac.mp4", test_support::FreeMdatToLargeMdat});
  return cases;
}

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, EverySampleMatchesFFprobesPackets) {
  const auto bytes = GetParam().variant(ReadTestData("mp4demux/" + GetParam().fixture));
  MP4TestFile file;
  ASSERT_EQ(ReadMP4(bytes, &file), S_OK);
  // The patched variants really have what they stand for.
  if (GetParam().name.ends_with("co64")) {
    for (CMP4TrackAtom* track : file.movie->GetTracks())
      EXPECT_EQ(track->GetSampleTable()->GetChunkOffsets()->GetType(), FourCC("co64"));
  }
  if (GetParam().name.ends_with("large_mdat")) {
    bool large = false;
    // A 16-byte header is the usual 8 bytes plus a 64-bit size. One such 'mdat' is enough.
    for (const testing::TopLevelBox& box : file.boxes) large |= box.type == FourCC("mdat") && box.headerSize == 16;
    EXPECT_TRUE(large);
  }
  const auto packets = ReadCsv("mp4demux/" + GetParam().fixture + ".packets.csv");
  const auto streams = CsvColumn(packets, "stream_index");
  const auto pos = CsvColumn(packets, "pos");
  const auto sizes = CsvColumn(packets, "size");
  const auto flags = CsvColumn(packets, "flags");
  const auto durations = CsvColumn(packets, "duration");
  const auto dts = CsvColumn(packets, "dts");

  // The table keeps pointers to these records, as the last loop shows. They are all in place
  // before the first AddSample, since a vector that grew later would move them and leave the table
  // with dangling pointers.
  std::vector<MP4SampleRecord> records;
  records.reserve(packets.size());
  // Tracks whose packets each may hold several samples. They get no records, so their packets are
  // left out of the file-order comparison too.
  std::set<int> mergedTracks;
  int index = 0;
  for (CMP4TrackAtom* track : file.movie->GetTracks()) {
    SCOPED_TRACE("track " + std::to_string(index));
    CMP4SampleTableAtom* stbl = track->GetSampleTable();
    ASSERT_NE(stbl, nullptr);
    const double timescale = track->GetTimescale();
    double decodeStart = 0;
    int64_t firstDts = 0;
    uint64_t n = 0;
    std::vector<size_t> rows;
    for (size_t row = 0; row < streams.size(); ++row)
      if (streams[row] == std::to_string(index)) rows.push_back(row);
    // Any difference in count leads here, not just that of uncompressed sound. A track that had
    // really lost samples would still fail on the offsets or the byte total.
    if (rows.size() != track->GetSampleCount()) {
      // FFmpeg hands out uncompressed sound a chunk at a time: every packet
      // starts at one of our samples, and the bytes add up.
      std::set<std::string> offsets;
      uint64_t ourBytes = 0;
      uint64_t theirBytes = 0;
      MP4SampleInformation info;
      for (uint64_t k = 0; k < track->GetSampleCount(); ++k) {
        // Each call moves the table on to the next sample, so it has to be made once per sample,
        // in order. A track goes through either this loop or the one below, never both.
        ASSERT_EQ(stbl->GetNextSampleInformation(&info), S_OK);
        offsets.insert(std::to_string(info.offset));
        ourBytes += info.size;
      }
      for (size_t row : rows) {
        EXPECT_TRUE(offsets.count(pos[row])) << "packet at " << pos[row];
        theirBytes += std::stoull(sizes[row]);
      }
      EXPECT_EQ(ourBytes, theirBytes);
      mergedTracks.insert(index);
      ++index;
      continue;
    }
    for (size_t row : rows) {
      ++n;
      MP4SampleInformation info;
      ASSERT_EQ(stbl->GetNextSampleInformation(&info), S_OK) << "sample " << n;
      EXPECT_EQ(std::to_string(info.offset), pos[row]) << "sample " << n;
      EXPECT_EQ(std::to_string(info.size), sizes[row]) << "sample " << n;
      EXPECT_EQ(track->IsSyncSample(n) == 1, flags[row].find('K') != std::string::npos) << "sample " << n;
      // FFmpeg cuts the last packet to the edit list.
      if (row != rows.back()) {
        EXPECT_EQ(std::to_string(static_cast<int64_t>(info.duration)), durations[row]) << "sample " << n;
      }
      // An edit list can make the first dts other than zero, so times are taken relative to it.
      // For dts -1024, 0, 1024 the expected decode starts are 0, 1024, 2048.
      if (n == 1) firstDts = std::stoll(dts[row]);
      MP4SampleRecord r;
      r.trackID = static_cast<int32_t>(track->GetTrackID());
      r.handler = track->GetHandlerType();
      // No number yet: the table assigns it when the record is added, and the lookup at the end
      // relies on that.
      r.number = -1;
      r.offset = info.offset;
      r.size = info.size;
      r.duration = info.duration / timescale;
      r.decodeStart = decodeStart;
      r.decodeEnd = decodeStart + r.duration;
      // Starts are a running sum in seconds, so rounding builds up slightly; the comparison in
      // media units therefore allows 1e-3.
      decodeStart += r.duration;
      records.push_back(r);
      // Decode start in media units is FFmpeg's dts less the track's first.
      EXPECT_NEAR(records.back().decodeStart * timescale, static_cast<double>(std::stoll(dts[row]) - firstDts), 1e-3);
    }
    EXPECT_EQ(n, track->GetSampleCount());
    ++index;
  }
  CMP4SamplesTable table;
  ASSERT_EQ(table.SetMovie(file.movie.get()), S_OK);
  for (MP4SampleRecord& r : records) table.AddSample(&r);
  // The index lists the samples in file order, as ffprobe does.
  std::vector<std::string> inFileOrder;
  for (const auto& [offset, r] : table.GetSamples()) inFileOrder.push_back(std::to_string(offset));
  std::vector<std::string> expected;
  for (size_t row = 0; row < pos.size(); ++row)
    if (!mergedTracks.count(std::stoi(streams[row]))) expected.push_back(pos[row]);
  // Compares as numbers, since as text "1000" would sort before "999". The sort is needed because
  // packets come in demuxing order, which need not be file order.
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stoull(a) < std::stoull(b);
  });
  EXPECT_EQ(inFileOrder, expected);
  // Each record is found again by its number.
  for (const MP4SampleRecord& r : records) {
    auto found = table.FindSampleByNumber(r.trackID, r.number);
    ASSERT_NE(found, table.End()) << "track " << r.trackID << " sample " << r.number;
    // Compares addresses: the table has to hand back the very record that was added, not a copy.
    EXPECT_EQ(found->second, &r);
  }
}

INSTANTIATE_TEST_SUITE_P(Mp4, SampleTest, ::testing::ValuesIn(SampleCases()),
                         [](const ::testing::TestParamInfo<SampleCase>& info) { return info.param.name; });

// The movie box of a fragmented file lists its tracks without samples: it
// reads, and the track parser refuses a movie without any sample.
TEST(FragmentedFile, ItsMovieBoxHoldsTracksWithoutSamples) {
  MP4TestFile file;
  ASSERT_EQ(ReadMP4(ReadTestData("mp4demux/fragmented.mp4"), &file), S_OK);
  // Without this check a movie box with no tracks would pass, as the loop would have nothing to
  // test.
  ASSERT_FALSE(file.movie->GetTracks().empty());
  for (CMP4TrackAtom* track : file.movie->GetTracks()) {
    ASSERT_NE(track->GetSampleTable(), nullptr);
    // The size box has to be there and say zero; a missing one fails.
    ASSERT_NE(track->GetSampleTable()->GetSampleSizes(), nullptr);
    EXPECT_EQ(track->GetSampleTable()->GetSampleSizes()->GetSampleCount(), 0u);
  }
}

}  // namespace
}  // namespace mp4demux

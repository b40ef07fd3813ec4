// Every kind of frame-index source over the committed fixtures, against
// FFmpeg's view of them: MPEG streams through an index the index builder
// made through the client, MP4 files through the demultiplexer in a graph,
// AVI files with each kind of index the reader knows.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/graph/ds_graph.h"
#include "mainprog/backend/indexing/index_builder_client.h"
#include "mainprog/backend/sources/avi_frame_source.h"
#include "mainprog/backend/sources/demux_frame_source.h"
#include "mainprog/backend/sources/index_file_frame_source.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "mp4demux/filter/mp4_splitter_filter.h"
#include "outside/avifile/tests/avi_test_builder.h"
#include "platform/com/bstr.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace std::chrono_literals;

// One picture as FFmpeg lists it, in the order the source lists pictures.
struct Picture {
  int64_t offset = -1;  // -1: FFmpeg gives no position
  int64_t size = -1;    // -1: not the source's to match
  int32_t type = 0;
  int32_t number = 0;
};

// S-VOPs are predicted from the picture before them, as P pictures are.
int32_t TypeCode(const std::string& type) { return type == "B" ? 2 : type == "P" || type == "S" ? 1 : 0; }

// Rows of a fixture's CSV oracle as maps, for one stream.
std::vector<std::map<std::string, std::string>> Rows(const std::string& csv, int stream) {
  const auto table = test_support::ReadCsv(csv);
  std::vector<std::map<std::string, std::string>> rows;
  for (size_t r = 1; r < table.size(); ++r) {
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < table[0].size() && c < table[r].size(); ++c) row[table[0][c]] = table[r][c];
    if (std::stoi(row["stream_index"]) == stream) rows.push_back(row);
  }
  return rows;
}

int VideoStream(const std::string& fixture) {
  const auto table = test_support::ReadCsv(fixture + ".streams.csv");
  const auto types = test_support::CsvColumn(table, "codec_type");
  for (size_t i = 0; i < types.size(); ++i) {
    if (types[i] == "video") return int(i);
  }
  return -1;
}

// The video packets in file order with their pictures' types and display
// rows (found by position, else by coding number).
std::vector<Picture> OraclePictures(const std::string& fixture, bool sizesFromPackets,
                                    const std::string& packetList = ".packets.csv") {
  const int video = VideoStream(fixture);
  const auto packets = Rows(fixture + packetList, video);
  const auto frames = Rows(fixture + ".frames.csv", video);
  std::map<int64_t, size_t> rowAt;
  std::map<size_t, size_t> rowOfCoded;
  for (size_t row = 0; row < frames.size(); ++row) {
    if (!frames[row].at("pkt_pos").empty()) rowAt[std::stoll(frames[row].at("pkt_pos"))] = row;
    rowOfCoded[std::stoul(frames[row].at("coded_picture_number"))] = row;
  }
  std::vector<Picture> pictures;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (std::stoll(packets[i].at("size")) == 0) continue;
    Picture picture;
    const std::string& pos = packets[i].at("pos");
    if (!pos.empty()) picture.offset = std::stoll(pos);
    const size_t row = rowAt.count(picture.offset) ? rowAt.at(picture.offset) : rowOfCoded.at(pictures.size());
    picture.type = TypeCode(frames[row].at("pict_type"));
    picture.number = int32_t(row);
    if (sizesFromPackets) picture.size = std::stoll(packets[i].at("size"));
    pictures.push_back(picture);
  }
  return pictures;
}

int64_t FileSize(const std::string& path) { return int64_t(std::filesystem::file_size(path)); }

// What a row needs alive while its source is read.
struct OpenedSource {
  std::shared_ptr<dshow_test::TempRegistry> registry;
  std::unique_ptr<CFrameIndexSource> source;
  std::shared_ptr<CDSGraph> graph;
  std::shared_ptr<test_support::TempDir> dir;
};

OpenedSource IndexedSource(const std::string& fixture) {
  OpenedSource opened;
  opened.dir = std::make_shared<test_support::TempDir>();
  const std::string media = test_support::TestDataPath(fixture);
  const std::string index = opened.dir->File("f.vlmix");
  {
    CIndexBuilderClient client;
    EXPECT_EQ(client.Open(media), S_OK);
    EXPECT_EQ(client.SetIndexFile(index), S_OK);
    EXPECT_EQ(client.Start(), S_OK);
    HRESULT hr = 0;
    for (int i = 0; i < 6000 && hr == 0; ++i) {
      hr = client.GetProgress(nullptr);
      if (hr == 0) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(hr, 1);
  }
  auto source = std::make_unique<CIndexFileFrameSource>();
  EXPECT_EQ(source->Open(index, FileSize(media)), S_OK);
  EXPECT_EQ(source->StreamText(), media);
  EXPECT_EQ(source->MeasurePictures(media, nullptr), S_OK);
  opened.source = std::move(source);
  return opened;
}

OpenedSource DemuxSource(const std::string& fixture) {
  OpenedSource opened;
  opened.registry = std::make_shared<dshow_test::TempRegistry>();
  opened.graph = std::make_shared<CDSGraph>();
  const std::string media = test_support::TestDataPath(fixture);
  EXPECT_EQ(opened.graph->Init(), S_OK);
  FilterWrapper file, demux;
  const Bstr path(media);
  EXPECT_EQ(opened.graph->AddFileSourceFilter(CLSID_AsyncReader, u"Source", BstrView(path.Get()).data(), &file), S_OK);
  EXPECT_EQ(CreateFilterFromFile(mp4demux::CLSID_MP4SplitterFilter, ComponentPath("\\dll\\Dunmarrow_a.ax"), &demux),
            S_OK);
  EXPECT_EQ(opened.graph->AddFilter(demux, u"Demultiplexer"), S_OK);
  EXPECT_EQ(opened.graph->ConnectFilters(file, demux, false), S_OK);
  auto source = std::make_unique<CDemuxFrameSource>();
  source->SetFilter(demux);
  EXPECT_EQ(source->Open(media, FileSize(media)), S_OK);
  opened.source = std::move(source);
  return opened;
}

OpenedSource AviSource(const std::string& fixture, avifile_test::IndexStyle style, bool reindex) {
  OpenedSource opened;
  std::string media = test_support::TestDataPath(fixture);
  if (reindex) {
    opened.dir = std::make_shared<test_support::TempDir>();
    const std::string copy = opened.dir->File("re.avi");
    avifile_test::WriteFile(copy, avifile_test::Reindex(test_support::ReadTestData(fixture), style));
    media = copy;
  }
  auto source = std::make_unique<CAviFrameSource>();
  EXPECT_EQ(source->Open(media, FileSize(media)), S_OK);
  opened.source = std::move(source);
  return opened;
}

enum class Kind { Index, Demux, Avi };

struct SourceCase {
  const char* name;
  const char* fixture;
  Kind kind;
  std::function<OpenedSource()> open;
  const char* packetList = ".packets.csv";
};

class FrameSources : public testing::TestWithParam<SourceCase> {};

TEST_P(FrameSources, ListThePicturesAsFfmpegSeesThem) {
  const SourceCase& c = GetParam();
  pelisk_test::BuiltComponents components;
  const OpenedSource opened = c.open();
  CFrameIndexSource& source = *opened.source;
  ASSERT_TRUE(source.IsOpen());
  // A picture's size is its own bytes, in a multiplex too.
  const std::vector<Picture> pictures = OraclePictures(c.fixture, true, c.packetList);
  ASSERT_EQ(source.GetFrameCount(), int32_t(pictures.size()));
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) {
    SCOPED_TRACE(i);
    const Picture& picture = pictures[size_t(i)];
    if (picture.offset >= 0) {
      EXPECT_EQ(source.GetOffset(i), picture.offset);
    }
    if (picture.size >= 0) {
      EXPECT_EQ(source.GetSize(i), picture.size);
    }
    EXPECT_EQ(source.GetFrameType(i), picture.type);
    EXPECT_EQ(source.GetNumber(i), picture.number);
    if (c.kind == Kind::Avi) {
      // Each shown at its own place, which the splitter seeks to.
      EXPECT_EQ(source.GetTime(i), int64_t(picture.number) * 400'000);
      EXPECT_EQ(source.GetSeekFrame(i), picture.number);
    }
  }
  EXPECT_EQ(source.GetOffset(source.GetFrameCount()), 0);
  EXPECT_EQ(source.GetSize(-1), 0);
}

// The time stamps of the first video stream's packets in file order, as
// times from the one shown first (100 ns); none for a picture FFmpeg gives
// no stamp (one that shares its PES packet with an earlier picture).
std::vector<std::optional<int64_t>> OracleTimes(const std::string& fixture) {
  std::vector<std::optional<int64_t>> pts;
  for (const auto& row : Rows(fixture + ".packets.csv", VideoStream(fixture))) {
    if (std::stoll(row.at("size")) == 0) continue;
    pts.push_back(row.at("pts").empty() ? std::nullopt : std::optional<int64_t>(std::stoll(row.at("pts"))));
  }
  int64_t first = INT64_MAX;
  for (const auto& p : pts)
    if (p) first = std::min(first, *p);
  for (auto& p : pts)
    if (p) p = (*p - first) * 1000 / 9;
  return pts;
}

// MPEG multiplexes through their index: every picture's size is the bytes
// FFmpeg reads for it (not the distance to the next packet, which is 0 for
// pictures sharing one and counts packet headers and audio), and its time
// the stream's stamp, also across pictures the stream lost; the sample
// time stays the index's, which the demultiplexer stamps samples with.
class MeasuredIndexSources : public testing::TestWithParam<const char*> {};

TEST_P(MeasuredIndexSources, SizesAreThePicturesOwnBytesAndTimesTheStreamsStamps) {
  pelisk_test::BuiltComponents components;
  const OpenedSource opened = IndexedSource(GetParam());
  CFrameIndexSource& source = *opened.source;
  const auto packets = Rows(std::string(GetParam()) + ".packets.csv", VideoStream(GetParam()));
  const std::vector<std::optional<int64_t>> times = OracleTimes(GetParam());
  ASSERT_EQ(source.GetFrameCount(), int32_t(times.size()));
  bool evenlySpaced = true;
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(source.GetSize(i), std::stoll(packets[size_t(i)].at("size")));
    if (times[size_t(i)]) {
      EXPECT_NEAR(source.GetTime(i), *times[size_t(i)], 1);
    }
    evenlySpaced &= source.GetSampleTime(i) % 400'000 == 0 && source.GetSampleTime(i) < 400'000 * 50;
  }
  EXPECT_TRUE(evenlySpaced) << "the index's own times";
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, MeasuredIndexSources,
                         testing::Values("ts_mpeg2_mp2.ts", "ts_mpeg2_lost_pictures.ts", "ts_h264_aac.ts",
                                         "ps_mp2.vob", "sys_mpeg1.mpg"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

// A B picture whose coding type reads 5 (the third picture header): typed
// B by its f_codes, as FFmpeg types it, it starts no group of its own.
TEST(IndexFileFrameSource, ADamagedPictureIsTypedByItsFCodesAndKeepsItsGroup) {
  pelisk_test::BuiltComponents components;
  const OpenedSource opened = IndexedSource("ves_mpeg2_damaged_type.m2v");
  CFrameIndexSource& source = *opened.source;
  ASSERT_EQ(source.GetFrameCount(), 12);
  FrameList list;
  list.Build(source, kStreamMpeg, nullptr);
  ASSERT_EQ(list.records.size(), 12u);
  for (size_t i = 0; i < list.records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.records[i].type, i == 0 ? kFrameI : i % 3 == 1 ? kFrameP : kFrameB);
    EXPECT_EQ(list.records[i].gop, 0);
  }
}

SourceCase Indexed(const char* fixture) {
  return {fixture, fixture, Kind::Index, [fixture] { return IndexedSource(fixture); }};
}
SourceCase Demuxed(const char* fixture) {
  return {fixture, fixture, Kind::Demux, [fixture] { return DemuxSource(fixture); }};
}
SourceCase Avi(const char* name, avifile_test::IndexStyle style, bool reindex) {
  return {name, "avi_mpeg4.avi", Kind::Avi, [style, reindex] { return AviSource("avi_mpeg4.avi", style, reindex); }};
}
// MPEG-2 video in AVI: typed by its picture headers.
SourceCase AviMpeg2() {
  return {"avi_mpeg2", "avi_mpeg2.avi", Kind::Avi,
          [] { return AviSource("avi_mpeg2.avi", avifile_test::IndexStyle::None, false); }, ".avipackets.csv"};
}

// Packed bitstreams (one and two B-VOPs, I- and P-VOPs and S-VOPs packed
// with the B-VOP shown before them): the picture shown at the place of a
// chunk that holds a reference and a B-VOP is the B-VOP, and at the
// placeholder's place that reference. Each row is typed as FFmpeg types the
// picture it shows (S-VOPs P-like) and sized by that picture's own bytes,
// which lie within one chunk; only the six-byte placeholders belong to no
// picture.
class PackedAviRows : public testing::TestWithParam<const char*> {};

TEST_P(PackedAviRows, AreThePicturesShownAtTheirPlacesWithTheirOwnBytes) {
  const std::string fixture = GetParam();
  const auto types = test_support::CsvColumn(test_support::ReadCsv(fixture + ".frames.csv"), "pict_type");
  const auto chunks = test_support::ReadCsv(fixture + ".avipackets.csv");
  const auto positions = test_support::CsvColumn(chunks, "pos");
  const auto sizes = test_support::CsvColumn(chunks, "size");
  std::map<int64_t, int64_t> chunkAt;  // offset -> size
  int64_t chunkBytes = 0, placeholderBytes = 0;
  for (size_t c = 0; c < sizes.size(); ++c) {
    const int64_t size = std::stoll(sizes[c]);
    if (size == 0) continue;
    chunkAt[std::stoll(positions[c])] = size;
    chunkBytes += size;
    if (size == 6) placeholderBytes += size;
  }
  ASSERT_GT(placeholderBytes, 0) << "the fixture is packed";
  const OpenedSource opened = AviSource(fixture, avifile_test::IndexStyle::None, false);
  CFrameIndexSource& source = *opened.source;
  ASSERT_EQ(source.GetFrameCount(), int32_t(types.size()));
  int64_t shownBytes = 0;
  int32_t intra = 0;
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(source.GetNumber(i), i);
    EXPECT_EQ(source.GetFrameType(i), TypeCode(types[size_t(i)]));
    intra += source.GetFrameType(i) == 0;
    const int64_t offset = source.GetOffset(i), size = source.GetSize(i);
    auto chunk = chunkAt.upper_bound(offset);
    ASSERT_NE(chunk, chunkAt.begin());
    --chunk;
    EXPECT_LE(offset + size, chunk->first + chunk->second);
    EXPECT_GT(size, 6);
    shownBytes += size;
  }
  EXPECT_EQ(shownBytes + placeholderBytes, chunkBytes);
  EXPECT_EQ(intra, std::count(types.begin(), types.end(), "I"));
}

INSTANTIATE_TEST_SUITE_P(Files, PackedAviRows,
                         testing::Values("xvid_packed_bf1.avi", "xvid_packed_bf2.avi", "avi_xvid_packed_g12.avi",
                                         "avi_xvid_gmc_bf2.avi"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return test_support::FixtureTestName(info.param);
                         });

// S-VOPs (libxvid's global motion compensation) are P-like in every
// source: in MP4, sample by sample as FFmpeg types the picture it codes;
// in an indexed elementary stream, whose entries give them no letter, once
// the stream is known to be MPEG-4 Part 2 (until then a picture without a
// letter is one of unknown type).
TEST(SpritePictures, AreTypedPInMp4) {
  pelisk_test::BuiltComponents components;
  const std::string fixture = "xvid_gmc_bf1.mp4";
  const auto frames = Rows(fixture + ".frames.csv", 0);
  std::map<int32_t, std::string> typeOfCoded;
  for (const auto& row : frames) typeOfCoded[std::stoi(row.at("coded_picture_number"))] = row.at("pict_type");
  ASSERT_TRUE(std::any_of(frames.begin(), frames.end(), [](const auto& row) { return row.at("pict_type") == "S"; }));
  const OpenedSource opened = DemuxSource(fixture);
  CFrameIndexSource& source = *opened.source;
  ASSERT_GE(source.GetFrameCount(), int32_t(typeOfCoded.size()));
  for (const auto& [coded, type] : typeOfCoded) EXPECT_EQ(source.GetFrameType(coded), TypeCode(type)) << coded;
}

TEST(SpritePictures, AreTypedPInAnIndexedElementaryStreamOfMpeg4) {
  pelisk_test::BuiltComponents components;
  const std::string fixture = "xvid_gmc_bf1.m4v";
  const auto types = test_support::CsvColumn(test_support::ReadCsv(fixture + ".frames.csv"), "pict_type");
  ASSERT_NE(std::count(types.begin(), types.end(), "S"), 0);
  const OpenedSource opened = IndexedSource(fixture);
  auto& source = static_cast<CIndexFileFrameSource&>(*opened.source);
  ASSERT_EQ(source.GetFrameCount(), int32_t(types.size()));
  int32_t unknown = 0;
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) unknown += source.GetFrameType(i) == kFrameUnknown;
  EXPECT_EQ(unknown, std::count(types.begin(), types.end(), "S"));
  source.SetLetterlessEntriesPredicted(true);
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) {
    const int32_t number = source.GetNumber(i);
    ASSERT_LT(size_t(number), types.size());
    EXPECT_EQ(source.GetFrameType(i), TypeCode(types[size_t(number)])) << i;
  }
}

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

std::string CaseName(const testing::TestParamInfo<SourceCase>& info) {
  return test_support::FixtureTestName(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(IndexFiles, FrameSources,
                         testing::Values(Indexed("ves_mpeg2.m2v"), Indexed("ves_mpeg1.m1v"), Indexed("es_h264.264"),
                                         Indexed("es_mpeg4.m4v"), Indexed("ts_mpeg2_mp2.ts"),
                                         Indexed("ts_h264_aac.ts"), Indexed("ps_mp2.vob"), Indexed("sys_mpeg1.mpg")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Mp4, FrameSources, testing::Values(Demuxed("mp4_h264_aac.mp4"), Demuxed("mp4_mpeg4_aac.mp4")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(AviFiles, FrameSources,
                         testing::Values(Avi("avi_idx1", avifile_test::IndexStyle::None, false),
                                         Avi("avi_opendml", avifile_test::IndexStyle::OpenDml, true),
                                         Avi("avi_unindexed", avifile_test::IndexStyle::None, true), AviMpeg2()),
                         CaseName);

}  // namespace

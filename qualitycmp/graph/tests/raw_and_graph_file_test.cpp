// Raw files through the raw-video source and saved graph files: the record
// the source is given, the pictures byte for byte, the outline drawn on
// them, long non-ASCII paths, sizes refused; raw pairs compared as FFmpeg compares them; graphs saved
// from a running comparison and compared again after loading.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "outside/rawsource/raw_source_config.h"
#include "platform/dshow/graph/describe.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/decoder_parameters.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/source_graph.h"
#include "qualitycmp/graph/source_surface.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/graph/tests/source_events.h"
#include "tests/support/test_data.h"

namespace {

using namespace session_test;
using test_support::TestDataPath;

using Events = graph_test::SourceEvents;

// The bytes are copied inside the callback, so the result stays valid after the picture changes.
std::vector<uint8_t> Bytes(const CVideoFrame& picture) {
  return picture.With([](const uint8_t* b, int64_t size, int, int, int) { return std::vector<uint8_t>(b, b + size); });
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every picture until the end: their bytes, and the closing event.
std::pair<std::vector<std::vector<uint8_t>>, std::optional<SourceEvent>> PlayAll(CSourceGraph& source, Events& events) {
  std::vector<std::vector<uint8_t>> pictures;
  source.Stop(1);
  for (;;) {
    // The count is read before Release, so an event that arrives before Next is called still
    // counts as new. Read afterwards, a quick picture could be counted as already seen and the
    // loop would wait for another.
    const size_t seen = events.Count();
    source.Release();
    auto event = events.Next(seen);
    // Having no event at all ends the loop too, so callers check the returned event before they
    // look into it. The pictures gathered so far are returned in both cases.
    if (!event || event->kind != SourceEvent::Kind::kPicture) return {pictures, event};
    pictures.push_back(Bytes(source.LatestPicture()));
  }
}

// The tests create their sources as locals, so a source is gone before the events object it
// reports to and before the registry.
class RawSourceGraph : public testing::Test {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
  Events events;
};

TEST_F(RawSourceGraph, UyvyCifFileIsGivenItsRecordAndPlaysByteForByte) {
  const std::string path = TestDataPath("sablemere/cif422_ref.uyvy");
  CSourceGraph source(1, &events);
  ASSERT_EQ(source.OpenRawFile(path, 352, 288, "UYVY"), S_OK);
  ComPtr<IBaseFilter> raw = FindFilterByClass(source.Graph(), outside::CLSID_RawVideoSource);
  ASSERT_TRUE(raw);
  ComPtr<outside::IRawVideoSourceConfig> config;
  ASSERT_EQ(raw->QueryInterface(outside::IID_IRawVideoSourceConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  // The record is read back from the filter that OpenRawFile put into the graph, so this checks
  // what the source was really given, not what the test would have written.
  outside::RawSourceRecord record{};
  ASSERT_EQ(config->GetParameters(record.data()), S_OK);
  const outside::RawSourceParameters p = outside::ReadRawSourceRecord(record.data());
  EXPECT_EQ(p.width, 352);
  EXPECT_EQ(p.height, 288);
  EXPECT_EQ(p.frameRate, 50.0);
  EXPECT_EQ(p.formatCode, outside::kRawFormatUyvy);
  EXPECT_EQ(p.path, path);
  EXPECT_EQ(source.Format(), CVideoFrame::kUyvy);
  // Raw files count in media time only: not positionable.
  EXPECT_NE(source.SetFrameTimeFormat(), S_OK);
  EXPECT_FALSE(source.Positionable());
  const auto [pictures, end] = PlayAll(source, events);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, SourceEvent::Kind::kEnd);
  EXPECT_EQ(end->text, "");
  // Comparing the joined pictures with the whole file checks their number, order and content at
  // once: a dropped, repeated or padded picture would change the length or shift the bytes.
  std::vector<uint8_t> joined;
  for (const auto& picture : pictures) joined.insert(joined.end(), picture.begin(), picture.end());
  EXPECT_EQ(joined, FileBytes(path));
}

TEST_F(RawSourceGraph, Yv12RFileIsDeliveredAsYv12) {
  const std::string path = TestDataPath("sablemere/small420_ref.yuv");
  CSourceGraph source(1, &events);
  ASSERT_EQ(source.OpenRawFile(path, 64, 48, "YV12 R"), S_OK);
  const auto [pictures, end] = PlayAll(source, events);
  const auto file = FileBytes(path);
  // For 64 x 48 these are 4608 bytes a picture, 3072 of luma and 768 for each of the two chroma
  // planes.
  const size_t picture = 64 * 48 * 3 / 2, luma = 64 * 48, quarter = luma / 4;
  ASSERT_EQ(pictures.size(), file.size() / picture);
  // Every 37th picture is compared in full (0, 37, 74 and so on); the count above covers the
  // others.
  for (size_t k = 0; k < pictures.size(); k += 37) {
    std::vector<uint8_t> expected(file.begin() + std::ptrdiff_t(k * picture),
                                  file.begin() + std::ptrdiff_t((k + 1) * picture));
    // The file holds the two chroma planes in the opposite order to the delivered picture. Bytes
    // 3072 to 3839 change places with bytes 3840 to 4607, and luma stays as it is.
    std::swap_ranges(expected.begin() + luma, expected.begin() + luma + quarter, expected.begin() + luma + quarter);
    EXPECT_EQ(pictures[k], expected) << "picture " << k;
  }
}

TEST_F(RawSourceGraph, LongNonAsciiPathAndACutLastPicture) {
  // Over 300 bytes of path, most of them two-byte characters, in folders
  // whose names each stay within a file system's limit.
  std::string folder = dir.Path();
  // Each name is 50 characters of two bytes, so each level adds 101 bytes with its slash: a
  // 20-byte start grows to 121, 222 and 323, where the loop ends. The folders are made one level
  // at a time because create_directory does not create missing parents.
  while (folder.size() < 300) {
    std::string name;
    for (int k = 0; k < 50; ++k) name += "\xC3\xA9";
    folder += "/" + name;
    std::filesystem::create_directory(folder);
  }
  const std::string path = folder + "/\xC3\xA9.yuv";
  ASSERT_GE(path.size(), 300u);
  // A 16 x 8 picture takes 192 bytes in YV12. The file is expected to yield three of them and
  // leave 7 bytes over, which must be named in the end event's text and not delivered as a fourth
  // picture.
  WriteRawFile(path, 16, 8, 3, 10, 50, 7);
  CSourceGraph source(1, &events);
  ASSERT_EQ(source.OpenRawFile(path, 16, 8, "YV12"), S_OK);
  const auto [pictures, end] = PlayAll(source, events);
  ASSERT_EQ(pictures.size(), 3u);
  // The third picture's first luma byte: the 10 passed to WriteRawFile plus 2 for its place.
  EXPECT_EQ(pictures[2][0], 12);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, SourceEvent::Kind::kEnd);
  EXPECT_EQ(end->text, "the last 7 bytes are not a whole picture");
}

// Keeps what the source last drew.
class KeptSurface final : public SourceSurface {
 public:
  // The source owns the surface, so the drawn pixels live in a shared vector that the test can
  // read at any time.
  explicit KeptSurface(std::shared_ptr<std::vector<uint8_t>> shown) : shown_(std::move(shown)) {}
  void Present(const uint8_t* rgb, int width, int height) override {
    // Four bytes a pixel, rows without padding. Each drawing replaces the one before, so the
    // vector holds the latest only.
    shown_->assign(rgb, rgb + size_t(width) * size_t(height) * 4);
  }

 private:
  std::shared_ptr<std::vector<uint8_t>> shown_;
};

TEST_F(RawSourceGraph, APictureIsDrawnUnmarkedUntilAnOutlineIsSet) {
  constexpr int kW = 16, kH = 8;
  const std::string path = dir.File("p.yuv");
  WriteRawFile(path, kW, kH, 1, 10, 50);
  auto shown = std::make_shared<std::vector<uint8_t>>();
  CSourceGraph source(1, &events, [shown](int, const std::string&, int, int) {
    return std::unique_ptr<SourceSurface>(std::make_unique<KeptSurface>(shown));
  });
  // The channel must match the one drawn() converts with, or the expected pixels would differ.
  source.SetChannel(kChannelY);
  ASSERT_EQ(source.OpenRawFile(path, kW, kH, "YV12"), S_OK);
  ASSERT_EQ(PlayAll(source, events).first.size(), 1u);
  // The file holds a single picture, so its bytes are that picture in YV12 and can be edited below
  // to form the expected result.
  std::vector<uint8_t> picture = FileBytes(path);
  // Expected pixels come from the same conversion, with a row length of 64 bytes for 16 pixels.
  // The test thus checks what is drawn on the picture and not the colour arithmetic.
  auto drawn = [&](const std::vector<uint8_t>& yv12) {
    std::vector<uint8_t> rgb(size_t(kW) * kH * 4);
    EXPECT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, yv12.data(), rgb.data(), 4 * kW, kChannelY), S_OK);
    return rgb;
  };
  EXPECT_EQ(*shown, drawn(picture));
  // The outline the session sets for the whole picture marks nothing
  // either; a smaller one marks just outside its left and top edges.
  source.SetOutline({0, 0, kW, kH, 0});
  EXPECT_EQ(*shown, drawn(picture));
  // Nothing is played after this call, so the check below needs SetOutline itself to draw the held
  // picture again before it returns.
  source.SetOutline({1, 1, 4, 3, 1});
  // The left and right marks are columns 0 and 4 in rows 1 to 3: bytes 16, 32, 48 and 20, 36, 52.
  // All lie within the 128 luma bytes, so they show in the Y channel as white.
  for (int i = 1; i <= 3; ++i) picture[size_t(i) * kW] = picture[size_t(i) * kW + 4] = 255;
  // The top and bottom marks are rows 0 and 3 in columns 1 to 4: bytes 1 to 4 and 49 to 52. Byte
  // 0, the top left corner, stays unmarked.
  for (int j = 1; j <= 4; ++j) picture[size_t(j)] = picture[size_t(3) * kW + j] = 255;
  EXPECT_EQ(*shown, drawn(picture));
}

TEST_F(RawSourceGraph, UnusableSizesAndFilesAreRefusedWithTheGraphTornDown) {
  const std::string path = dir.File("p.yuv");
  WriteRawFile(path, 16, 8, 2, 0, 0);
  const struct {
    int w, h;
    const char* type;
    // In turn: a zero width and height, an odd width and height, a width that is even but above
    // 16384, an unknown type, a picture larger than the file (6144 bytes against two pictures of
    // 192), a folder, and a file that does not exist.
    std::string file;
  } cases[] = {{0, 8, "YV12", path},     {16, 0, "YV12", path},        {15, 8, "YV12", path},
               {16, 7, "UYVY", path},    {16386, 2, "UYVY", path},     {16, 8, "RGB", path},
               {64, 64, "YV12", path},   {16, 8, "YV12", dir.Path()},  {16, 8, "YV12", dir.File("none")}};
  for (const auto& c : cases) {
    CSourceGraph source(1, &events);
    EXPECT_TRUE(FAILED(source.OpenRawFile(c.file, c.w, c.h, c.type))) << c.w << "x" << c.h << " " << c.type;
    // A failed open must leave no half-built graph behind, whichever step refused it.
    EXPECT_EQ(source.Graph(), nullptr);
  }
  // The opener is asked for the same kinds of refusal, because it is the one that words them for
  // the user. The size is judged before the file's length, and each has its own message.
  GraphSourceOpener opener;
  std::string message;
  EXPECT_FALSE(opener.OpenRawFile({1, path, "YV12", &events}, {15, 8, "YV12"}, &message));
  EXPECT_EQ(message, "Picture size 15 x 8 is not usable: width and height must be even and between 2 and 16384.");
  EXPECT_FALSE(opener.OpenRawFile({1, path, "YV12", &events}, {64, 64, "YV12"}, &message));
  EXPECT_EQ(message, "File " + path + " is shorter than one picture of 64 x 64.");
  // The sources in the loop and the opener share this object, so no refusal of either kind may
  // reach the sink as an event: the caller learns of it from the result alone.
  EXPECT_EQ(events.Count(), 0u);
}

struct RawPair {
  const char* name;
  const char* first;
  const char* second;
  int width, height;
  const char* mediaType;
  const char* log;
};

// Each pair needs its own registry and folder, since the settings stored by the test decide how
// both files are read.
class RawPairThroughTheSource : public testing::TestWithParam<RawPair> {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
};

TEST_P(RawPairThroughTheSource, EveryRowAgreesWithFfmpeg) {
  const RawPair& p = GetParam();
  StoreRawSettings(p.width, p.height, p.mediaType, ";PSNR;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  GraphSourceOpener opener;
  const std::string csv = dir.File("r.csv");
  {
    // The inner block ends the session before the CSV file is read below.
    SablemereSession session(&plugins, &prompter, &opener);
    ASSERT_TRUE(CompareToEnd(session, TestDataPath(p.first), TestDataPath(p.second), csv));
    const auto problems = session.State().problems;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
  const auto log = PsnrLog(p.log);
  const auto rows = ResultRows(csv);
  // This has to stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(rows.size(), log.size());
  for (size_t n = 0; n < rows.size(); ++n) {
    // Columns 2 to 5 of a row hold the Y, U, V and average values, matched by position with the
    // log's rows. The tolerance of 0.01 leaves room for rounding in the printed numbers.
    EXPECT_NEAR(std::stod(rows[n][2]), log[n].at("psnr_y"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(rows[n][3]), log[n].at("psnr_u"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(rows[n][4]), log[n].at("psnr_v"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(rows[n][5]), log[n].at("psnr_avg"), 0.01) << "row " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RawPairThroughTheSource,
    testing::Values(RawPair{"Cif420AsYv12R", "metrics/cif420_dist.yuv", "metrics/cif420_ref.yuv", 352, 288, "YV12 R",
                            "metrics/cif420_psnr.log"},
                    RawPair{"Cif422AsUyvy", "sablemere/cif422_dist.uyvy", "sablemere/cif422_ref.uyvy", 352, 288,
                            "UYVY", "metrics/cif422_psnr.log"},
                    RawPair{"Small420", "sablemere/small420_dist.yuv", "sablemere/small420_ref.yuv", 64, 48,
                            "YV12 R", "sablemere/small420_psnr.log"}),
    [](const auto& info) { return std::string(info.param.name); });

// The listing of a graph without the comparison renderer and what connects
// to it.
std::string WithoutRenderer(const std::string& description) {
  std::istringstream in(description);
  std::string kept, line;
  bool inRenderer = false;
  while (std::getline(in, line)) {
    // A line that starts with a quote opens a filter's section, and the flag holds until the next
    // such line. The rfind call with position 0 is a test for a prefix.
    if (!line.empty() && line[0] == '"') inRenderer = line.rfind("\"Sablemere Renderer\"", 0) == 0;
    if (inRenderer) continue;
    // Another filter's pin that leads to the renderer is cut at the arrow, so it reads like an
    // unconnected one: Out -> "Sablemere Renderer" becomes Out. A line without an arrow is kept
    // whole, as substr then takes everything.
    if (line.find("\"Sablemere Renderer\"") != std::string::npos) line = line.substr(0, line.find(" -> "));
    kept += line + "\n";
  }
  return kept;
}

class GraphFiles : public testing::Test {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
};

TEST_F(GraphFiles, SavedFromARunningComparisonAndLoadedPlayTheSamePictures) {
  StoreRawSettings(352, 288, "YV12", ";PSNR;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  GraphSourceOpener opener;
  const std::string first = dir.File("first.vgr"), second = dir.File("second.vgr");
  const std::string csv = dir.File("direct.csv"), reloaded = dir.File("reloaded.csv");
  {
    SablemereSession session(&plugins, &prompter, &opener);
    session.LoadSettings(true);
    session.OpenFirstSource(TestDataPath("mp4_h264_aac.mp4"), "mp4", true);
    session.OpenSecondSource(TestDataPath("ts_mpeg2_mp2.ts"), "ts", true);
    session.StepBoth();
    session.Sync();
    // The graphs are saved while the session still holds them and after it has moved from the
    // start, so the files must not depend on a fresh, untouched graph.
    EXPECT_EQ(session.SaveFirstGraph(first), S_OK);
    EXPECT_EQ(session.SaveSecondGraph(second), S_OK);
    // An unwritable place fails the save and the comparison goes on.
    EXPECT_TRUE(FAILED(session.SaveFirstGraph(dir.File("no/such/folder/g.vgr"))));
    EXPECT_TRUE(FAILED(session.SaveSecondGraph(dir.Path())));
    session.Backward();
    session.StartCsvDump(csv);
    session.Run();
    ASSERT_TRUE(session.WaitForEndOfStream(std::chrono::seconds(60)));
    EXPECT_TRUE(session.State().problems.empty());
  }
  {
    // A new session with the same stored settings opens the saved files in place of the media, so
    // a difference in the rows can come only from the graphs.
    SablemereSession session(&plugins, &prompter, &opener);
    session.LoadSettings(true);
    session.OpenFirstSource(first, "vgr", true, true);
    session.OpenSecondSource(second, "vgr", true, true);
    session.StartCsvDump(reloaded);
    session.Run();
    ASSERT_TRUE(session.WaitForEndOfStream(std::chrono::seconds(60)));
    EXPECT_TRUE(session.State().problems.empty());
  }
  // The fixed count keeps the comparison below from passing on two empty results.
  EXPECT_EQ(ResultRows(csv).size(), 50u);
  EXPECT_EQ(ResultRows(reloaded), ResultRows(csv));
  EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(GraphFiles, LoadedGraphHasTheSavedFiltersWithItsDanglingOutputOnANewRenderer) {
  Events events;
  CSourceGraph original(1, &events);
  ASSERT_EQ(original.OpenMediaFile(TestDataPath("mp4_mpeg4_aac.mp4"), MEDIASUBTYPE_YV12), S_OK);
  original.Stop(1);
  const std::string path = dir.File("g.vgr");
  ASSERT_EQ(original.SaveGraph(path), S_OK);
  CSourceGraph loaded(2, &events);
  ASSERT_EQ(loaded.OpenGraphFile(path, MEDIASUBTYPE_YV12), S_OK);
  // The renderer is left out on both sides, because the loaded graph gets a new one; the next
  // check makes sure that it is there.
  EXPECT_EQ(WithoutRenderer(DescribeGraph(loaded.Graph())), WithoutRenderer(DescribeGraph(original.Graph())));
  EXPECT_NE(DescribeGraph(loaded.Graph()).find("\"Sablemere Renderer\""), std::string::npos);
  EXPECT_EQ(loaded.Width(), 352);
  // Both sources report to the same events object, so the first is played to its end before the
  // second starts. Interleaved, PlayAll could take one source's event for the other's.
  const auto direct = PlayAll(original, events).first;
  const auto again = PlayAll(loaded, events).first;
  EXPECT_EQ(direct.size(), 50u);
  // Comparing inside EXPECT_TRUE keeps a failure from printing picture bytes.
  EXPECT_TRUE(direct == again);
}

TEST_F(GraphFiles, UnknownClassesGarbageAndOtherFilesAreRefusedLeavingNoGraph) {
  Events events;
  CSourceGraph original(1, &events);
  ASSERT_EQ(original.OpenMediaFile(TestDataPath("mp4_h264_aac.mp4"), MEDIASUBTYPE_YV12), S_OK);
  const std::string good = dir.File("good.vgr");
  ASSERT_EQ(original.SaveGraph(good), S_OK);
  std::string text = ReadText(good);
  auto write = [&](const std::string& name, const std::string& content) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(dir.File(name), std::ios::binary) << content;
    return dir.File(name);
  };
  std::string unknown = text;
  const auto at = unknown.find('{');
  ASSERT_NE(at, std::string::npos);
  // Only the first eight digits of the first class ID change. The text keeps its length and
  // layout, so what is left to refuse is the class itself.
  unknown.replace(at + 1, 8, "01234567");
  // The others are a file cut in half, a header line followed by garbage, two files that are no
  // graphs, a folder and a missing file. Each must fail like the first and leave no graph.
  const std::string files[] = {write("unknown.vgr", unknown), write("cut.vgr", text.substr(0, text.size() / 2)),
                               write("garbage.vgr", "VELORAN FILTER GRAPH 1\n\x01\x02garbage\n"),
                               TestDataPath("mp4_h264_aac.mp4"), TestDataPath("refuse_empty.bin"), dir.Path(),
                               dir.File("missing.vgr")};
  for (const std::string& file : files) {
    CSourceGraph loaded(2, &events);
    EXPECT_TRUE(FAILED(loaded.OpenGraphFile(file, MEDIASUBTYPE_YV12))) << file;
    EXPECT_EQ(loaded.Graph(), nullptr) << file;
  }
}

}  // namespace

// The headless session comparing compressed files through media graphs:
// every row against FFmpeg's psnr of the same pair, identical rows run
// after run whichever graph is late, and the order in which opens are
// tried.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "outside/avifile/tests/avi_test_builder.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/dawdling_surface.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace session_test;
using test_support::TestDataPath;

// At most four characters after the last dot are kept, without the dot and in their own case, so
// "a.h263" gives "h263" and a name without a dot gives an empty string.
std::string Extension(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1, 4);
}

// The order matters: the settings come before the opens that depend on them, and the CSV dump
// starts before Run so that the first pair is written too. Both opens are quiet, so a refusal
// becomes a problem in the session state instead of a question. Returns false when the end is not
// reached within 120 seconds.
bool CompareMediaToEnd(SablemereSession& session, const std::string& first, const std::string& second,
                       const std::string& csv) {
  session.LoadSettings(true);
  session.OpenFirstSource(first, Extension(first), true);
  session.OpenSecondSource(second, Extension(second), true);
  session.StartCsvDump(csv);
  session.Run();
  return session.WaitForEndOfStream(std::chrono::seconds(120));
}

struct PairCase {
  const char* name;
  const char* first;
  const char* second;
  // The file name of FFmpeg's psnr log for this pair, below the sablemere folder of the test data.
  const char* log;
};

// The fixture's members outlive the locals of the test body, so the components stay registered
// until the last session of a test is gone.
class CompressedPair : public testing::TestWithParam<PairCase> {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
};

// Columns 0 and 1 of a result row hold the picture numbers of the two sources. The SSIM values,
// which the settings also ask for, are not compared with FFmpeg but must still repeat from run to
// run, because the whole CSV text is compared.
constexpr int kCurY = 2, kCurU = 3, kCurV = 4, kCurYuv = 5;

TEST_P(CompressedPair, EveryRowAgreesWithFfmpegAndTheRowsNeverChange) {
  const PairCase& c = GetParam();
  StoreRawSettings(352, 288, "YV12", ";PSNR;SSIM;");
  MetricPluginHost plugins;
  // Each message from loading the plug-ins counts as a failure, since a missing metric would
  // otherwise only show as missing columns later.
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  const auto log = PsnrLog(std::string("sablemere/") + c.log);
  // The row loop indexes the log by row number, so the test stops here if the log does not have
  // the 50 entries that the CSV must have as well.
  ASSERT_EQ(log.size(), 50u);
  std::string firstRun;
  // Run 0 is checked against FFmpeg and its text is kept. The other nine must equal that text
  // exactly, which carries the agreement with FFmpeg over to them and also catches differences
  // smaller than the tolerance.
  for (int run = 0; run < 10; ++run) {
    // Odd runs: each graph late at random, by its own seeded sequence.
    const uint64_t seed = test_support::Seed() + uint64_t(run);
    // Even runs pass an empty factory and have no added delay; odd runs draw on surfaces that
    // dawdle, which changes which graph is late.
    GraphSourceOpener opener(run % 2 == 0 ? SourceSurfaceFactory() : graph_test::DawdlingSurfaces(seed));
    RecordingPrompter prompter;
    const std::string csv = dir.File("run" + std::to_string(run) + ".csv");
    {
      // The session lives in its own block so that it is gone before the CSV is read, and before
      // the opener and prompter it points to.
      SablemereSession session(&plugins, &prompter, &opener);
      session.SetPictureTimeout(std::chrono::seconds(20));
      ASSERT_TRUE(CompareMediaToEnd(session, TestDataPath(c.first), TestDataPath(c.second), csv))
          << "run " << run << " seed " << seed;
      // The problems are joined into one text so that a failure prints their wording and not just
      // their number.
      std::string problems;
      for (const auto& problem : session.State().problems) problems += problem + "\n";
      EXPECT_EQ(problems, "") << "run " << run << " seed " << seed;
    }
    // Both files were opened quietly, so the user must not have been told or asked anything.
    EXPECT_TRUE(prompter.Messages().empty());
    const auto rows = ResultRows(csv);
    ASSERT_EQ(rows.size(), 50u) << "run " << run;
    if (run == 0) {
      for (size_t n = 0; n < rows.size(); ++n) {
        const auto& row = rows[n];
        const auto& frame = log[n];
        // Both numbers equal the row index, so picture n of one file was paired with picture n of
        // the other and no row is missing or doubled.
        EXPECT_EQ(row[0], std::to_string(n));
        EXPECT_EQ(row[1], std::to_string(n));
        // FFmpeg's psnr log gives two decimals, so a correct value can differ from it by the
        // rounding; 0.01 leaves room for that and little more.
        EXPECT_NEAR(std::stod(row[kCurY]), frame.at("psnr_y"), 0.01) << "row " << n;
        EXPECT_NEAR(std::stod(row[kCurU]), frame.at("psnr_u"), 0.01) << "row " << n;
        EXPECT_NEAR(std::stod(row[kCurV]), frame.at("psnr_v"), 0.01) << "row " << n;
        EXPECT_NEAR(std::stod(row[kCurYuv]), frame.at("psnr_avg"), 0.01) << "row " << n;
      }
      firstRun = ReadText(csv);
    } else {
      EXPECT_EQ(ReadText(csv), firstRun) << "run " << run << " seed " << seed;
    }
  }
}

// Each pair sets an MP4 file against a transport stream with a different video codec, so the two
// graphs share neither container nor decoder.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CompressedPair,
    testing::Values(PairCase{"H264Mp4AgainstMpeg2Ts", "mp4_h264_aac.mp4", "ts_mpeg2_mp2.ts",
                             "mp4_h264_vs_ts_mpeg2_psnr.log"},
                    PairCase{"Mpeg4Mp4AgainstH264Ts", "mp4_mpeg4_aac.mp4", "ts_h264_aac.ts",
                             "mp4_mpeg4_vs_ts_h264_psnr.log"}),
    [](const auto& info) { return std::string(info.param.name); });

// An opener that counts what the session asks of it.
class CountingOpener final : public SourceOpener {
 public:
  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) override {
    ++mediaFile;
    return inner.OpenMediaFile(request, hr);
  }
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) override {
    ++bySystem;
    return inner.OpenMediaFileBySystem(request, hr);
  }
  std::unique_ptr<PairSource> OpenRawFile(const SourceRequest& request, const RawParameters& parameters,
                                          std::string* message) override {
    ++raw;
    return inner.OpenRawFile(request, parameters, message);
  }
  // Graph files and saving are passed on without a count, because no row expects a number for
  // them.
  std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest& request, HRESULT* hr) override {
    return inner.OpenGraphFile(request, hr);
  }
  HRESULT SaveGraph(PairSource& source, const std::string& path) override { return inner.SaveGraph(source, path); }
  GraphSourceOpener inner;
  // Plain integers are enough, as the test reads them only after the session has been destroyed.
  int mediaFile = 0, bySystem = 0, raw = 0;
};

struct OpenCase {
  const char* name;
  const char* first;   // test data, or "raw" for a raw file made here, "movie-cut" for a cut MP4 file
  const char* second;  // null: only the first is opened
  bool quiet;
  // These are totals over both opens. With a good first file and a refused second one they are 2,
  // 1, 0: the graph is tried for each, the system only for the one it refused.
  int mediaFileCalls, bySystemCalls, rawCalls;
  // The complete list in order, so an empty list means that the user must not be told or asked
  // anything.
  std::vector<std::string> messages;
  // Whether each source is still open once all commands are done; a second file that opens and is
  // then closed for its size counts as not open.
  bool firstOpen, secondOpen;
  // The empty default lets a row leave this out, and the problems are then not checked at all.
  std::string problemEnd = {};  // how the one problem a quiet refusal notes ends
};

class OpenOrder : public testing::TestWithParam<OpenCase> {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
};

TEST_P(OpenOrder, TriesTheGraphThenTheSystemThenAsksForRaw) {
  const OpenCase& c = GetParam();
  // The stored size and format are those of the raw file made below, so opening it needs no
  // question.
  StoreRawSettings(352, 288, "YV12", ";PSNR;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  prompter.raw = {352, 288, "YV12"};
  CountingOpener opener;
  // Turns a name from the table into a path. The cut and raw files are written only when a row
  // asks for them, into the folder of this test.
  auto path = [&](const char* name) {
    if (std::string(name) == "movie-cut") {
      // A movie-last file without its last 600 bytes: cut inside its movie box.
      const std::vector<uint8_t> whole = test_support::ReadTestData("mp4_h264_aac.mp4");
      const std::string cut = dir.File("movie_cut.mp4");
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the session opens it. The test file must be longer than 600 bytes, or the
      // subtraction would wrap around.
      std::ofstream(cut, std::ios::binary)
          .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size() - 600));
      return cut;
    }
    if (std::string(name) != "raw") return TestDataPath(name);
    const std::string raw = dir.File("pictures.yuv");
    WriteRawFile(raw, 352, 288, 3, 0, 128);
    return raw;
  };
  std::vector<std::string> problems;
  {
    SablemereSession session(&plugins, &prompter, &opener);
    session.LoadSettings(true);
    const std::string first = path(c.first);
    session.OpenFirstSource(first, Extension(first), c.quiet);
    if (c.second) {
      const std::string second = path(c.second);
      session.OpenSecondSource(second, Extension(second), c.quiet);
    }
    // The state is read only after Sync, so that the opens have taken effect.
    session.Sync();
    // An empty file name in the state means that the source is not open.
    EXPECT_EQ(!session.State().file1.empty(), c.firstOpen);
    EXPECT_EQ(!session.State().file2.empty(), c.secondOpen);
    // The problems are copied out because the session ends with this block.
    problems = session.State().problems;
  }
  EXPECT_EQ(opener.mediaFile, c.mediaFileCalls);
  EXPECT_EQ(opener.bySystem, c.bySystemCalls);
  EXPECT_EQ(opener.raw, c.rawCalls);
  EXPECT_EQ(prompter.Messages(), c.messages);
  // Only the end of the problem is compared, since it starts with a path that depends on where the
  // test data lies. Exactly one problem is expected, so a refusal noted twice fails as well.
  if (!c.problemEnd.empty()) {
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].ends_with(c.problemEnd)) << problems[0];
  }
}

// These texts are compared with the session's messages letter by letter, wording and punctuation
// included, so a change of either side has to be made in both.
const char* const kRawPrompt = "Can't open file! Open it how RAW data?";
// The trailing space is part of the text: the FourCC and a full stop are appended to it, as in
// "format FMP4."
const std::string kUndecoded = "The program does not decode its video format ";
const std::string kCut = "The file is cut short: its sample table reaches past its end.";
const std::string kCutBeforeMovie = "The file is cut short: it ends before its movie box.";
const std::string kFragmented = "The file is fragmented: the program does not read movie fragments.";
const std::string kCutInMovie = "The file is cut short: it ends inside its movie box.";
// The 3 is the number of fragments in frag_keyframe.mp4, so this text fits that file only.
const std::string kPlayedInPart =
    "The file is fragmented: only the pictures in its movie box are shown. 3 movie fragments were left unread.";

// The three counts show how far an open got. 0, 0, 1 went straight to raw, 1, 0, 0 was taken by
// the graph, and 1, 1, 0 was refused by both. When a reason is known, it comes before the prompt
// in the same message, parted by a newline, so one refusal gives one message.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenOrder,
    testing::Values(
        // A raw extension goes straight to the raw source, no prompt.
        OpenCase{"YuvStraightToRaw", "raw", nullptr, false, 0, 0, 1, {}, true, false},
        // Neither graph takes the file: the prompt, answered No.
        OpenCase{"RefusedAsksForRaw", "refuse.mkv", nullptr, false, 1, 1, 0, {kRawPrompt}, false, false},
        OpenCase{"RefusedQuietOpensNothing", "refuse.mkv", nullptr, true, 1, 1, 0, {}, false, false},
        // A cut MP4 file: the prompt (or the quiet problem) says why.
        OpenCase{"CutMp4SaysWhyBeforeAskingForRaw", "mp4demux/cut_faststart.mp4", nullptr, false, 1, 1, 0,
                 {kCut + "\n" + kRawPrompt}, false, false},
        OpenCase{"CutMp4QuietSaysWhyInItsProblem", "mp4demux/cut_faststart.mp4", nullptr, true, 1, 1, 0, {}, false,
                 false, "cut_faststart.mp4: " + kCut},
        OpenCase{"CutMp4AsSecondSaysWhy", "mp4_h264_aac.mp4", "mp4demux/cut_faststart.mp4", false, 2, 1, 0,
                 {kCut + "\n" + kRawPrompt}, true, false},
        // A movie-last MP4 file cut before its movie box, a fragmented one.
        OpenCase{"CutBeforeItsMovieSaysWhy", "mp4demux/cut_before_movie.mp4", nullptr, false, 1, 1, 0,
                 {kCutBeforeMovie + "\n" + kRawPrompt}, false, false},
        OpenCase{"FragmentedSaysWhy", "mp4demux/fragmented.mp4", nullptr, false, 1, 1, 0,
                 {kFragmented + "\n" + kRawPrompt}, false, false},
        // An AVI whose video no decoder takes: said so, no raw offered.
        OpenCase{"UndecodedAviSaysItsFormat", "avi_mpeg4.avi", nullptr, false, 1, 1, 0,
                 {"Can't open file! " + kUndecoded + "FMP4."}, false, false},
        OpenCase{"UndecodedAviQuietSaysItsFormatInItsProblem", "avi_mpeg4.avi", nullptr, true, 1, 1, 0, {}, false,
                 false, "avi_mpeg4.avi: " + kUndecoded + "FMP4."},
        OpenCase{"UndecodedAviAsSecondSaysItsFormat", "mp4_h264_aac.mp4", "avi_div3.avi", false, 2, 1, 0,
                 {"Can't open file! " + kUndecoded + "DIV3."}, true, false},
        OpenCase{"CutInsideItsMovieSaysWhy", "movie-cut", nullptr, false, 1, 1, 0, {kCutInMovie + "\n" + kRawPrompt},
                 false, false},
        // Fragmented after a movie box that holds pictures: those play, and
        // the user learns how much was left unread.
        OpenCase{"FragmentedAfterItsMovieOpensWithAWarning", "mp4demux/frag_keyframe.mp4", nullptr, false, 1, 0, 0,
                 {kPlayedInPart}, true, false},
        OpenCase{"FragmentedAfterItsMovieQuietNotesAProblem", "mp4demux/frag_keyframe.mp4", nullptr, true, 1, 0, 0, {},
                 true, false, kPlayedInPart},
        // The graph takes both files at the first try.
        OpenCase{"Mp4ByTheGraph", "mp4_h264_aac.mp4", "ts_mpeg2_mp2.ts", false, 2, 0, 0, {}, true, true},
        OpenCase{"SecondOfAnotherSizeIsClosed", "mp4_h264_aac.mp4", "sablemere/qcif_h264.mp4", false, 2, 0, 0,
                 {"VideoSize of Source 1 not equal VideoSize of Source 2!"}, true, false},
        OpenCase{"SecondOfAnotherSizeQuietIsClosedSilently", "mp4_h264_aac.mp4", "sablemere/qcif_h264.mp4", true, 2, 0, 0,
                 {}, true, false},
        // An H.263 elementary stream has the size of its picture headers,
        // the same as the stream in 3GP.
        OpenCase{"H263ElementaryAndIn3gp", "mp4demux/h263_aac.3gp.v0.h263", "mp4demux/h263_aac.3gp", false, 2, 0, 0, {},
                 true, true},
        // H.263 in QuickTime, sample entries 'h263' and 'H263'.
        OpenCase{"H263InQuickTime", "mp4demux/h263.mov", "mp4demux/h263_upper.mov", false, 2, 0, 0, {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// AVIs of the video formats no decoder of the suite takes, each named.
class UndecodedAvi : public testing::TestWithParam<const char*> {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
};

TEST_P(UndecodedAvi, IsRefusedByItsFourCCWithoutAskingForRaw) {
  const std::string fourcc = GetParam();
  // The FourCC is written both as the stream's handler and in its bitmap header, so the two places
  // a reader may take it from agree.
  avifile_test::TestStream video;
  video.handler = fourcc;
  video.format = avifile_test::BitmapInfoHeader(176, 144, fourcc, 176 * 144 * 3 / 2);
  std::vector<avifile_test::TestSample> samples;
  // The five samples are 64 bytes of one repeated value and not real pictures. The refusal has to
  // come from the declared format.
  for (uint8_t k = 0; k < 5; ++k) samples.push_back({0, std::vector<uint8_t>(64, k)});
  const std::string path = dir.File("video.avi");
  avifile_test::WriteFile(path, avifile_test::BuildAvi({video}, samples, avifile_test::IndexStyle::Idx1Relative));
  StoreRawSettings(176, 144, "YV12", ";PSNR;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  // No counts are needed here, so the session gets the real opener directly.
  GraphSourceOpener opener;
  {
    SablemereSession session(&plugins, &prompter, &opener);
    session.LoadSettings(true);
    // The open is not quiet, so the refusal must reach the prompter as a message.
    session.OpenFirstSource(path, "avi", false);
    session.Sync();
    EXPECT_TRUE(session.State().file1.empty());
  }
  // One message and nothing else: the reason is given without the RAW question, because these
  // files are recognised and reading them as raw pictures would make no sense.
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>({"Can't open file! " + kUndecoded + fourcc + "."}));
  EXPECT_TRUE(prompter.proposedFormats.empty());
}

// Each FourCC also serves as the test name, which works because they consist of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(FourCCs, UndecodedAvi, testing::Values("FMP4", "DIV3", "MP43", "MP42", "MJPG"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

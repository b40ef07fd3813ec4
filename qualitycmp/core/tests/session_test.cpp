// The comparison session run headless on raw files: agreement with FFmpeg's
// psnr filter, the same rows on every run, the host's calls, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "qualitycmp/core/raw_formats.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/tests/recording_metric.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace session_test;
using test_support::TestDataPath;

// One pair of raw files with the stats file FFmpeg's psnr filter wrote for it. The media type is
// stored as the session's raw format and also tells the test how large a chroma plane is.
struct FfmpegCase {
  std::string name;
  std::string first, second;  // distorted, reference
  int width, height;
  std::string mediaType;
  std::string log;
};

// The registry is replaced before the test body runs, so the settings a case stores stay apart
// from those of other tests.
class SessionAgainstFfmpeg : public testing::TestWithParam<FfmpegCase> {
 protected:
  test_support::ScopedRegistry registry_;
  test_support::TempDir dir_;
};

// Columns of a row with the metrics PSNR and MSE.
constexpr int kCurY = 2, kCurU = 3, kCurV = 4, kCurYuv = 5, kAvgYuv = 9, kMseCurY = 10, kMseCurU = 11, kMseCurV = 12;

// Runs the whole comparison first, then holds each row against the log line of the same position.
// Row numbers count from 0, while the log counts its frames from 1, so the two are matched by
// position and not by the log's n.
TEST_P(SessionAgainstFfmpeg, EveryRowAgreesWithItsLogFrame) {
  const auto& p = GetParam();
  StoreRawSettings(p.width, p.height, p.mediaType, ";PSNR;MSE;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  const std::string csv = dir_.File("r.csv");
  {
    // The session is given pointers to the plug-ins and the prompter, so it lives in an inner
    // block and ends before them. The results file is read after that.
    SablemereSession session(&plugins, &prompter);
    ASSERT_TRUE(CompareToEnd(session, TestDataPath(p.first), TestDataPath(p.second), csv));
    // The streamed front() is evaluated only when the check fails, which is when the list has an
    // entry.
    EXPECT_TRUE(session.State().problems.empty()) << session.State().problems.front();
  }
  const auto log = PsnrLog(p.log);
  const auto rows = ResultRows(csv);
  ASSERT_EQ(rows.size(), log.size());
  const double lumaPixels = double(p.width) * p.height;
  // UYVY halves the chroma width only, the 4:2:0 formats halve the height as well. For 352 x 288
  // that is 101376 luma pixels and 50688 or 25344 in a chroma plane.
  const double chromaPixels = lumaPixels / (p.mediaType == "UYVY" ? 2 : 4);
  double mseSum = 0;
  for (size_t n = 0; n < rows.size(); ++n) {
    const auto& row = rows[n];
    const auto& frame = log[n];
    // Two picture numbers, eight PSNR fields and eight MSE fields; this is why the MSE columns
    // start at 2 + 8 = 10.
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(row[0], std::to_string(n));
    EXPECT_EQ(row[1], std::to_string(n));
    EXPECT_NEAR(std::stod(row[kCurY]), frame.at("psnr_y"), 0.01) << "row " << n;
    // Each column holds the plane its title names, whatever the plug-in
    // and whatever order the format stores the planes in.
    EXPECT_NEAR(std::stod(row[kCurU]), frame.at("psnr_u"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(row[kCurV]), frame.at("psnr_v"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(row[kCurYuv]), frame.at("psnr_avg"), 0.01) << "row " << n;
    // The MSE column holds the mean squared error times 1e6 over the pixel count of the plane, so
    // it is scaled back before the comparison. At 352 x 288 a luma mean of 1 stands in the file as
    // about 9.8642.
    EXPECT_NEAR(std::stod(row[kMseCurY]) * lumaPixels / 1e6, frame.at("mse_y"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(row[kMseCurU]) * chromaPixels / 1e6, frame.at("mse_u"), 0.01) << "row " << n;
    EXPECT_NEAR(std::stod(row[kMseCurV]) * chromaPixels / 1e6, frame.at("mse_v"), 0.01) << "row " << n;
    mseSum += frame.at("mse_avg");
  }
  // The running average in the last row comes from the mean of the squared errors, not from the
  // mean of the decibels. 65025 is 255 squared. Errors of 1 and 3 average to 2, which gives 45.12
  // dB, whereas averaging their PSNR values would give 45.75.
  EXPECT_NEAR(std::stod(rows.back()[kAvgYuv]), 10 * std::log10(65025 / (mseSum / double(log.size()))), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SessionAgainstFfmpeg,
    testing::Values(FfmpegCase{"Cif420AsYv12R", "metrics/cif420_dist.yuv", "metrics/cif420_ref.yuv", 352, 288,
                               "YV12 R", "metrics/cif420_psnr.log"},
                    FfmpegCase{"Cif422AsUyvy", "sablemere/cif422_dist.uyvy", "sablemere/cif422_ref.uyvy", 352, 288,
                               "UYVY", "metrics/cif422_psnr.log"},
                    FfmpegCase{"Small420", "sablemere/small420_dist.yuv", "sablemere/small420_ref.yuv", 64, 48,
                               "YV12 R", "sablemere/small420_psnr.log"}),
    [](const auto& info) { return info.param.name; });

// Whatever the timing of the two readers, the rows are the same.
TEST(SessionRows, AreTheSameOnEveryRunWhateverTheReadersTiming) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  StoreRawSettings(64, 48, "YV12 R", ";PSNR;SSIM;MSE;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  const std::string count = ReadText(TestDataPath("sablemere/small420_dist.count"));
  // The expected number of rows comes from a file beside the pictures, so ten runs that all lose
  // the same row still fail.
  const size_t expected = std::stoul(count);
  std::string first;
  for (int run = 0; run < 10; ++run) {
    RecordingPrompter prompter;
    SablemereSession session(&plugins, &prompter);
    // Long enough that the pauses added below cannot be taken for a picture that does not come.
    session.SetPictureTimeout(std::chrono::seconds(30));
    // The seed is printed on failure, so the pauses of a failing run can be produced again.
    const uint64_t seed = test_support::Seed() + static_cast<uint64_t>(run);
    // The hook is a lambda that cannot change its own captures, so the count sits behind a shared
    // pointer. With seed s the two readers get 2s and 2s + 1 and those of the next run 2s + 2 and
    // 2s + 3, so no two readers of the test share a sequence.
    auto opened = std::make_shared<uint64_t>(0);
    session.SetSourceHook([seed, opened](RawPairSource& source) {
      // Each reader its own sequence of pauses.
      auto rng = std::make_shared<std::mt19937_64>(seed * 2 + (*opened)++);
      source.SetDeliveryHook([rng] {
        // One delivery in four sleeps for up to 1999 microseconds, one in four yields and the
        // others go straight on, so either reader can get ahead.
        const auto pause = (*rng)() % 4;
        if (pause == 0) std::this_thread::sleep_for(std::chrono::microseconds((*rng)() % 2000));
        if (pause == 1) std::this_thread::yield();
      });
    });
    const std::string csv = dir.File("run" + std::to_string(run) + ".csv");
    ASSERT_TRUE(CompareToEnd(session, TestDataPath("sablemere/small420_dist.yuv"),
                             TestDataPath("sablemere/small420_ref.yuv"), csv))
        << "run " << run << " seed " << seed;
    const std::string text = ReadText(csv);
    // The first run is checked for its row count and numbering. The later ones are compared with
    // it as whole files, which takes in the header, the values and any warnings.
    if (run == 0) {
      first = text;
      const auto rows = ResultRows(csv);
      ASSERT_EQ(rows.size(), expected);
      for (size_t n = 0; n < rows.size(); ++n) ASSERT_EQ(rows[n][0], std::to_string(n));
    } else {
      ASSERT_EQ(text, first) << "run " << run << " seed " << seed;
    }
  }
}

// Sessions measured by two plug-ins that remember what they were called with. The two sources
// differ in the first byte of their pictures, 10, 11, 12 in a.yuv and 100, 101, 102 in b.yuv, so a
// recorded call shows which source and which picture it was given.
class RecordingSession : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"recording_first.so", "recording_second.so"})
      std::filesystem::copy_file(std::string(QUALITYCMP_RECORDING_DIR) + "/" + name, dir_.File(name));
    // The file alternates between a metric's name and its library. The temporary stream closes at
    // the end of the statement, so the text is on disk before Load reads it.
    std::ofstream(dir_.File("Metrics.ini")) << "First\nrecording_first.so\nSecond\nrecording_second.so\n";
    plugins_.Load(dir_.Path(), [](const std::string& m) { ADD_FAILURE() << m; });
    // The metrics are selected by the names given in Metrics.ini, with a semicolon around each.
    StoreRawSettings(16, 8, "YV12", ";First;Second;");
    WriteRawFile(dir_.File("a.yuv"), 16, 8, 3, 10, 50);
    WriteRawFile(dir_.File("b.yuv"), 16, 8, 3, 100, 60);
  }

  // Opens both files quietly and waits until the rewind's pair is measured.
  void OpenAndMeasureTheFirstPair(SablemereSession& session) {
    session.LoadSettings(true);
    session.OpenFirstSource(dir_.File("a.yuv"), "yuv", true);
    session.OpenSecondSource(dir_.File("b.yuv"), "yuv", true);
    // Opening the second source is enough to get the first pair measured, without Run. After about
    // ten seconds the loop gives up without a failure of its own, and the checks of the caller
    // then find too few calls.
    for (int k = 0; k < 2000 && session.State().pairsComputed == 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // Asks the plug-in in the given slot for its record through the function its library exports.
  // Reading does not clear the record, so a later call returns the earlier entries again, followed
  // by the new ones. The buffer has room for 100 calls and is then resized to the number reported.
  std::vector<RecordedCompute> Calls(int slot) {
    auto get = reinterpret_cast<RecordedComputesFunction>(
        GetProcAddress(plugins_.Slots()[static_cast<size_t>(slot)].module, "RecordedComputes"));
    std::vector<RecordedCompute> calls(100);
    calls.resize(static_cast<size_t>(get(calls.data(), 100)));
    return calls;
  }

  test_support::ScopedRegistry registry_;
  test_support::TempDir dir_;
  // Outlives the sessions, which are locals of the test bodies, so the libraries are still loaded
  // when a session ends.
  MetricPluginHost plugins_;
  RecordingPrompter prompter_;
};

TEST_F(RecordingSession, EachPluginGetsTheSecondSourceFirstAFreshRegionAndThePairCounter) {
  {
    SablemereSession session(&plugins_, &prompter_);
    ASSERT_TRUE(CompareToEnd(session, dir_.File("a.yuv"), dir_.File("b.yuv"), dir_.File("r.csv")));
  }
  for (int slot : {0, 1}) {
    const auto calls = Calls(slot);
    // Three pictures give three calls: Run goes on from the pair measured at opening and does not
    // measure it a second time.
    ASSERT_EQ(calls.size(), 3u) << slot;
    for (int k = 0; k < 3; ++k) {
      const auto& c = calls[static_cast<size_t>(k)];
      EXPECT_EQ(c.firstByteA, 100 + k);  // the second source
      EXPECT_EQ(c.firstByteB, 10 + k);
      EXPECT_EQ(c.frameIndex, k);
      // Both plug-ins must see the whole picture, mode 0 up to 16 x 8, on each call, whatever a
      // plug-in did to the region it was handed before.
      EXPECT_EQ(c.region.mode, 0);
      EXPECT_EQ(c.region.x2, 16);
      EXPECT_EQ(c.region.y2, 8);
      EXPECT_EQ(c.layout.lumaWidth, 16);
      // A YV12 chroma plane has half the rows of the luma plane.
      EXPECT_EQ(c.layout.vertDivisor, 2);
    }
  }
  EXPECT_EQ(ResultRows(dir_.File("r.csv")).size(), 3u);
}

TEST_F(RecordingSession, ACropChangeRecomputesThePairWithoutCountingIt) {
  SablemereSession session(&plugins_, &prompter_);
  OpenAndMeasureTheFirstPair(session);
  // The corner with the larger coordinates is given first. The plug-in must receive them in order,
  // with x1 as 2 and x2 as 10.
  session.SetCrop(1, {"10", "6", "2", "2"});
  session.Sync();
  const auto calls = Calls(0);
  // The number of calls is open upwards because the reset that follows the crop change measures
  // the pair once more.
  ASSERT_GE(calls.size(), 2u);
  // The index is the number of pairs counted before the call: 0 for the first measurement, then 1
  // for the recomputation, since the pair has been counted by then.
  EXPECT_EQ(calls[0].frameIndex, 0);
  EXPECT_EQ(calls[1].frameIndex, 1);  // the same pair again: the count is not advanced
  EXPECT_EQ(calls[1].region.mode, 1);
  EXPECT_EQ(calls[1].region.x1, 2);
  EXPECT_EQ(calls[1].region.x2, 10);
  EXPECT_EQ(calls[1].firstByteA, 100);
  // The reset the crop change brings measures the pair as the first one.
  EXPECT_EQ(calls.back().frameIndex, 0);
  session.Run();
  ASSERT_TRUE(session.WaitForEndOfStream(std::chrono::seconds(30)));
  // The reset set the counter back, so three pictures end at index 2 in spite of the extra
  // computations.
  EXPECT_EQ(Calls(0).back().frameIndex, 2);
}

// The result picture the session must show for pictures `first` and
// `second` (16 x 8 YV12) in `channel` and `visualisation`.
std::vector<uint8_t> ExpectedResult(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                                    int channel, int visualisation) {
  // The difference has the layout of the sources, 192 bytes for 16 x 8, while the RGB picture
  // takes four bytes a pixel, 512 in all.
  std::vector<uint8_t> difference(first.size()), rgb(16 * 8 * 4);
  DifferencePicture(first.data(), second.data(), difference.data(), difference.size());
  EXPECT_EQ(ConvertToRgb32(CVideoFrame::kYv12, 16, 8, difference.data(), rgb.data(), 16 * 4, channel), S_OK);
  // The bands are laid over the finished RGB picture, so the conversion has to come first.
  if (visualisation == SablemereSession::kComparison) ComparisonBands(rgb.data(), 16 * 4, 16, 8);
  return rgb;
}

// Picture k of a file WriteRawFile wrote.
std::vector<uint8_t> RawPicture(int first, int fill) {
  std::vector<uint8_t> picture(16 * 8 * 3 / 2, uint8_t(fill));
  // Byte 0 is the top-left luma sample, the one place where pictures of the same file differ.
  picture[0] = uint8_t(first);
  return picture;
}

// The channel and visualisation only change how the pair on show looks: it
// is drawn again at once, but not measured again.
TEST_F(RecordingSession, DisplayChangesRedrawThePairOnShowWithoutMeasuringIt) {
  // Runs the same checks without a crop and with a crop that covers the whole picture, so the
  // expected pictures are the same in both rounds.
  for (int crop : {kCropNotUse, kCropNormal}) {
    SCOPED_TRACE(crop);
    SablemereSession session(&plugins_, &prompter_);
    session.LoadSettings(true);
    // Without a result window nothing is drawn while the pair is prepared, so the first picture
    // found later must come from the change of visualisation.
    session.SetVisualisation(SablemereSession::kNoResultWindow);
    session.OpenFirstSource(dir_.File("a.yuv"), "yuv", true);
    session.OpenSecondSource(dir_.File("b.yuv"), "yuv", true);
    // The first pair has to be on show before the crop is set and the dump started.
    WaitIdle(session);
    if (crop == kCropNormal) session.SetCrop(crop, {"0", "0", "16", "8"});
    const std::string csv = dir_.File("r" + std::to_string(crop) + ".csv");
    session.StartCsvDump(csv);
    WaitIdle(session);
    ASSERT_TRUE(session.ResultPicture().empty());  // no result window: nothing drawn yet
    // Taken once the session is idle, so that whatever changes from here on is the work of the
    // display commands.
    const SessionState before = session.State();
    // Both rounds use the same loaded plug-ins, whose records keep growing, so the test compares
    // with the count at this point and not with a fixed number.
    const size_t computes = Calls(0).size();
    const auto a = RawPicture(10, 50), b = RawPicture(100, 60);

    session.SetVisualisation(SablemereSession::kComparison);
    // Waits for the queued change to be carried out; without it the old picture could still be
    // read.
    session.Sync();
    EXPECT_EQ(session.ResultPicture(), ExpectedResult(a, b, kChannelYuv, SablemereSession::kComparison));
    session.SetChannel(kChannelY);
    session.Sync();
    EXPECT_EQ(session.ResultPicture(), ExpectedResult(a, b, kChannelY, SablemereSession::kComparison));
    session.SetVisualisation(SablemereSession::kSubtraction);
    session.Sync();
    EXPECT_EQ(session.ResultPicture(), ExpectedResult(a, b, kChannelY, SablemereSession::kSubtraction));
    // Three changes publish three pictures, one for each.
    EXPECT_EQ(session.State().resultsPublished, before.resultsPublished + 3);

    const SessionState after = session.State();
    EXPECT_EQ(Calls(0).size(), computes);
    EXPECT_EQ(after.values, before.values);
    EXPECT_EQ(after.pairsComputed, before.pairsComputed);
    // The dump wrote the pair on show as its first row, and the redraws must not add another.
    EXPECT_EQ(ResultRows(csv).size(), 1u);
    // The next pair is measured and drawn in the channel chosen.
    session.StepBoth();
    WaitIdle(session);
    // The step leads to picture 1 of both files, with first bytes 11 and 101, and keeps the
    // channel and visualisation set before it.
    EXPECT_EQ(session.ResultPicture(),
              ExpectedResult(RawPicture(11, 50), RawPicture(101, 60), kChannelY, SablemereSession::kSubtraction));
    EXPECT_EQ(ResultRows(csv).size(), 2u);
  }
}

TEST(SessionPlugins, ASelectedMetricWithoutPluginShowsNotAvailableAndWritesEmptyFields) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  std::filesystem::copy_file(std::string(QUALITYCMP_RECORDING_DIR) + "/recording_first.so",
                             dir.File("recording_first.so"));
  // metric_gone.so is not in the folder. Its entry still takes slot 0, which leaves First in slot
  // 1. Load's message about it is expected here and dropped.
  std::ofstream(dir.File("Metrics.ini")) << "Gone\nmetric_gone.so\nFirst\nrecording_first.so\n";
  MetricPluginHost plugins;
  plugins.Load(dir.Path(), [](const std::string&) {});
  StoreRawSettings(16, 8, "YV12", ";Gone;First;");
  WriteRawFile(dir.File("a.yuv"), 16, 8, 2, 0, 0);
  RecordingPrompter prompter;
  SablemereSession session(&plugins, &prompter);
  ASSERT_TRUE(CompareToEnd(session, dir.File("a.yuv"), dir.File("a.yuv"), dir.File("r.csv")));
  const SessionState state = session.State();
  // The metric shown at the start is the first one, Gone, so all its values read n/a.
  for (const auto& text : state.values) EXPECT_EQ(text, "n/a");
  // Switching the metric shown needs no new measurement: First was computed during the run,
  // although Gone was on show.
  session.SelectMetric(1);
  session.Sync();
  EXPECT_EQ(session.State().values[3], "6.0000");
  const auto rows = ResultRows(dir.File("r.csv"));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].size(), 18u);
  // Fields 2 to 9 belong to Gone and stay empty, so that First keeps its own columns from 10 on.
  for (int k = 2; k < 10; ++k) EXPECT_EQ(rows[1][static_cast<size_t>(k)], "");
  // The same number as values[3] above: the fourth value of the second metric is field 2 + 8 + 3 =
  // 13.
  EXPECT_EQ(rows[1][13], "6.0000");
}

TEST_F(RecordingSession, AnOffsetMovesTheSecondPictureAndCropsToWhatBothCover) {
  SablemereSession session(&plugins_, &prompter_);
  OpenAndMeasureTheFirstPair(session);
  // The first argument is the vertical offset, the second the horizontal one.
  session.SetOffsets(2, 0);
  session.Sync();
  const auto calls = Calls(0);
  ASSERT_GE(calls.size(), 2u);
  // Two rows up: the top-left sample now comes from row 2.
  EXPECT_EQ(calls[1].firstByteA, 60);
  // The picture of the first source stays where it is; the offset moves the second alone.
  EXPECT_EQ(calls[1].firstByteB, 10);
  EXPECT_EQ(calls[1].region.mode, 1);
  // The region stays one sample inside the area both pictures cover, on all four sides. With 16 x
  // 8 and two rows up this gives x from 1 to 16 - 0 - 1 = 15 and y from 1 to 8 - 2 - 1 = 5.
  EXPECT_EQ(calls[1].region.x1, 1);
  EXPECT_EQ(calls[1].region.y1, 1);
  EXPECT_EQ(calls[1].region.x2, 15);
  EXPECT_EQ(calls[1].region.y2, 5);
  EXPECT_EQ(session.State().cropMode, 1);
  // The region worked out from the offset is also written back to the crop texts.
  EXPECT_EQ(session.State().cropTexts.y2, "5");
  // Beyond half the height nothing changes.
  session.SetOffsets(5, 0);
  session.Sync();
  // 5 is more than 8 / 2 = 4 and is refused. Had it been applied, y2 would have become 8 - 5 - 1 =
  // 2.
  EXPECT_EQ(session.State().region.y2, 5);
}

struct BadRawCase {
  std::string name;
  // The size claimed in the settings. The file itself is written as 16 x 8 pictures in all cases,
  // so a bad size is refused for the claim and a bad length for the file.
  int width, height;
  int frames, extraBytes;
};

class SessionBadRaw : public testing::TestWithParam<BadRawCase> {};

// Tries the same bad input twice, first quietly and then with questions, and checks that the
// refusal goes to the problem list the first time and to the prompter the second.
TEST_P(SessionBadRaw, OpensNothingAndSaysWhy) {
  const auto& p = GetParam();
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  StoreRawSettings(p.width, p.height, "YV12", ";PSNR;");
  WriteRawFile(dir.File("a.yuv"), 16, 8, p.frames, 0, 0, p.extraBytes);
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string&) {});
  RecordingPrompter prompter;
  SablemereSession session(&plugins, &prompter);
  session.LoadSettings(true);
  session.OpenFirstSource(dir.File("a.yuv"), "yuv", true);
  session.Sync();
  EXPECT_TRUE(session.State().file1.empty());
  // A quiet open reports through the problem list.
  EXPECT_EQ(session.State().problems.size(), 1u);
  // Asked in person, the same refusal is a message.
  prompter.raw = {p.width, p.height, "YV12"};
  session.OpenFirstSource(dir.File("a.yuv"), "yuv", false);
  session.Sync();
  EXPECT_TRUE(session.State().file1.empty());
  // One message after two attempts shows that the quiet one did not raise any.
  EXPECT_EQ(prompter.Messages().size(), 1u);
}

// 191 bytes are one short of a 16 x 8 picture, which takes 192. The width of Huge is even and
// positive, so neither of the other size rules refuses it.
INSTANTIATE_TEST_SUITE_P(Files, SessionBadRaw,
                         testing::Values(BadRawCase{"Empty", 16, 8, 0, 0},
                                         BadRawCase{"ShorterThanAPicture", 16, 8, 0, 191},
                                         BadRawCase{"OddWidth", 15, 8, 2, 0},
                                         BadRawCase{"OddHeight", 16, 7, 2, 0},
                                         BadRawCase{"ZeroSize", 0, 0, 2, 0},
                                         BadRawCase{"NegativeSize", -16, 8, 2, 0},
                                         BadRawCase{"Huge", 16386, 16, 2, 0}),
                         [](const auto& info) { return info.param.name; });

// A session over 16 x 8 YV12 files measured with PSNR.
class SessionEnd : public testing::Test {
 protected:
  // The settings are only stored here. They are read when a test loads them, so a test may still
  // replace them first.
  void SetUp() override {
    StoreRawSettings(16, 8, "YV12", ";PSNR;");
    plugins_.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string&) {});
    session_ = std::make_unique<SablemereSession>(&plugins_, &prompter_);
  }

  test_support::ScopedRegistry registry_;
  test_support::TempDir dir_;
  MetricPluginHost plugins_;
  RecordingPrompter prompter_;
  // Declared last and so destroyed first, while the plug-ins and the prompter it was given
  // pointers to still exist.
  std::unique_ptr<SablemereSession> session_;
};

TEST_F(SessionEnd, ASecondSourceOnePictureShortIsReportedAfterEveryPairIsWritten) {
  WriteRawFile(dir_.File("a.yuv"), 16, 8, 5, 0, 0);
  // Four whole pictures and 10 bytes of a fifth, against five in the first source.
  WriteRawFile(dir_.File("b.yuv"), 16, 8, 4, 0, 0, 10);
  ASSERT_TRUE(CompareToEnd(*session_, dir_.File("a.yuv"), dir_.File("b.yuv"), dir_.File("r.csv")));
  EXPECT_EQ(ResultRows(dir_.File("r.csv")).size(), 4u);
  EXPECT_EQ(session_->State().problems.size(), 2u);  // the cut picture, and the lengths
  // Both problems must also reach the results file, as warnings after the four rows.
  EXPECT_EQ(WarningLines(dir_.File("r.csv")).size(), 2u);
}

// A comparison against a short second source, then the rewind and a second
// source as long as the first: the new results file carries only what went
// wrong in its own run.
TEST_F(SessionEnd, ARestartedComparisonWritesOnlyItsOwnWarnings) {
  // The short source has 4 pictures against 6, which gives the one warning expected in the first
  // file.
  WriteRawFile(dir_.File("a.yuv"), 16, 8, 6, 0, 0);
  WriteRawFile(dir_.File("short.yuv"), 16, 8, 4, 0, 0);
  WriteRawFile(dir_.File("whole.yuv"), 16, 8, 6, 0, 0);
  ASSERT_TRUE(CompareToEnd(*session_, dir_.File("a.yuv"), dir_.File("short.yuv"), dir_.File("1.csv")));
  ASSERT_EQ(WarningLines(dir_.File("1.csv")).size(), 1u);
  session_->Backward();
  session_->OpenSecondSource(dir_.File("whole.yuv"), "yuv", true);
  session_->StartCsvDump(dir_.File("2.csv"));
  // Lets the rewind, the new source and the new dump take effect before the end mark is cleared.
  session_->Sync();
  // The end reached by the first run is still marked; left in place, it would let the wait below
  // return before the second run is through.
  session_->ClearEndOfStream();
  session_->Run();
  ASSERT_TRUE(session_->WaitForEndOfStream(std::chrono::seconds(30)));
  EXPECT_EQ(ResultRows(dir_.File("2.csv")).size(), 6u);
  EXPECT_EQ(WarningLines(dir_.File("2.csv")), std::vector<std::string>());
  EXPECT_EQ(session_->State().problems, std::vector<std::string>());
  // The earlier results file must be left as it was.
  EXPECT_EQ(WarningLines(dir_.File("1.csv")).size(), 1u);
}

TEST_F(SessionEnd, WithoutAMetricRowsRunOnAndTheWarningsStartALine) {
  // Replaces the PSNR settings from SetUp before CompareToEnd loads them.
  StoreRawSettings(16, 8, "YV12", ";NoSuchMetric;");
  WriteRawFile(dir_.File("a.yuv"), 16, 8, 3, 0, 0);
  WriteRawFile(dir_.File("short.yuv"), 16, 8, 2, 0, 0);
  ASSERT_TRUE(CompareToEnd(*session_, dir_.File("a.yuv"), dir_.File("short.yuv"), dir_.File("r.csv")));
  const std::string text = ReadText(dir_.File("r.csv"));
  // Without a metric neither the titles nor the rows end their line, so the rows 0,0, and 1,1,
  // follow the titles directly. The warning has to bring a line end of its own to start on a new
  // line. The test compares only the tail because the lines before it contain temporary paths.
  const std::string tail =
      "fr_num1,fr_num2,0,0,1,1,\nWarning: the second source ended after 2 pictures, the other has more\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(SessionEnd, AResultsFileThatCannotBeWrittenStopsDumpingAndIsReported) {
  WriteRawFile(dir_.File("a.yuv"), 16, 8, 3, 0, 0);
  // The folder named missing does not exist, so the results file cannot be created. The comparison
  // must reach its end all the same.
  ASSERT_TRUE(CompareToEnd(*session_, dir_.File("a.yuv"), dir_.File("a.yuv"), dir_.File("missing/r.csv")));
  EXPECT_TRUE(session_->State().csvPath.empty());
  EXPECT_FALSE(session_->State().problems.empty());
  // Opened without questions: no message box waits for an answer.
  EXPECT_TRUE(prompter_.Messages().empty());
}

TEST_F(SessionEnd, APictureThatDoesNotComeEndsTheComparisonAfterTheWait) {
  WriteRawFile(dir_.File("a.yuv"), 16, 8, 4, 0, 0);
  // Well below the 3000 ms by which the picture is held back further down.
  session_->SetPictureTimeout(std::chrono::milliseconds(1000));
  auto opened = std::make_shared<int>(0);
  session_->SetSourceHook([opened](RawPairSource& source) {
    // The hook runs for each source as it opens; only the second one gets the delay, so the first
    // keeps delivering.
    if (++*opened != 2) return;
    auto deliveries = std::make_shared<int>(0);
    source.SetDeliveryHook([deliveries] {
      // The first two pictures come at once and make the two rows expected below; the third is
      // held beyond the wait.
      if (++*deliveries == 3) std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    });
  });
  ASSERT_TRUE(CompareToEnd(*session_, dir_.File("a.yuv"), dir_.File("a.yuv"), dir_.File("r.csv")));
  const SessionState state = session_->State();
  ASSERT_EQ(state.problems.size(), 1u);
  EXPECT_NE(state.problems[0].find("no picture arrived"), std::string::npos);
  EXPECT_EQ(ResultRows(dir_.File("r.csv")).size(), 2u);
  EXPECT_EQ(WarningLines(dir_.File("r.csv")).size(), 1u);
  // The late picture makes no pair.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  // By now the delayed picture has been delivered; the Sync gives the session the chance to act on
  // it before the rows are counted again.
  session_->Sync();
  EXPECT_EQ(ResultRows(dir_.File("r.csv")).size(), 2u);
}

TEST_F(SessionEnd, TheRewindLeavesBothSourcesOnTheFirstPairComputedOnce) {
  WriteRawFile(dir_.File("a.yuv"), 16, 8, 3, 0, 0);
  session_->LoadSettings(true);
  session_->OpenFirstSource(dir_.File("a.yuv"), "yuv", true);
  session_->OpenSecondSource(dir_.File("a.yuv"), "yuv", true);
  // Waits up to about ten seconds for the count and returns as soon as it is reached, so it cannot
  // notice a pair too many.
  const auto waitForPairs = [&](int64_t n) {
    for (int k = 0; k < 2000 && session_->State().pairsComputed < n; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  waitForPairs(1);
  session_->Backward();
  waitForPairs(2);
  // Gives a surplus computation time to show up, which the wait above would miss.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  session_->Sync();
  const SessionState state = session_->State();
  EXPECT_FALSE(state.busy);
  EXPECT_EQ(state.shownNumber1, 0);
  EXPECT_EQ(state.shownNumber2, 0);
  EXPECT_EQ(state.pairsComputed, 2);  // once per rewind
  // Both sources are the same file, and for equal pictures the PSNR reads 100, not infinity.
  EXPECT_EQ(state.values[0], "100.0000");
}

// The raw format chosen in the settings after the first source opened is the
// one a raw second source is read in.
struct LaterRawFormatCase {
  std::string name;
  // Stored after the first source has been opened as YV12.
  std::string secondFormat;
  // False where the pictures of the two formats cannot be compared, such as packed against planar
  // ones.
  bool opens;
};

class SessionLaterRawFormat : public testing::TestWithParam<LaterRawFormatCase> {
 protected:
  test_support::ScopedRegistry registry_;
  test_support::TempDir dir_;
};

// Y, then the first chroma plane, then the second, each of one value.
void WritePlanes(const std::string& path, int w, int h, int y, int c1, int c2) {
  std::ofstream out(path, std::ios::binary);
  // For 16 x 8 this writes 128 luma bytes and twice 32 chroma bytes, one 4:2:0 picture.
  out << std::string(size_t(w) * size_t(h), char(y)) << std::string(size_t(w) * size_t(h) / 4, char(c1))
      << std::string(size_t(w) * size_t(h) / 4, char(c2));
}

TEST_P(SessionLaterRawFormat, ReadsTheSecondSourceInTheFormatChosenLast) {
  const auto& p = GetParam();
  // The first source's chroma planes are alike, so its own order does not
  // matter; the second is I420 with U like the first's and V unlike.
  WritePlanes(dir_.File("a.yuv"), 16, 8, 50, 100, 100);
  WritePlanes(dir_.File("b.yuv"), 16, 8, 50, 100, 140);
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  SablemereSession session(&plugins, &prompter);
  StoreRawSettings(16, 8, "YV12", ";PSNR;");
  session.LoadSettings(true);
  session.OpenFirstSource(dir_.File("a.yuv"), "yuv", true);
  // The first source must be open before the settings change, or it could be read in the later
  // format as well.
  session.Sync();
  StoreRawSettings(16, 8, p.secondFormat, ";PSNR;");
  session.LoadSettings(true);
  session.OpenSecondSource(dir_.File("b.yuv"), "yuv", true);
  session.Sync();
  if (!p.opens) {
    // A refused second source leaves its name empty and adds one problem that names both formats.
    EXPECT_TRUE(session.State().file2.empty());
    ASSERT_EQ(session.State().problems.size(), 1u);
    EXPECT_EQ(session.State().problems[0],
              "The raw format UYVY (U, Y, V, Y) does not match the pictures of Source 1 (YV12 (Y, V, U)).");
    return;
  }
  for (int k = 0; k < 2000 && session.State().pairsComputed == 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  WaitIdle(session);
  const SessionState state = session.State();
  ASSERT_GT(state.pairsComputed, 0);
  EXPECT_EQ(state.mediaType, p.secondFormat);
  // Read as I420, U is 100 in both files and V is 100 against 140. The error of 40 gives V about
  // 16 dB, well below U. With the planes swapped the low value would fall on U and the check would
  // fail.
  const double u = std::stod(state.values[1]), v = std::stod(state.values[2]);
  EXPECT_GT(u, v) << "U " << u << ", V " << v << ": the chroma planes are swapped";
}

INSTANTIATE_TEST_SUITE_P(Formats, SessionLaterRawFormat,
                         testing::Values(LaterRawFormatCase{"I420", "YV12 R", true},
                                         LaterRawFormatCase{"PackedAfterPlanar", "UYVY", false}),
                         [](const auto& info) { return info.param.name; });

// At the first start the settings dialog comes before the file named on the
// command line: the raw format chosen there is the one proposed for it and
// the one it is read in.
TEST(SessionFirstStart, ReadsTheCommandLineFileInTheFormatJustChosen) {
  test_support::ScopedRegistry registry;
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  // Stands in for the user, who picks I420 in the dialog that opens because nothing is stored yet.
  prompter.settingsDialog = [] { StoreRawSettings(64, 48, "YV12 R", ";PSNR;"); };
  // The answer carries YV12, but with keepProposedFormat the format the session proposed replaces
  // it. The file is therefore read in whatever the session offered.
  prompter.raw = {64, 48, "YV12"};
  prompter.keepProposedFormat = true;
  SablemereSession session(&plugins, &prompter);
  // Must come before the sources are opened, since it brings up the dialog that stores the format.
  session.LoadSettings(false);
  session.OpenFirstSource(TestDataPath("sablemere/small420_dist.yuv"), "yuv", false);
  session.OpenSecondSource(TestDataPath("sablemere/small420_ref.yuv"), "yuv", false);
  for (int k = 0; k < 2000 && session.State().pairsComputed == 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  WaitIdle(session);
  EXPECT_EQ(prompter.settingsDialogs, 1);
  // One entry for two files: the second is opened without a question of its own.
  EXPECT_EQ(prompter.proposedFormats, std::vector<std::string>({"YV12 R"}));
  const SessionState state = session.State();
  ASSERT_GT(state.pairsComputed, 0);
  EXPECT_EQ(state.formatShown, "I420 (Y, U, V)");
  const auto frame = PsnrLog("sablemere/small420_psnr.log").at(0);
  // U and V are checked one by one because swapped chroma planes would leave the luma value
  // untouched.
  EXPECT_NEAR(std::stod(state.values[1]), frame.at("psnr_u"), 0.01);
  EXPECT_NEAR(std::stod(state.values[2]), frame.at("psnr_v"), 0.01);
}

// The dialog names the raw format each raw source is read in, both when
// they differ, and the stored one while no raw source is open.
struct ShownFormatCase {
  std::string name;
  std::string first;        // the format source 1 is opened in
  std::string stored;       // the stored format when source 2 opens
  std::string shownFirst;   // with source 1 alone
  std::string shownBoth;    // with both
};

class SessionShownFormat : public testing::TestWithParam<ShownFormatCase> {
 protected:
  test_support::ScopedRegistry registry_;
};

// Follows the text through the life of two sources: none open, the first alone, both, the first
// alone again and none. The stored format changes in between, so a text taken from the settings
// while source 1 is open would be noticed.
TEST_P(SessionShownFormat, NamesTheFormatsInUse) {
  const auto& p = GetParam();
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  // The answer to the question about source 1, which may differ from the stored format.
  prompter.raw = {64, 48, p.first};
  SablemereSession session(&plugins, &prompter);
  StoreRawSettings(64, 48, "YV12 R", ";PSNR;");
  session.LoadSettings(true);
  session.Sync();
  // With no source open the text comes from the settings; the stored name YV12 R is shown as I420.
  EXPECT_EQ(session.State().formatShown, "I420 (Y, U, V)");
  session.OpenFirstSource(TestDataPath("sablemere/small420_dist.yuv"), "yuv", false);
  session.Sync();
  EXPECT_EQ(session.State().formatShown, p.shownFirst);
  StoreRawSettings(64, 48, p.stored, ";PSNR;");
  session.LoadSettings(true);
  session.OpenSecondSource(TestDataPath("sablemere/small420_ref.yuv"), "yuv", false);
  session.Sync();
  ASSERT_FALSE(session.State().file2.empty());
  EXPECT_EQ(session.State().formatShown, p.shownBoth);
  session.CloseSecondStream();
  session.Sync();
  // Source 1 keeps the format it was opened in, although another may have been stored since.
  EXPECT_EQ(session.State().formatShown, p.shownFirst);
  session.CloseBothStreams();
  session.Sync();
  // With both closed the text returns to the stored format, by now the one saved before source 2
  // was opened.
  EXPECT_EQ(session.State().formatShown, ShownRawFormat(p.stored));
}

// When the two sources differ, both names are shown with a slash between them, source 1 first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionShownFormat,
    testing::Values(ShownFormatCase{"OneFormat", "YV12 R", "YV12 R", "I420 (Y, U, V)", "I420 (Y, U, V)"},
                    ShownFormatCase{"TwoPlaneOrders", "YV12", "YV12 R", "YV12 (Y, V, U)",
                                    "YV12 (Y, V, U) / I420 (Y, U, V)"}),
    [](const auto& info) { return info.param.name; });

}  // namespace

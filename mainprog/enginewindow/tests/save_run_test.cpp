// `pelisk-engine FILE --frame N --save BMP` run as a program: its exit
// status says what happened, and a failure has a line on stderr.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct EngineRun {
  int status = -1;
  std::string out;
  std::string errors;
};

// Runs the program as a user does, with a registry and temporary folder of
// its own in `dir`.
EngineRun RunEngine(const test_support::TempDir& dir, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("VELORAN_REGISTRY_DIR"), QString::fromStdString(dir.File("registry")));
  environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(dir.Path()));
  // Under the address sanitizer the exit status is the program's own: the
  // engine's leaks are checked in process by its own tests, with the leak
  // checker settings those modules need.
  const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
  environment.insert(QStringLiteral("ASAN_OPTIONS"),
                     sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0") : sanitizer + QStringLiteral(":detect_leaks=0"));
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QString::fromStdString(dir.Path()));
  process.start(QStringLiteral(PELISK_PROGRAM_FOLDER "/pelisk-engine"), arguments);
  EngineRun run;
  if (!process.waitForFinished(120'000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

struct SaveRun {
  const char* name;
  const char* fixture;  // none: a file that does not exist
  int frame;
  int status;
  const char* stderrHas;  // none for a run that succeeds
};

class EngineSaveRun : public ::testing::TestWithParam<SaveRun> {};

TEST_P(EngineSaveRun, ExitsWithAStatusThatSaysWhatHappened) {
  const SaveRun& run = GetParam();
  test_support::TempDir dir;
  const std::string media = *run.fixture ? test_support::TestDataPath(run.fixture) : dir.File("none.m2v");
  const std::string bitmap = dir.File("shot.bmp");
  const EngineRun done = RunEngine(dir, {QString::fromStdString(media), QStringLiteral("--frame"), QString::number(run.frame),
                                   QStringLiteral("--save"), QString::fromStdString(bitmap)});
  EXPECT_EQ(done.status, run.status) << done.errors;
  EXPECT_EQ(std::filesystem::exists(bitmap), run.status == 0);
  if (*run.stderrHas) {
    EXPECT_NE(done.errors.find(run.stderrHas), std::string::npos) << done.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EngineSaveRun,
    ::testing::Values(SaveRun{"Mpeg2", "ves_mpeg2.m2v", 5, 0, ""},
                      // Through the AVI splitter, made by class id alone.
                      SaveRun{"Avi", "avi_xvid_packed.avi", 3, 0, ""},
                      // The last of 50 pictures, and the number after it.
                      SaveRun{"Mpeg2LastPicture", "ves_mpeg2.m2v", 49, 0, ""},
                      SaveRun{"Mpeg2PastTheLastPicture", "ves_mpeg2.m2v", 50, 3,
                              "display picture 50 was not reached: the stream has no picture of that number (the "
                              "last is 49)"},
                      SaveRun{"AviPastTheLastPicture", "avi_xvid_packed.avi", 58, 3, "display picture 58 was not reached"},
                      SaveRun{"Mp4PastTheLastPicture", "mp4_h264_aac.mp4", 50, 3, "display picture 50 was not reached"},
                      SaveRun{"TsPastTheLastPicture", "ts_mpeg2_mp2.ts", 250, 3, "display picture 250 was not reached"},
                      // Only the pictures of the movie box: 25 of 100.
                      SaveRun{"Mp4FragmentedAfterItsMovieBox", "mp4demux/frag_keyframe.mp4", 24, 0,
                              "pelisk-engine: Warning: The file is fragmented: only the pictures in its movie box are "
                              "shown. 3 movie fragments were left unread."},
                      SaveRun{"Mp4PastItsMovieBox", "mp4demux/frag_keyframe.mp4", 25, 3,
                              "display picture 25 was not reached"},
                      SaveRun{"Missing", "", 0, 2, "none.m2v was not opened"},
                      // The splitter takes it, no decoder takes FFmpeg's own code.
                      SaveRun{"AviOfAnUndecodedFormat", "avi_mpeg4.avi", 0, 2,
                              "was not opened (0x80004005): The program does not decode its video format FMP4."},
                      SaveRun{"RefusedTools", "es_h263p_loop.263", 0, 4, "there is no picture to save"}),
    [](const auto& info) { return std::string(info.param.name); });

struct WrongLine {
  const char* name;
  std::vector<const char*> arguments;  // "FILE" stands for a stream that opens
  const char* stderrHas;
};

class EngineWrongCommandLine : public ::testing::TestWithParam<WrongLine> {};

TEST_P(EngineWrongCommandLine, ExitsWithOneAndSaysWhyOnStderr) {
  test_support::TempDir dir;
  QStringList arguments;
  for (const char* argument : GetParam().arguments)
    arguments << (std::string(argument) == "FILE" ? QString::fromStdString(test_support::TestDataPath("ves_mpeg2.m2v"))
                                                  : QString::fromUtf8(argument));
  const EngineRun done = RunEngine(dir, arguments);
  EXPECT_EQ(done.status, 1) << done.errors;
  EXPECT_NE(done.errors.find(GetParam().stderrHas), std::string::npos) << done.errors;
  // The usage follows on stdout.
  EXPECT_NE(done.out.find("--frame"), std::string::npos) << done.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("shot.bmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EngineWrongCommandLine,
    ::testing::Values(
        WrongLine{"FrameNotANumber", {"FILE", "--frame", "abc", "--save", "shot.bmp"},
                  "pelisk-engine: --frame takes a display number of 0 or more, not \"abc\""},
        WrongLine{"NegativeFrame", {"FILE", "--frame", "-4", "--save", "shot.bmp"},
                  "pelisk-engine: --frame takes a display number of 0 or more, not \"-4\""},
        WrongLine{"SaveWithoutFrame", {"FILE", "--save", "shot.bmp"}, "pelisk-engine: --save needs --frame"},
        WrongLine{"SaveWithoutFile", {"--frame", "3", "--save", "shot.bmp"}, "pelisk-engine: --save needs a file to open"},
        WrongLine{"UnknownOverlay", {"FILE", "--overlay", "colours"}, "pelisk-engine: there is no overlay \"colours\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

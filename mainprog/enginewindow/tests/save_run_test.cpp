// `pelisk-engine FILE --frame N --save BMP` run as a program: its exit
// status says what happened, and a failure has a line on stderr.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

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
  process.start(QStringLiteral(PELISK_PROGRAM_FOLDER "/pelisk-engine"),
                {QString::fromStdString(media), QStringLiteral("--frame"), QString::number(run.frame),
                 QStringLiteral("--save"), QString::fromStdString(bitmap)});
  ASSERT_TRUE(process.waitForFinished(120'000));
  const std::string errors = process.readAllStandardError().toStdString();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), run.status) << errors;
  EXPECT_EQ(std::filesystem::exists(bitmap), run.status == 0);
  if (*run.stderrHas) {
    EXPECT_NE(errors.find(run.stderrHas), std::string::npos) << errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EngineSaveRun,
    ::testing::Values(SaveRun{"Mpeg2", "ves_mpeg2.m2v", 5, 0, ""},
                      // Through the AVI splitter, made by class id alone.
                      SaveRun{"Avi", "avi_xvid_packed.avi", 3, 0, ""},
                      SaveRun{"Missing", "", 0, 2, "none.m2v was not opened"},
                      // The splitter takes it, no decoder takes FFmpeg's own code.
                      SaveRun{"AviOfAnUndecodedFormat", "avi_mpeg4.avi", 0, 2,
                              "was not opened (0x80004005): The program does not decode its video format FMP4."},
                      SaveRun{"RefusedTools", "es_h263p_loop.263", 0, 4, "there is no picture to save"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

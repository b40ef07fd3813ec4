// The analyzer on whole files: what it refuses and with which result, and
// runs that must still end and write (a file that changes while it is read,
// chained media, a stopped and resumed run).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// One row of the refusal table. When fixture is null, make must be set, since the test calls it
// without a check. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct RefusedCase {
  const char* name;
  // A file of testdata/, or one made by make (in dir) when null.
  const char* fixture;
  // Returns the path to open, which need not be a regular file or even exist.
  std::string (*make)(const test_support::TempDir& dir);
  HRESULT result;
};

std::string MakeEmpty(const test_support::TempDir& dir) {
  index_test::WriteFileBytes(dir.File("empty"), {});
  return dir.File("empty");
}
std::string MakeRandom(const test_support::TempDir& dir) {
  // The fixed seed gives the same megabyte on every run, so a chance match with some format cannot
  // come and go.
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(1 << 20);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  index_test::WriteFileBytes(dir.File("random"), bytes);
  return dir.File("random");
}
// Too short to be a foreign container, and no stream either.
std::string MakeShortFtyp(const test_support::TempDir& dir) {
  // The leading big-endian size, 15, equals the file's length. That is one byte less than the
  // smallest complete ftyp box: 8 bytes of header, 4 of brand and 4 of version.
  index_test::WriteFileBytes(dir.File("ftyp"), {0, 0, 0, 15, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 0});
  return dir.File("ftyp");
}
// Packs and video PES packets whose payload is no video at all.
std::string MakeUndetectedProgram(const test_support::TempDir& dir) {
  std::vector<uint8_t> bytes;
  // 400 rounds of 2000 payload bytes make over 800,000 bytes of well-formed packets. The constant
  // 0x55 never forms a 00 00 01 start code, so no video header can be found in them.
  for (int i = 0; i < 400; ++i)
    for (const auto& part : {spl_test::PackHeader(i * 90), spl_test::PesPacket(0xE0, std::vector<uint8_t>(2000, 0x55))})
      bytes.insert(bytes.end(), part.begin(), part.end());
  index_test::WriteFileBytes(dir.File("undetected.mpg"), bytes);
  return dir.File("undetected.mpg");
}
// Packs and MPEG audio PES packets only.
std::string MakeAudioOnlyProgram(const test_support::TempDir& dir) {
  const auto audio = test_support::ReadTestData("a_mp2.mp2");
  std::vector<uint8_t> bytes;
  // The audio is cut every 2000 bytes whatever its frame boundaries, so a frame may run on into
  // the next packet. The std::min below shortens the last chunk to what is left.
  for (size_t at = 0; at < audio.size(); at += 2000) {
    const std::vector<uint8_t> chunk(audio.begin() + at, audio.begin() + std::min(at + 2000, audio.size()));
    for (const auto& part : {spl_test::PackHeader(0), spl_test::PesPacket(0xC0, chunk)})
      bytes.insert(bytes.end(), part.begin(), part.end());
  }
  index_test::WriteFileBytes(dir.File("audio.mpg"), bytes);
  return dir.File("audio.mpg");
}
// Nothing creates this file: the directory is new for each test, so the name cannot exist.
std::string MakeMissing(const test_support::TempDir& dir) { return dir.File("missing.m2v"); }
std::string MakeFolder(const test_support::TempDir& dir) { return dir.Path(); }
std::string MakeFifo(const test_support::TempDir& dir) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // analyzer has to refuse it without waiting, or the test hangs.
  mkfifo(dir.File("fifo").c_str(), 0600);
  return dir.File("fifo");
}

class RefusedMedia : public testing::TestWithParam<RefusedCase> {};

// A refused file must leave the analyzer as if nothing had been opened: no streams, not ready, no
// progress.
TEST_P(RefusedMedia, OpenFailsWithItsResultAndKeepsNothing) {
  const RefusedCase& c = GetParam();
  test_support::TempDir dir;
  const std::string path = c.fixture ? test_support::TestDataPath(c.fixture) : c.make(dir);
  CAnalizer analyzer;
  EXPECT_EQ(analyzer.OpenMediaFile(path), c.result);
  EXPECT_EQ(analyzer.GetStreamCount(), 0);
  EXPECT_FALSE(analyzer.IsReadyToIndex());
  // A result of 1 ends the usual loop that runs while Step returns 0, so a caller that ignores the
  // failed open does not spin.
  EXPECT_EQ(analyzer.Step(), 1);
  EXPECT_EQ(analyzer.GetProgress(), 0);
}

const HRESULT kUnsupported = VFW_E_UNSUPPORTED_STREAM;

// The prefix makes these tests Files/RefusedMedia, which keeps them apart from the plain
// RefusedMedia test below. The lambda gives each one its row's name instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedMedia,
    testing::Values(
        RefusedCase{"Missing", nullptr, &MakeMissing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        RefusedCase{"Folder", nullptr, &MakeFolder, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        RefusedCase{"Fifo", nullptr, &MakeFifo, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        RefusedCase{"Empty", nullptr, &MakeEmpty, kUnsupported},
        RefusedCase{"RandomBytes", nullptr, &MakeRandom, kUnsupported},
        RefusedCase{"ShortFtyp", nullptr, &MakeShortFtyp, kUnsupported},
        RefusedCase{"Avi", "refuse.avi", nullptr, kUnsupported},
        RefusedCase{"AviMpeg4", "avi_mpeg4.avi", nullptr, kUnsupported},
        RefusedCase{"Matroska", "refuse.mkv", nullptr, kUnsupported},
        RefusedCase{"Asf", "refuse.asf", nullptr, kUnsupported},
        RefusedCase{"Mp4", "refuse.mp4", nullptr, kUnsupported},
        RefusedCase{"Ogg", "refuse.ogg", nullptr, kUnsupported},
        RefusedCase{"Aac", "a_aac.aac", nullptr, kUnsupported},
        RefusedCase{"AacInLatm", "a_aac.latm", nullptr, kUnsupported},
        RefusedCase{"Ac3", "a_ac3.ac3", nullptr, kUnsupported},
        RefusedCase{"Mp2", "a_mp2.mp2", nullptr, kUnsupported},
        RefusedCase{"Mp3", "a_mp3.mp3", nullptr, kUnsupported},
        // Program streams: no stream's format is found before the pre-scan
        // ends, or only an audio stream is.
        RefusedCase{"ProgramStreamNeverDetected", nullptr, &MakeUndetectedProgram, kUnsupported},
        RefusedCase{"ProgramStreamWithoutVideo", nullptr, &MakeAudioOnlyProgram, E_FAIL}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(RefusedMedia, UnreadableFileIsAccessDenied) {
  // Permission bits do not stop root from reading, so the open would not be denied.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  test_support::TempDir dir;
  const std::string path = dir.File("locked.m2v");
  index_test::WriteFileBytes(path, test_support::ReadTestData("ves_mpeg2.m2v"));
  // The mode is cleared only after the contents are written. The temporary directory can still
  // remove the file, as that needs rights on the directory and not on the file.
  chmod(path.c_str(), 0);
  CAnalizer analyzer;
  EXPECT_EQ(analyzer.OpenMediaFile(path), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

// Two runs are compared by these bytes. A file no longer than the header gives an empty vector,
// which also keeps the start iterator from passing the end.
std::vector<uint8_t> Entries(const std::string& index) {
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(index);
  // Everything after the header: the media paths of two runs may differ.
  return bytes.size() > MpegMIX::MIX_FILE_HEADER_W::kSize
             ? std::vector<uint8_t>(bytes.begin() + MpegMIX::MIX_FILE_HEADER_W::kSize, bytes.end())
             : std::vector<uint8_t>();
}

TEST(AnalyzerRun, ProgressRisesToOneHundredOnlyAtTheEnd) {
  test_support::TempDir dir;
  CAnalizer analyzer;
  ASSERT_EQ(analyzer.OpenMediaFile(test_support::TestDataPath("ves_mpeg2.m2v")), S_OK);
  ASSERT_EQ(analyzer.OpenIndexFile(dir.File("p.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetProgress(), 0);
  int16_t last = 0;
  // The checks inside run only after steps that leave work to do, so 100 is not allowed there. The
  // step that ends the loop is the one that must bring it.
  while (analyzer.Step() == 0) {
    EXPECT_GE(analyzer.GetProgress(), last);
    EXPECT_LE(analyzer.GetProgress(), 99);
    last = analyzer.GetProgress();
  }
  EXPECT_EQ(analyzer.GetProgress(), 100);
  EXPECT_TRUE(analyzer.IsDone());
  EXPECT_EQ(analyzer.GetStatus(), S_OK);
}

TEST(AnalyzerRun, WithoutIndexFileEndsUnexpectedNotOk) {
  CAnalizer analyzer;
  ASSERT_EQ(analyzer.OpenMediaFile(test_support::TestDataPath("ves_mpeg2.m2v")), S_OK);
  // The missing index file does not stop the stepping; it shows only in the status once the run
  // has ended.
  while (analyzer.Step() == 0) {
  }
  EXPECT_EQ(analyzer.GetStatus(), E_UNEXPECTED);
}

// A file that grows while it is read, or is cut short, still ends at the
// end of what can be read, and the index is written.
TEST(AnalyzerRun, FileThatChangesSizeWhileReadStillEnds) {
  const std::vector<uint8_t> original = test_support::ReadTestData("ves_mpeg2.m2v");
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grows" : "shrinks");
    test_support::TempDir dir;
    const std::string media = dir.File("m.m2v");
    index_test::WriteFileBytes(media, original);
    CAnalizer analyzer;
    ASSERT_EQ(analyzer.OpenMediaFile(media), S_OK);
    ASSERT_EQ(analyzer.OpenIndexFile(dir.File("m.vlmix")), S_OK);
    // One step comes first so that the size changes in the middle of a run. Its result of 0 proves
    // that the run had not already finished.
    ASSERT_EQ(analyzer.Step(), 0);
    if (grow) {
      // The temporary stream is closed at the end of this statement, so the second copy is in the
      // file before the next Step reads.
      std::ofstream(media, std::ios::binary | std::ios::app)
          .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
    } else {
      std::filesystem::resize_file(media, 70'000);
    }
    // The limit turns an endless run into a failure: the 1000th further step that returns 0 trips
    // the assertion.
    int steps = 0;
    while (analyzer.Step() == 0) ASSERT_LT(++steps, 1000);
    EXPECT_TRUE(analyzer.IsDone());
    EXPECT_EQ(analyzer.GetStatus(), S_OK);
    EXPECT_EQ(analyzer.GetProgress(), 100);
    const index_test::MixFile mix = index_test::ReadMix(dir.File("m.vlmix"));
    EXPECT_TRUE(mix.wellFormed);
    // Only the grown file has a known picture count. For the cut one, a well-formed index and a
    // good status are enough.
    if (grow) {
      EXPECT_EQ(mix.entries.size(), 100u);
    }
  }
}

// The chained files are indexed as their concatenation: split a stream at
// a group start, index the halves with Continue, compare with the whole.
TEST(AnalyzerRun, ChainedFilesIndexAsTheirConcatenation) {
  const std::vector<uint8_t> whole = test_support::ReadTestData("ves_mpeg2_closed_gop.m2v");
  const auto packets = test_support::ReadCsv("ves_mpeg2_closed_gop.m2v.packets.csv");
  const auto flags = test_support::CsvColumn(packets, "flags");
  const auto positions = test_support::CsvColumn(packets, "pos");
  // The third key picture starts the third group.
  size_t split = 0;
  // Zero means not found yet, and the loop stops once split is set. If the key pictures were in
  // rows 0, 12 and 24, split would be the position in row 24.
  for (size_t i = 0, keys = 0; i < flags.size() && !split; ++i)
    if (flags[i][0] == 'K' && ++keys == 3) split = std::stoul(positions[i]);
  ASSERT_GT(split, 0u);

  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("whole.m2v"), whole);
  // The byte at split goes to the tail alone, so the two halves joined are exactly the whole file.
  index_test::WriteFileBytes(dir.File("head.m2v"), {whole.begin(), whole.begin() + static_cast<long>(split)});
  index_test::WriteFileBytes(dir.File("tail.m2v"), {whole.begin() + static_cast<long>(split), whole.end()});
  {
    CAnalizer analyzer;
    ASSERT_EQ(index_test::IndexFile(analyzer, dir.File("whole.m2v"), dir.File("whole.vlmix")), S_OK);
  }
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, dir.File("head.m2v"), dir.File("chain.vlmix")), S_OK);
  // Continue is set between the two runs, after the first has finished and before the tail is
  // opened. Both runs name the same index file.
  analyzer.SetContinue();
  ASSERT_EQ(index_test::IndexFile(analyzer, dir.File("tail.m2v"), dir.File("chain.vlmix")), S_OK);
  // Entries hold file offsets, so those of the tail must count on from the head: a picture 500
  // bytes into the tail is stored at split + 500.
  EXPECT_EQ(Entries(dir.File("chain.vlmix")), Entries(dir.File("whole.vlmix")));
  // The header names the media file opened last, which is why Entries leaves the header out.
  EXPECT_EQ(index_test::StoredPath(index_test::ReadMix(dir.File("chain.vlmix")).header), dir.File("tail.m2v"));
}

TEST(AnalyzerRun, FailedIndexWriteIsTheStatus) {
  test_support::TempDir dir;
  // This index file stands in for a disk that fills up after 1000 bytes.
  CAnalizer analyzer(std::make_unique<index_test::FullDiskIndexFile>(1000));
  EXPECT_EQ(index_test::IndexFile(analyzer, test_support::TestDataPath("ves_mpeg1.m1v"), dir.File("f.vlmix")),
            HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  // A failed write also ends the run, so IsDone alone does not tell success; the status does.
  EXPECT_TRUE(analyzer.IsDone());
  EXPECT_EQ(test_support::ReadFileBytes(dir.File("f.vlmix")).size(), 1000u);
}

TEST(AnalyzerRun, RelativeMediaPathNeedsBothFilesNamed) {
  test_support::TempDir dir;
  // The index goes one folder below the media file, so the stored path has to climb: from
  // index/m.vlmix to m.m1v is ../m.m1v.
  std::filesystem::create_directories(dir.Path() + "/index");
  const std::string media = dir.File("m.m1v");
  index_test::WriteFileBytes(media, test_support::ReadTestData("ves_mpeg1.m1v"));
  CAnalizer analyzer;
  // Turning the option on fails until both the media and the index file are open, as a relative
  // path needs both places. Turning it off works even with neither.
  EXPECT_EQ(analyzer.SetSaveRelativePath(true), E_INVALIDARG);
  EXPECT_EQ(analyzer.SetSaveRelativePath(false), S_OK);
  ASSERT_EQ(analyzer.OpenMediaFile(media), S_OK);
  EXPECT_EQ(analyzer.SetSaveRelativePath(true), E_INVALIDARG);
  ASSERT_EQ(analyzer.OpenIndexFile(dir.Path() + "/index/m.vlmix"), S_OK);
  ASSERT_EQ(analyzer.SetSaveRelativePath(true), S_OK);
  while (analyzer.Step() == 0) {
  }
  ASSERT_EQ(analyzer.GetStatus(), S_OK);
  EXPECT_EQ(index_test::StoredPath(index_test::ReadMix(dir.Path() + "/index/m.vlmix").header), "../m.m1v");
}

// The base time can be set only before the media file is opened. Afterwards even the value already
// in force is refused.
TEST(AnalyzerRun, BaseTimeIsRefusedOnceAStreamIsOpen) {
  CAnalizer analyzer;
  EXPECT_EQ(analyzer.SetBaseTime(5), S_OK);
  ASSERT_EQ(analyzer.OpenMediaFile(test_support::TestDataPath("ves_mpeg1.m1v")), S_OK);
  EXPECT_EQ(analyzer.SetBaseTime(5), E_UNEXPECTED);
}

// Several kinds share the code MVOS, so a code cannot be turned back into its kind. The last row,
// 7, shows that a number outside the named kinds gets the same texts as Kind_None.
TEST(AnalyzerRun, KindTextsAndCodes) {
  const std::vector<std::pair<int32_t, std::pair<const char*, const char*>>> table = {
      {CAnalizer::Kind_None, {"Unrecognized", "MVOS"}},
      {CAnalizer::Kind_SystemStream, {"MPEG1 System Stream", "M1SS"}},
      {CAnalizer::Kind_ProgramStream, {"MPEG2 Program Stream", "M2PR"}},
      {CAnalizer::Kind_TransportStream, {"MPEG2 Transport Stream", "M2TR"}},
      {CAnalizer::Kind_MpegVideo, {"MPEG Video Only", "MVOS"}},
      {CAnalizer::Kind_PVA, {"PVA", "MPVA"}},
      {CAnalizer::Kind_H264, {"AVC", "MVOS"}},
      {CAnalizer::Kind_MPEG4, {"MPEG4", "MVOS"}},
      {CAnalizer::Kind_VC1, {"VC1", "MVOS"}},
      {CAnalizer::Kind_H263, {"H263", "MVOS"}},
      {7, {"Unrecognized", "MVOS"}}};
  for (const auto& [kind, texts] : table) {
    EXPECT_STREQ(CAnalizer::KindText(kind), texts.first) << kind;
    EXPECT_STREQ(CAnalizer::KindCode(kind), texts.second) << kind;
  }
}

}  // namespace

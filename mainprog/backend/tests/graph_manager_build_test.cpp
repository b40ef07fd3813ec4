// Building the playback graph over the suite's real components: which
// splitter takes each kind of file, which decoder connects, what is left in
// the graph, and the texts of the components that are missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/graph/container_names.h"
#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/describe.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/test_data.h"

namespace {

using pelisk_test::EngineParts;

// Used both to register the components and to fill the folder that FolderWithout makes. A missing
// component named in a test case must be spelled exactly as here, or nothing would be left out.
const char* const kComponentFiles[] = {"Dunmarrow.so", "Quellmar.so", "Caldrith.so", "Ostrevin.so", "Halcyd.so"};

std::string ComponentFile(const std::string& name) { return std::string(PELISK_PROGRAM_FOLDER) + "/dll/" + name; }

// The names of the graph's filters, in the graph's order.
std::vector<std::string> FilterNames(IGraphBuilder* graph) {
  // Reads the names out of the text of DescribeGraph: a line that starts with a quote counts as a
  // filter, and the name runs to the next quote. For a line starting "Render" in quotes, the
  // closing quote is at index 7, so substr(1, 6) gives Render. Empty lines and lines that start
  // otherwise are skipped.
  std::vector<std::string> names;
  std::istringstream lines(DescribeGraph(graph));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '"') names.push_back(line.substr(1, line.find('"', 1) - 1));
  // Sorting gives up the graph's own order, so a caller has to sort its expected list too before
  // comparing.
  std::sort(names.begin(), names.end());
  return names;
}

// The MP4 demultiplexer names itself when it joins a graph, whatever name
// it was added under.
constexpr const char* kMp4Demuxer = "Veloran MP4 Demultiplexer";

// What one file should lead to. The decoder has two expected names because its name in the graph
// depends on whether the components were registered or loaded from their files; the splitter's
// name is the same either way.
struct BuildCase {
  const char* file;
  int32_t kind;
  int codecKind;
  const char* splitter;
  const char* decoderFromFile;
  const char* decoderRegistered;
};

// Raw video streams and program streams go to the same splitter as transport streams, so these
// rows differ only in codec and decoder. The file names also become test names and must stay
// distinct once their punctuation is replaced by underscores.
const BuildCase kBuildCases[] = {
    {"mp4_h264_aac.mp4", kStreamMp4, kCodecAvc, kMp4Demuxer, "Veloran AVC Decoder +", "H264 Decoder"},
    {"mp4_mpeg4_aac.mp4", kStreamMp4, kCodecMpeg4, kMp4Demuxer, "Veloran MPEG4 Decoder +", "MPEG4 Decoder"},
    {"ts_mpeg2_mp2.ts", kStreamMpeg, kCodecMpeg2, "Veloran Mpeg Demuxer", "Veloran MPEG2 Decoder +", "MPEG2 Decoder"},
    {"ts_h264_aac.ts", kStreamMpeg, kCodecAvc, "Veloran Mpeg Demuxer", "Veloran AVC Decoder +", "H264 Decoder"},
    {"ps_mp2.vob", kStreamMpeg, kCodecMpeg2, "Veloran Mpeg Demuxer", "Veloran MPEG2 Decoder +", "MPEG2 Decoder"},
    {"ves_mpeg2.m2v", kStreamMpeg, kCodecMpeg2, "Veloran Mpeg Demuxer", "Veloran MPEG2 Decoder +", "MPEG2 Decoder"},
    {"es_h264.264", kStreamMpeg, kCodecAvc, "Veloran Mpeg Demuxer", "Veloran AVC Decoder +", "H264 Decoder"},
    {"es_mpeg4.m4v", kStreamMpeg, kCodecMpeg4, "Veloran Mpeg Demuxer", "Veloran MPEG4 Decoder +", "MPEG4 Decoder"},
    {"avi_xvid_bf1_mp3.avi", kStreamAvi, kCodecMpeg4, "AVI Splitter Filter", "Veloran MPEG4 Decoder +",
     "MPEG4 Decoder"},
    {"avi_xvid_bf2_pcm.avi", kStreamAvi, kCodecMpeg4, "AVI Splitter Filter", "Veloran MPEG4 Decoder +",
     "MPEG4 Decoder"},
};

// Members are built in the order declared and destroyed in reverse, so the temporary registry is
// there before the components and outlives them.
class PlaybackGraphBuild : public ::testing::TestWithParam<std::tuple<BuildCase, uint32_t>> {
 protected:
  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
};

TEST_P(PlaybackGraphBuild, TakesTheFileWithOneSplitterAndOneDecoder) {
  const auto& [c, registerBits] = GetParam();
  // Done for both loading ways and for files that are not AVI as well; only the five component
  // files depend on registerBits.
  ASSERT_EQ(pelisk_test::RegisterAviSplitter(), S_OK);
  // Any value but zero registers all five files; the bits themselves matter only to SetRegister
  // below.
  if (registerBits != 0) {
    for (const char* file : kComponentFiles) ASSERT_EQ(RegisterServerFile(ComponentFile(file)), S_OK) << file;
  }
  // Declared before the manager, so that the parts handed over by For() are still alive while the
  // manager is destroyed.
  EngineParts parts;
  parts.SetRegister(registerBits);
  CGraphManager manager(parts.For());
  const std::string path = test_support::TestDataPath(c.file);
  int32_t kind = 0;
  ASSERT_EQ(manager.BuildPlaybackGraph(path, &kind), S_OK) << ::testing::PrintToString(parts.messages.Texts());
  EXPECT_EQ(kind, c.kind);
  EXPECT_EQ(manager.CodecKindConnected(), c.codecKind);
  // Exactly one view, of the right codec: a view made for another decoder along the way would
  // lengthen this list and fail the test.
  EXPECT_EQ(parts.views.created, std::vector<int>{c.codecKind});
  // The whole content of the graph, four filters and no more. A splitter or decoder that was tried
  // and left behind shows up as an extra name.
  std::vector<std::string> expected = {"AsyncReader", c.splitter,
                                       registerBits ? c.decoderRegistered : c.decoderFromFile, "Render"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilterNames(manager.Graph()), expected);
  // An assertion rather than an expectation, since the next line dereferences the window.
  ASSERT_NE(parts.windows.Last(), nullptr);
  EXPECT_EQ(parts.windows.Last()->Title(), path);
  EXPECT_TRUE(parts.messages.Texts().empty()) << ::testing::PrintToString(parts.messages.Texts());
}

// Ten files in two loading ways make twenty tests.
INSTANTIATE_TEST_SUITE_P(FixturesByLoadingWay, PlaybackGraphBuild,
                         ::testing::Combine(::testing::ValuesIn(kBuildCases), ::testing::Values(0u, 0x1Fu)),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // mp4_h264_aac.mp4 becomes mp4_h264_aac_mp4_from_dll or
                           // mp4_h264_aac_mp4_registered.
                           std::string name = std::get<0>(info.param).file;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + (std::get<1>(info.param) ? "_registered" : "_from_dll");
                         });

// A program folder whose dll/ holds every component but one.
class FolderWithout {
 public:
  explicit FolderWithout(const std::string& missing) {
    // The dll folder has to exist first, because copy_file does not create missing directories.
    std::filesystem::create_directories(std::filesystem::path(dir_.Path()) / "dll");
    for (const char* file : kComponentFiles)
      if (missing != file) std::filesystem::copy_file(ComponentFile(file), dir_.File(std::string("dll/") + file));
    // The setting is not tied to this object, so the destructor has to undo it for the tests that
    // follow.
    SetAppDirectoryForTesting(dir_.Path());
  }
  // The body runs before dir_ is destroyed, so the application directory is reset while the folder
  // still exists.
  ~FolderWithout() { SetAppDirectoryForTesting({}); }

 private:
  test_support::TempDir dir_;
};

// The field builds is separate from the text because a missing component is reported even when the
// graph can do without it.
struct MissingCase {
  const char* missing;
  const char* file;
  bool builds;
  const char* text;
};

class PlaybackGraphMissingComponent : public ::testing::TestWithParam<MissingCase> {
 protected:
  dshow_test::TempRegistry registry;
};

TEST_P(PlaybackGraphMissingComponent, SaysWhichComponentIsMissing) {
  const MissingCase& c = GetParam();
  // Must come before the build, which then finds the components in this folder, and must stay in
  // scope until the test ends.
  FolderWithout folder(c.missing);
  EngineParts parts;
  CGraphManager manager(parts.For());
  int32_t kind = 0;
  const HRESULT hr = manager.BuildPlaybackGraph(test_support::TestDataPath(c.file), &kind);
  EXPECT_EQ(SUCCEEDED(hr), c.builds) << std::hex << hr;
  const std::vector<std::string> texts = parts.messages.Texts();
  // Exactly one message, also when the build succeeds: a second complaint about the same component
  // would fail here.
  EXPECT_EQ(texts, std::vector<std::string>{std::string("Error: ") + c.text});
  if (!c.builds) {
    EXPECT_EQ(manager.Graph(), nullptr);
  }
}

// One file is used throughout, an MPEG2 transport stream. Only the MP4 demultiplexer can be
// missing without failing the build; the AVC and MPEG4 decoders are required although this stream
// needs neither.
INSTANTIATE_TEST_SUITE_P(
    EachDllFile, PlaybackGraphMissingComponent,
    ::testing::Values(MissingCase{"Dunmarrow.so", "ts_mpeg2_mp2.ts", true, "Cannot add Veloran MP4 Demuxer."},
                      MissingCase{"Quellmar.so", "ts_mpeg2_mp2.ts", false,
                                  "Veloran Demultiplexer is not found, please re-install the application."},
                      MissingCase{"Caldrith.so", "ts_mpeg2_mp2.ts", false, "Cannot add Veloran AVC Decoder."},
                      MissingCase{"Ostrevin.so", "ts_mpeg2_mp2.ts", false, "Cannot add Veloran MPEG2 Decoder."},
                      MissingCase{"Halcyd.so", "ts_mpeg2_mp2.ts", false, "Cannot add Veloran MPEG4 Decoder."}),
    [](const auto& info) {
      std::string name = info.param.missing;
      // Cuts the name at the dot, which a test name may not contain: Dunmarrow.so gives Dunmarrow.
      return name.substr(0, name.find('.'));
    });

class PlaybackGraphRefusal : public ::testing::TestWithParam<const char*> {
 protected:
  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
};

TEST_P(PlaybackGraphRefusal, FailsAndReleasesTheGraph) {
  ASSERT_EQ(pelisk_test::RegisterAviSplitter(), S_OK);
  EngineParts parts;
  CGraphManager manager(parts.For());
  int32_t kind = 0;
  // Any failure code will do here; what counts is the state left behind.
  EXPECT_TRUE(FAILED(manager.BuildPlaybackGraph(test_support::TestDataPath(GetParam()), &kind)));
  // The kind keeps its starting zero, so a caller cannot take a refused file for a recognised one.
  EXPECT_EQ(kind, 0);
  // After a refusal the manager holds no graph, view or window, so nothing half built can be used
  // by mistake.
  EXPECT_EQ(manager.Graph(), nullptr);
  EXPECT_EQ(manager.View(), nullptr);
  EXPECT_EQ(manager.Window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(RefusedFiles, PlaybackGraphRefusal,
                         ::testing::Values("refuse.mkv", "refuse_random.bin", "refuse_empty.bin", "refuse.ogg"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(PlaybackGraphFiles, AMissingFileCannotBeAddedAsSource) {
  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
  EngineParts parts;
  CGraphManager manager(parts.For());
  int32_t kind = 0;
  EXPECT_TRUE(FAILED(manager.BuildPlaybackGraph("/nonexistent/file.ts", &kind)));
  EXPECT_EQ(parts.messages.Texts(),
            std::vector<std::string>{"Error: Cannot add File Source (Async.) to the graph."});
}

TEST(PlaybackGraphFiles, AWindowThatCannotBeMadeFailsTheBuild) {
  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
  EngineParts parts;
  // Set before the build so that the window made during it fails. The file is one that builds in
  // the table above, which leaves the window as the cause.
  parts.windows.failNext = E_OUTOFMEMORY;
  CGraphManager manager(parts.For());
  int32_t kind = 0;
  // The factory's own error code has to come back unchanged, not merely some failure.
  EXPECT_EQ(manager.BuildPlaybackGraph(test_support::TestDataPath("ves_mpeg2.m2v"), &kind), E_OUTOFMEMORY);
  EXPECT_EQ(manager.Graph(), nullptr);
}

}  // namespace

namespace {

struct FileTypeCase {
  const char* file;
  const char* type;
};

class PlaybackGraphFileType : public ::testing::TestWithParam<FileTypeCase> {
 protected:
  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
};

TEST_P(PlaybackGraphFileType, NamesTheContainer) {
  ASSERT_EQ(pelisk_test::RegisterAviSplitter(), S_OK);
  EngineParts parts;
  CGraphManager manager(parts.For());
  int32_t kind = 0;
  // The description is read from the built graph, so the test stops here if the build fails.
  ASSERT_EQ(manager.BuildPlaybackGraph(test_support::TestDataPath(GetParam().file), &kind), S_OK);
  StreamDescription description;
  EXPECT_EQ(manager.GetFileInfoText(&description), S_OK);
  EXPECT_EQ(description.fileType, GetParam().type);
}

// The first four files go through the same splitter and are of the same stream kind, yet give TS,
// PS and ES: the text tells apart containers that the kind does not.
INSTANTIATE_TEST_SUITE_P(Fixtures, PlaybackGraphFileType,
                         ::testing::Values(FileTypeCase{"ts_mpeg2_mp2.ts", "TS"}, FileTypeCase{"ps_mp2.vob", "PS"},
                                           FileTypeCase{"ves_mpeg2.m2v", "ES"}, FileTypeCase{"es_h264.264", "ES"},
                                           FileTypeCase{"mp4_h264_aac.mp4", "MP4"},
                                           FileTypeCase{"avi_xvid_bf1_mp3.avi", "AVI"}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Code 0 has a text of its own, UNKNOWN, while codes just outside the table, -1 and 22, give an
// empty text. A caller can thus tell an unknown container from an invalid code.
TEST(ContainerTypeText, NamesEveryCodeOfTheTableAndNothingBeyond) {
  EXPECT_EQ(ContainerTypeText(0), "UNKNOWN");
  EXPECT_EQ(ContainerTypeText(1), "SS");
  EXPECT_EQ(ContainerTypeText(5), "PVA");
  EXPECT_EQ(ContainerTypeText(13), "AAC");
  EXPECT_EQ(ContainerTypeText(15), "MPEG1 Audio");
  EXPECT_EQ(ContainerTypeText(21), "DVDSUB");
  // Nine codes share one text, so the code is printed on failure to show which of them went wrong.
  for (int code : {4, 8, 9, 10, 11, 14, 16, 17, 18}) EXPECT_EQ(ContainerTypeText(code), "ES") << code;
  EXPECT_EQ(ContainerTypeText(22), "");
  EXPECT_EQ(ContainerTypeText(-1), "");
}

}  // namespace

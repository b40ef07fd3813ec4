// A media source's picture index: built beside an MPEG source, attached to
// the MPEG demultiplexer so that the source is positioned by picture, and
// deleted with the source; what is not attached, and how a build ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "indexbuilder/mix_format.h"
#include "indexreader/tests/mix_test_writer.h"
#include "outside/common/tests/decoder_test_support.h"
#include "platform/text/utf.h"
#include "qualitycmp/graph/index_file_place.h"
#include "qualitycmp/graph/source_graph.h"
#include "qualitycmp/graph/tests/fake_index_builder.h"
#include "qualitycmp/graph/tests/indexing_fixture.h"
#include "qualitycmp/graph/tests/source_events.h"
#include "tests/dshow/mock_filter.h"
#include "tests/support/test_data.h"

namespace {

using graph_test::FakeBuilderScript;
using graph_test::FakeIndexBuilder;
using test_support::TestDataPath;

// What the builder must be given as its index type, compared as text. It is the same GUID as in
// the "IPB" case of EntryStructures, one of those that AttachIndex accepts.
constexpr const char* kEntryStructure = "{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}";

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Polls as the session does until the build ends (bounded).
IndexingPoll PollToEnd(CSourceGraph& source, std::vector<int>* percents = nullptr) {
  IndexingPoll poll;
  // 2000 polls with 5 ms between them allow at least 10 s. If the build takes longer, the returned
  // poll still says `running`, and the callers' checks fail. With no build running, no poll is
  // made and a default IndexingPoll is returned.
  for (int n = 0; n < 2000 && source.IndexingRuns(); ++n) {
    poll = source.PollIndexing();
    // Recorded before the test for the end, so the list includes the poll that ended the build.
    if (percents) percents->push_back(poll.percent);
    if (!poll.running) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return poll;
}

// The picture the source shows first after being positioned at `number`,
// as framemd5 prints it.
std::string PictureAt(CSourceGraph& source, graph_test::SourceEvents& log, LONGLONG number) {
  ComPtr<IMediaSeeking> seeking;
  EXPECT_EQ(source.Graph()->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
  if (!seeking) return {};
  // The graph is stopped for the change of position and then run again, so the next Release brings
  // the first picture from the new place.
  source.StopGraph();
  // SetPositions reads `number` in the current time format. Callers must have the source counting
  // in pictures first: in the default media time, 12 would mean 12 units of 100 ns and not picture
  // 12.
  EXPECT_EQ(seeking->SetPositions(&number, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  source.RunGraph();
  const size_t seen = log.Count();
  source.Release();
  const auto event = log.Next(seen);
  // This text can never equal an MD5, so the caller's comparison fails and shows why.
  if (!event || event->kind != SourceEvent::Kind::kPicture) return "no picture";
  const CVideoFrame& picture = source.LatestPicture();
  const auto bytes = picture.With(
      [](const uint8_t* b, int64_t size, int, int, int) { return std::vector<uint8_t>(b, b + size); });
  const auto i420 = outside_test::Yv12AsI420(bytes, picture.Width(), picture.Height());
  return outside_test::Md5Hex(i420.data(), i420.size());
}

class SourceIndexingTest : public testing::Test {
 protected:
  // The source as the program opens it with indexing on.
  std::unique_ptr<CSourceGraph> OpenIndexed(const std::string& file, int number = 1) {
    auto source = std::make_unique<CSourceGraph>(number, &log);
    // Set before the open, because the build is expected to be running already when OpenMediaFile
    // returns. The hook drops StartIndexing's result, so a refused build does not make the open
    // fail. `number` is captured by value, as the hook outlives this call.
    source->SetIndexingHook(
        [number](CSourceGraph& graph) { graph.StartIndexing(graph.Title(), IndexFilePath(number)); });
    EXPECT_EQ(source->OpenMediaFile(TestDataPath(file), MEDIASUBTYPE_YV12), S_OK);
    return source;
  }
  std::unique_ptr<CSourceGraph> OpenPlain(const std::string& file) {
    auto source = std::make_unique<CSourceGraph>(1, &log);
    EXPECT_EQ(source->OpenMediaFile(TestDataPath(file), MEDIASUBTYPE_YV12), S_OK);
    return source;
  }
  // Put together here without IndexFilePath, so the tests check the name the program chooses
  // against a separate one: source 2 gives "index2.vlmix".
  std::string IndexPath(int number = 1) const {
    return components.IndexFolder() + "/index" + std::to_string(number) + ".vlmix";
  }

  // Declared first and so destroyed last, after the log and after the sources, which are locals of
  // the tests.
  graph_test::IndexingComponents components;
  graph_test::SourceEvents log;
};

class IndexedMpegSource : public SourceIndexingTest, public testing::WithParamInterface<const char*> {};

TEST_P(IndexedMpegSource, IsIndexedInTheCacheFolderAndThenPositionedAtEveryAskedPicture) {
  const std::string file = GetParam();
  const auto expected = outside_test::FrameMd5(file + ".framemd5");
  // Makes sure that picture 5, asked for below, exists.
  ASSERT_GT(expected.size(), 10u);
  // Source number 2 rather than the default 1, to show that the number reaches the file name.
  auto source = OpenIndexed(file, 2);
  ASSERT_TRUE(source->IndexingRuns());
  EXPECT_EQ(source->IndexFile(), IndexPath(2));
  // The source is not positioned by picture while the index is still being built.
  EXPECT_FALSE(source->Positionable());
  const IndexingPoll end = PollToEnd(*source);
  EXPECT_FALSE(end.running);
  EXPECT_EQ(end.percent, 100);
  ASSERT_TRUE(end.attached);
  EXPECT_TRUE(source->Positionable());
  EXPECT_EQ(source->Frames(), int64_t(expected.size()));
  EXPECT_TRUE(Exists(IndexPath(2)));
  // The order goes forward and back by turns, from 5 to the last, to the first, to the middle and
  // to 1, so a position must not depend on the one before it.
  for (size_t n : {size_t(5), expected.size() - 1, size_t(0), expected.size() / 2, size_t(1)}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(PictureAt(*source, log, LONGLONG(n)), expected[n]);
  }
  // Destroying the source has to delete its index file; the folder is looked at only afterwards.
  source.reset();
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Files, IndexedMpegSource, testing::Values("ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "ps_mp2.vob"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// libxvid's packed bitstream cut at VOP starts: the not-coded VOP after
// each B-VOP comes in the B-VOP's sample. Every picture is reachable at
// its own number.
class PackedXvidMpegSource : public SourceIndexingTest, public testing::WithParamInterface<const char*> {};

TEST_P(PackedXvidMpegSource, IsPositionedAtEachOfItsPictures) {
  const std::string file = GetParam();
  const auto expected = outside_test::FrameMd5(file + ".framemd5");
  ASSERT_GT(expected.size(), 10u);
  auto source = OpenIndexed(file);
  ASSERT_TRUE(PollToEnd(*source).attached);
  // If a not-coded VOP were counted as a picture of its own, the total would exceed FFmpeg's and
  // the numbers after it would be shifted.
  ASSERT_EQ(source->Frames(), int64_t(expected.size()));
  // Every number is tried here, not a sample, because a wrong count inside the stream could show
  // at a few pictures only.
  for (size_t n = 0; n < expected.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(PictureAt(*source, log, LONGLONG(n)), expected[n]);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PackedXvidMpegSource, testing::Values("xvid_packed_bf1.m4v", "xvid_packed_bf1.ts"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

TEST_F(SourceIndexingTest, AnMp4IsNeverIndexed) {
  // The fake is there to count: Created must stay 0, which shows that the MP4 is turned down
  // before any builder is made.
  FakeIndexBuilder builder({}, components.Tarsenel());
  auto source = OpenIndexed("mp4_h264_aac.mp4");
  EXPECT_FALSE(source->IndexingRuns());
  // The hook has already tried this during the open and dropped the result; the direct call makes
  // the result visible.
  EXPECT_EQ(source->StartIndexing(source->Title(), IndexPath()), E_FAIL);
  EXPECT_EQ(builder.Created(), 0);
  EXPECT_TRUE(source->IndexFile().empty());
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
}

TEST_F(SourceIndexingTest, ARefusedNameIsFollowedByTheNextNumberedOne) {
  FakeBuilderScript script;
  script.refusedNames = 1;
  FakeIndexBuilder builder(script, components.Tarsenel());
  auto source = OpenIndexed("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(source->IndexingRuns());
  // The number is appended after the extension, so the second name is "index1.vlmix1".
  EXPECT_EQ(builder.NamesOffered(), (std::vector<std::string>{IndexPath(), IndexPath() + "1"}));
  EXPECT_EQ(source->IndexFile(), IndexPath() + "1");
  EXPECT_EQ(builder.IndexType(), kEntryStructure);
  // The build goes on as usual under the second name, and that is the only file left in the
  // folder.
  EXPECT_TRUE(PollToEnd(*source).attached);
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{"index1.vlmix1"});
  source.reset();
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
  EXPECT_TRUE(builder.Released());
}

TEST_F(SourceIndexingTest, EveryNameRefusedFailsAndTheSourcePlaysWithoutAnIndex) {
  FakeBuilderScript script;
  // More than the source will try, so that its own limit ends the search.
  script.refusedNames = 1000;
  FakeIndexBuilder builder(script, components.Tarsenel());
  auto source = OpenPlain("ts_mpeg2_mp2.ts");
  EXPECT_EQ(source->StartIndexing(source->Title(), IndexPath()), E_FAIL);
  const auto names = builder.NamesOffered();
  // The plain name and then the suffixes 1 to 100 make 101 attempts.
  ASSERT_EQ(names.size(), 101u);
  EXPECT_EQ(names.front(), IndexPath());
  EXPECT_EQ(names.back(), IndexPath() + "100");
  EXPECT_FALSE(source->IndexingRuns());
  EXPECT_TRUE(source->IndexFile().empty());
  EXPECT_TRUE(builder.Released());
  EXPECT_NE(source->SetFrameTimeFormat(), S_OK);
  source->Stop(1);
  source->Release();
  // Next(0) is the very first event of the log, so this also shows that the failed indexing posted
  // no error to the session.
  const auto event = log.Next(0);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, SourceEvent::Kind::kPicture);
}

// How a build ends: only a whole index with a good status is attached; any
// other end stops the polling, leaves the source raw and deletes the file.
struct BuildEnd {
  const char* name;
  // What the polls read in turn, as percent and result. In the cases below, S_OK under 100 means
  // that polling goes on, while S_FALSE, a failure or 100 percent ends it.
  std::vector<std::pair<int16_t, HRESULT>> progress;
  // The builder's own verdict at the end; a failure here prevents attaching even at 100 percent.
  HRESULT status;
  std::vector<int> percents;  // what the polls read
  bool attached;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const BuildEnd& c, std::ostream* os) { *os << c.name; }

class BuildEnds : public SourceIndexingTest, public testing::WithParamInterface<BuildEnd> {};

TEST_P(BuildEnds, StopThePollingAndAttachOnlyAWholeIndex) {
  const BuildEnd& c = GetParam();
  FakeBuilderScript script;
  script.progress = c.progress;
  script.status = c.status;
  FakeIndexBuilder builder(script, components.Tarsenel());
  auto source = OpenIndexed("ts_h264_aac.ts");
  ASSERT_TRUE(source->IndexingRuns());
  std::vector<int> percents;
  const IndexingPoll end = PollToEnd(*source, &percents);
  // Comparing the whole list also fixes the number of polls: one after the end would add an entry.
  EXPECT_EQ(percents, c.percents);
  EXPECT_FALSE(end.running);
  EXPECT_EQ(end.attached, c.attached);
  EXPECT_FALSE(source->IndexingRuns());
  EXPECT_EQ(source->Positionable(), c.attached);
  // Checked while the source is still open: a file that is not attached is deleted when the build
  // ends, not when the source closes.
  EXPECT_EQ(Exists(IndexPath()), c.attached);
  EXPECT_TRUE(builder.Released());
}

// An end needs no S_FALSE: a single {100, S_OK} is already whole. {40, S_FALSE} has ended too, but
// short of 100, so nothing is attached. The unreadable poll reports the 0 it was given, not the
// earlier 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildEnds,
    testing::Values(BuildEnd{"Whole", {{0, S_OK}, {50, S_OK}, {100, S_FALSE}}, S_OK, {0, 50, 100}, true},
                    BuildEnd{"WholeWhileTheWorkerStillAnswers", {{100, S_OK}}, S_OK, {100}, true},
                    BuildEnd{"ShortOfTheEnd", {{20, S_OK}, {40, S_FALSE}}, S_OK, {20, 40}, false},
                    BuildEnd{"FailedStatus", {{100, S_FALSE}}, E_ABORT, {100}, false},
                    BuildEnd{"ProgressUnreadable", {{10, S_OK}, {0, E_FAIL}}, S_OK, {10, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceIndexingTest, ClosingTheSourceWhileItsIndexBuildsStopsTheBuilderAndDeletesTheFile) {
  FakeBuilderScript script;
  // The progress never goes past 50, so the build is still running when the source is closed.
  script.progress = {{50, S_OK}};
  FakeIndexBuilder builder(script, components.Tarsenel());
  auto source = OpenIndexed("ts_mpeg2_mp2.ts");
  ASSERT_TRUE(source->IndexingRuns());
  EXPECT_TRUE(source->PollIndexing().running);
  // The file must exist at this point, or its absence after the reset would prove nothing.
  EXPECT_TRUE(Exists(IndexPath()));
  source.reset();
  EXPECT_TRUE(builder.Released());
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
}

// ---- attaching an index file

// The index the builder wrote, written again by the index reader's test
// writer with the entry structure `entry`.
void RewriteWithEntryStructure(const std::string& path, const GUID& entry) {
  using namespace MpegMIX;
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  // The two loaders below read from a bare pointer, so the length is checked before they are
  // called.
  ASSERT_GE(bytes.size(), MIX_FILE_HEADER_W::kSize + MIX_INDEX_HEADER::kSize);
  const MIX_FILE_HEADER_W header = LoadFileHeaderW(bytes.data());
  MIX_INDEX_HEADER descriptor = LoadIndexHeader(bytes.data() + MIX_FILE_HEADER_W::kSize);
  // With a single index, everything after its descriptor is entries, which the loop below relies
  // on.
  ASSERT_EQ(header.indexCount, 1);
  std::vector<MIX_INDEX_ENTRY> entries;
  // Stops when less than a whole entry is left; the comparison with entryCount then shows whether
  // entries are missing.
  for (size_t at = MIX_FILE_HEADER_W::kSize + MIX_INDEX_HEADER::kSize; at + MIX_INDEX_ENTRY::kSize <= bytes.size();
       at += MIX_INDEX_ENTRY::kSize)
    entries.push_back(LoadIndexEntry(bytes.data() + at));
  ASSERT_EQ(entries.size(), descriptor.entryCount);
  // The only field changed, so whether the index is attached depends on the GUID alone.
  descriptor.entryGuid = entry;
  // The path field has a fixed length, so the text is cut at its first NUL; without one, the whole
  // field is taken.
  const std::u16string media(header.mediaPath.begin(),
                             std::find(header.mediaPath.begin(), header.mediaPath.end(), u'\0'));
  const std::u16string kind(header.kindCode.begin(), header.kindCode.end());
  mix_test::Bytes out = mix_test::FileHeaderW(media, kind, 1);
  mix_test::AppendIndex(out, descriptor, entries);
  mix_test::WriteFile(path, out);
}

struct StructureCase {
  const char* name;
  GUID entry;
  bool attached;
};
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class EntryStructures : public SourceIndexingTest, public testing::WithParamInterface<StructureCase> {};

TEST_P(EntryStructures, OnlyTheTwoAcceptedOnesAreAttached) {
  const StructureCase& c = GetParam();
  // Declared before the source and so destroyed after it: the index file is not removed while the
  // source may still use it.
  test_support::TempDir dir;
  const std::string index = dir.File("written.vlmix");
  ASSERT_EQ(graph_test::BuildIndex(TestDataPath("ts_mpeg2_mp2.ts"), index), S_OK);
  RewriteWithEntryStructure(index, c.entry);
  auto source = OpenPlain("ts_mpeg2_mp2.ts");
  // A structure that is not accepted is answered with S_FALSE, a success code, so the exact value
  // has to be compared.
  EXPECT_EQ(source->AttachIndex(index), c.attached ? S_OK : S_FALSE);
  EXPECT_EQ(source->SetFrameTimeFormat() == S_OK, c.attached);
  if (c.attached) {
    // Picture 12 is intra: the second structure types every entry "I", so
    // only such a picture starts a pass that decodes.
    const auto expected = outside_test::FrameMd5("ts_mpeg2_mp2.ts.framemd5");
    EXPECT_EQ(PictureAt(*source, log, 12), expected[12]);
  }
  // Also called in the cases where nothing was attached, so it must do no harm there. In either
  // case the source can no longer count in pictures.
  source->DetachIndex();
  EXPECT_NE(source->SetFrameTimeFormat(), S_OK);
}

// The "Unknown" GUID differs from the first accepted one in a single digit, 7A against 79, so a
// comparison of only part of the GUID would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Guids, EntryStructures,
    testing::Values(StructureCase{"IPB", MakeGuid("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}"), true},
                    StructureCase{"Other", MakeGuid("{E6EC4B9B-3952-4BB5-8BE9-826D48A025C8}"), true},
                    StructureCase{"Unknown", MakeGuid("{E6EC4B7A-3952-4BB5-8BE9-826D48A025C8}"), false},
                    StructureCase{"Null", GUID_NULL, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceIndexingTest, AnIndexOfAnotherFileIsNotAttached) {
  test_support::TempDir dir;
  const std::string index = dir.File("other.vlmix");
  ASSERT_EQ(graph_test::BuildIndex(TestDataPath("ts_mpeg2_mp2.ts"), index), S_OK);
  // A copy is another file too: its bytes may change apart from the indexed one.
  const std::string copy = dir.File("copy.ts");
  std::filesystem::copy_file(TestDataPath("ts_h264_aac.ts"), copy);
  for (const std::string& media : {TestDataPath("ts_h264_aac.ts"), copy}) {
    SCOPED_TRACE(media);
    CSourceGraph source(1, &log);
    ASSERT_EQ(source.OpenMediaFile(media, MEDIASUBTYPE_YV12), S_OK);
    EXPECT_EQ(source.AttachIndex(index), S_FALSE);
    EXPECT_NE(source.SetFrameTimeFormat(), S_OK);
  }
}

// A filter of the demultiplexer's other class that answers neither index
// interface: the index of its very file is refused with the answer.
TEST_F(SourceIndexingTest, ADemultiplexerWithoutTheIndexInterfacesRefusesTheIndex) {
  const std::string media = TestDataPath("mp4_h264_aac.mp4");
  auto source = OpenPlain("mp4_h264_aac.mp4");
  dshow_test::MockTransform* mock =
      dshow_test::MockTransform::New("other demultiplexer", nullptr, CMediaType(MEDIATYPE_Stream),
                                     CMediaType(MEDIATYPE_Video), false,
                                     MakeGuid("{731B8592-4001-46D4-B1A5-33EC792B4501}"));
  // This reference keeps the filter alive during the query. Once it is released, `other` holds the
  // filter, and the graph takes it from there.
  mock->NonDelegatingAddRef();
  ComPtr<IBaseFilter> other;
  ASSERT_EQ(mock->NonDelegatingQueryInterface(IID_IBaseFilter, other.ReleaseAndGetVoidAddress()), S_OK);
  mock->NonDelegatingRelease();
  ASSERT_EQ(source->Graph()->AddFilter(other.Get(), u"Other demultiplexer"), S_OK);

  test_support::TempDir dir;
  const std::string index = dir.File("mp4.vlmix");
  // The header names the very file that is open, so the refusal cannot come from the check for
  // another file's index.
  mix_test::Bytes bytes = mix_test::FileHeaderW(Utf8ToUtf16(media), u"M2TR", 1);
  mix_test::AppendIndex(bytes, mix_test::Descriptor(), mix_test::Entries(3));
  mix_test::WriteFile(index, bytes);
  EXPECT_EQ(source->AttachIndex(index), E_NOINTERFACE);
  // Detaching after a refused attach must leave the graph in working order, as the next call
  // shows.
  source->DetachIndex();
  EXPECT_EQ(source->SetFrameTimeFormat(), S_OK);  // the MP4 demultiplexer counts pictures itself
}

TEST_F(SourceIndexingTest, DamagedOrForeignIndexFilesAreNotAttached) {
  test_support::TempDir dir;
  const std::string whole = dir.File("whole.vlmix");
  ASSERT_EQ(graph_test::BuildIndex(TestDataPath("ts_mpeg2_mp2.ts"), whole), S_OK);
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(whole);
  // 540 bytes are 16 more than the bare header's 524, so the descriptor begins but breaks off;
  // leaving out the last 7 bytes cuts the final entry short.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"empty", {}},
      {"header only", {bytes.begin(), bytes.begin() + 524}},
      {"cut in the descriptor", {bytes.begin(), bytes.begin() + 540}},
      {"cut in an entry", {bytes.begin(), bytes.end() - 7}},
      {"a media file", test_support::ReadTestData("ts_mpeg2_mp2.ts")},
  };
  // One source takes all the files in turn, so a refused one must leave nothing behind that
  // affects the next.
  auto source = OpenPlain("ts_mpeg2_mp2.ts");
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    const std::string path = dir.File("damaged.vlmix");
    mix_test::WriteFile(path, content);
    // Failure codes are negative, so this accepts any success code, S_OK as well as S_FALSE.
    // Whether the index is of use is decided by the next line.
    EXPECT_GE(source->AttachIndex(path), S_OK);
    EXPECT_NE(source->SetFrameTimeFormat(), S_OK);
    source->DetachIndex();
  }
  // A file that cannot be found is held to S_FALSE exactly.
  EXPECT_EQ(source->AttachIndex(dir.File("missing.vlmix")), S_FALSE);
  EXPECT_NE(source->SetFrameTimeFormat(), S_OK);
}

}  // namespace

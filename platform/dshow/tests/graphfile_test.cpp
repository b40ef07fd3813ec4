// Graphs saved to a file and loaded back: file source → demultiplexer →
// decoder from the registered mock module, with the renderer left out as
// the comparison program leaves its own out; refusals leave the graph
// empty, whatever the file holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/com/memory_stream.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/graph/graphfile.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "platform/text/utf.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/graph_helpers.h"
#include "tests/dshow/mock_filters_module.h"
#include "tests/dshow/null_renderer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace dshow_test;
using namespace pin_walk;

// Both the path of the file to play and, with ".packets.csv" added, the name of the table of its
// packets.
constexpr const char* kStream = "es_mpeg4.m4v";

// Binary mode keeps every byte as stored, so that cuts and edits act on exactly what was saved. A
// file that does not open reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// before a loader opens the path. An older file there is replaced.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Replaces the first occurrence only. If `from` is absent the test is marked failed but goes on
// with the text unchanged, so a changed file format shows up here and not just as an odd load
// result.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The first filter with output pins none of which is connected.
ComPtr<IPin> DanglingOutput(IFilterGraph* graph) {
  ComPtr<IEnumFilters> e;
  graph->EnumFilters(e.ReleaseAndGetAddressOf());
  ComPtr<IBaseFilter> filter;
  while (e->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    std::vector<ComPtr<IPin>> outs = Pins(filter.Get(), PINDIR_OUTPUT);
    // The emptiness check has to come first: none_of is true for an empty list, and front() of one
    // is undefined. A filter with one connected output and one free output is passed over.
    if (!outs.empty() && std::none_of(outs.begin(), outs.end(), [](const auto& p) { return bool(PeerOf(p.Get())); }))
      return outs.front();
  }
  return {};
}

// Builds the graph the tests save. The source is joined to a renderer that takes only YV12, so
// Connect has to put the demultiplexer and the decoder between them; the mock module must be
// registered before that.
class SavedGraph : public GraphTest {
 public:
  void SetUp() override {
    GraphTest::SetUp();
    ASSERT_EQ(RegisterServerFile(MOCK_FILTERS_MODULE_PATH), S_OK);
    ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(test_support::TestDataPath(kStream)).c_str(), u"File",
                                     source.ReleaseAndGetAddressOf()),
              S_OK);
    renderer = NullRenderer::Create();
    renderer->acceptedSubtypes = {MEDIASUBTYPE_YV12};
    // `renderer` is a plain pointer to reach the mock's own members; `rendererFilter` holds the
    // reference that keeps it alive and also names the filter to leave out of a save.
    rendererFilter = Add(renderer, u"Renderer");
    ASSERT_EQ(graph->Connect(Pin(source.Get(), u"Output").Get(), Pin(rendererFilter.Get(), u"In").Get()), S_OK);
    path = dir.File("saved.grf");
  }
  // Saves the graph without its renderer and returns the text.
  std::string Save() {
    // The last argument is the filter to leave out, together with the connection to it.
    EXPECT_EQ(SaveGraphFile(graph.Get(), path, rendererFilter.Get()), S_OK);
    return ReadText(path);
  }
  // Loads `text` into a new graph; the graph must be empty after a failure.
  HRESULT LoadText(const std::string& text, ComPtr<IGraphBuilder>* loaded = nullptr) {
    // Writes over the file made by Save(), so a caller that needs the good text again must keep
    // the returned string.
    WriteText(path, text);
    ComPtr<IGraphBuilder> fresh = NewFilterGraph();
    HRESULT hr = LoadGraphFile(fresh.Get(), path);
    if (FAILED(hr)) {
      EXPECT_EQ(DescribeGraph(fresh.Get()), "") << text;
    }
    // Handed out after a failure as well, in which case it is the empty graph.
    if (loaded) *loaded = fresh;
    return hr;
  }

  test_support::TempDir dir;
  std::string path;
  ComPtr<IBaseFilter> source;
  NullRenderer* renderer = nullptr;
  ComPtr<IBaseFilter> rendererFilter;
};

TEST_F(SavedGraph, ReloadsWithItsOutputDanglingForANewRenderer) {
  // Taken with the old renderer still in place; both sides of the later comparison drop their
  // "Renderer" before they are compared.
  const std::string before = Describe();
  ASSERT_NE(before.find("\"demux\""), std::string::npos) << before;
  Save();
  ASSERT_TRUE(IsGraphFile(path));

  ComPtr<IGraphBuilder> loaded = NewFilterGraph();
  ASSERT_EQ(LoadGraphFile(loaded.Get(), path), S_OK);
  ComPtr<IPin> dangling = DanglingOutput(loaded.Get());
  ASSERT_TRUE(dangling);
  EXPECT_EQ(Utf16ToUtf8(FilterName(OwnerOf(dangling.Get()).Get())), "decoder");
  NullRenderer* again = NullRenderer::Create();
  again->acceptedSubtypes = {MEDIASUBTYPE_YV12};
  ComPtr<IBaseFilter> againFilter;
  // Attach takes over the reference Create returned, without adding one.
  againFilter.Attach(again);
  ASSERT_EQ(loaded->AddFilter(againFilter.Get(), u"Renderer"), S_OK);
  // ConnectDirect joins just these two pins. Connect could add filters in between and hide that
  // the loaded decoder does not fit the renderer.
  ASSERT_EQ(loaded->ConnectDirect(dangling.Get(), Pin(againFilter.Get(), u"In").Get(), nullptr), S_OK);
  EXPECT_EQ(WithoutFilter(DescribeGraph(loaded.Get()), "Renderer"), WithoutFilter(before, "Renderer"));

  // The file source plays the same file, and the new graph plays it all.
  ComPtr<IBaseFilter> file;
  ASSERT_EQ(loaded->FindFilterByName(u"File", file.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IFileSourceFilter> fileSource;
  ASSERT_EQ(file.As(&fileSource), S_OK);
  char16_t* name = nullptr;
  ASSERT_EQ(fileSource->GetCurFile(&name, nullptr), S_OK);
  EXPECT_EQ(Utf16ToUtf8(name), test_support::TestDataPath(kStream));
  // The name was allocated for the caller, who has to free it with the task allocator.
  CoTaskMemFree(name);
  ComPtr<IMediaFilter> clockless;
  ASSERT_EQ(loaded.As(&clockless), S_OK);
  // With no clock the pictures are not held back to their times, so the whole stream ends well
  // within the ten seconds GetEvent waits.
  clockless->SetSyncSource(nullptr);
  ComPtr<IMediaControl> control;
  ASSERT_EQ(loaded.As(&control), S_OK);
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  ComPtr<IMediaEventEx> events;
  ASSERT_EQ(loaded.As(&events), S_OK);
  LONG code = 0;
  LONG_PTR p1, p2;
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  control->Stop();
  // The table has one row more than the pictures expected, so one is taken off.
  EXPECT_EQ(size_t(again->Renders()), test_support::ReadCsv(std::string(kStream) + ".packets.csv").size() - 1);
}

TEST_F(SavedGraph, SavingARunningGraphLeavesItPlaying) {
  As<IMediaFilter>()->SetSyncSource(nullptr);
  renderer->holdEachRender = true;  // still running while it is saved
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  // Once one picture has been rendered and is held, the stream cannot run to its end before the
  // save.
  ASSERT_TRUE(BoundedWait([&] { return renderer->Renders() >= 1; }, 10000));
  // Described while the graph runs, whatever the variable's name says.
  const std::string stopped = WithoutFilter(Describe(), "Renderer");
  const std::string text = Save();
  // It plays on: the next picture arrives once the held one is let go.
  EXPECT_TRUE(BoundedWait(
      [&] {
        // Called at each poll, so a picture that starts to be held after one call is let go by the
        // next.
        renderer->ReleaseHeld();
        return renderer->Renders() >= 2;
      },
      10000));
  As<IMediaControl>()->Stop();

  ComPtr<IGraphBuilder> loaded;
  ASSERT_EQ(LoadText(text, &loaded), S_OK);
  // The same graph, but for the renderer and the connection to it.
  EXPECT_EQ(DescribeGraph(loaded.Get()), WithoutConnectionsTo(stopped, "Renderer"));
}

TEST_F(SavedGraph, ThroughTheGraphsPersistStreamToo) {
  ComPtr<IPersistStream> persist = As<IPersistStream>();
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_FilterGraph);
  // The renderer has no class id to be made again by.
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
  // The renderer is still in the graph here, and this way of saving has no argument to leave a
  // filter out.
  EXPECT_EQ(persist->Save(stream.Get(), TRUE), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(graph->RemoveFilter(rendererFilter.Get()), S_OK);
  const std::string before = Describe();

  // A new stream, so that nothing the refused save may have written can stand in front of the good
  // one.
  ASSERT_EQ(CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  uint64_t size = 0, end = 0;
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  stream->Seek(0, STREAM_SEEK_END, &end);
  // The size reported has to be the exact length written, not just an upper bound.
  EXPECT_EQ(size, end);
  // The position is at the end after the measuring; without the rewind Load would find nothing to
  // read.
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  ComPtr<IGraphBuilder> loaded = NewFilterGraph();
  ComPtr<IPersistStream> into;
  ASSERT_EQ(loaded.As(&into), S_OK);
  ASSERT_EQ(into->Load(stream.Get()), S_OK);
  EXPECT_EQ(DescribeGraph(loaded.Get()), before);
}

TEST_F(SavedGraph, IsGraphFileLooksAtTheFirstLine) {
  Save();
  EXPECT_TRUE(IsGraphFile(path));
  // A line that merely begins like the good one is not enough, nor is one without its line break.
  WriteText(dir.File("garbage.grf"), "VELORAN FILTER GRAPH 12\n");
  WriteText(dir.File("unended.grf"), "VELORAN FILTER GRAPH 1");
  WriteText(dir.File("empty.grf"), "");
  // "absent.grf" is never written: a file that cannot be opened counts as no graph file.
  for (const char* name : {"garbage.grf", "unended.grf", "empty.grf", "absent.grf"})
    EXPECT_FALSE(IsGraphFile(dir.File(name))) << name;
  EXPECT_FALSE(IsGraphFile(dir.Path()));
  EXPECT_FALSE(IsGraphFile(test_support::TestDataPath("refuse_random.bin")));
}

TEST_F(SavedGraph, FailedSaveLeavesNoFileBehind) {
  // The missing parent directory is not created by the save.
  EXPECT_TRUE(FAILED(SaveGraphFile(graph.Get(), dir.File("absent/saved.grf"), rendererFilter.Get())));
  // A directory cannot be replaced by the file.
  std::filesystem::create_directory(dir.File("taken.grf"));
  EXPECT_TRUE(FAILED(SaveGraphFile(graph.Get(), dir.File("taken.grf"), rendererFilter.Get())));
  // Nothing may be left under the ".partial" name beside the target either.
  EXPECT_FALSE(std::filesystem::exists(dir.File("taken.grf.partial")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.grf")));
}

TEST_F(SavedGraph, ANonStoppedGraphIsNotLoadedInto) {
  const std::string text = Save();
  As<IMediaFilter>()->SetSyncSource(nullptr);
  // Pause may succeed with S_FALSE while the change of state is still under way, so any success
  // code will do.
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Pause()));
  const std::string before = Describe();
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(stream.ReleaseAndGetAddressOf(), std::vector<uint8_t>(text.begin(), text.end())), S_OK);
  EXPECT_EQ(LoadGraph(graph.Get(), stream.Get()), VFW_E_NOT_STOPPED);
  // Refused before anything is touched: the graph keeps its filters and connections and is not
  // emptied.
  EXPECT_EQ(Describe(), before);
  As<IMediaControl>()->Stop();
}

// One edit of a good file: the first `from` becomes `to`, and loading must then give `expected`. A
// `to` of "<clock>" stands for the class id of the system clock.
struct Stale {
  const char* name;
  const char* from;
  const char* to;
  HRESULT expected;
};
// Lets GoogleTest print a case by its name instead of as raw bytes.
void PrintTo(const Stale& c, std::ostream* os) { *os << c.name; }

class StaleGraph : public SavedGraph, public testing::WithParamInterface<Stale> {};

// Each edit of a good file is refused, and the new graph stays empty.
TEST_P(StaleGraph, IsRefusedAndLeavesTheGraphEmpty) {
  const Stale& c = GetParam();
  std::string text = Save();
  // Compared as std::string, because == on two char pointers would compare addresses. The id is
  // put in at run time, in the same braced form as the ids in the table.
  if (std::string(c.to) == "<clock>") text = Replaced(text, c.from, GuidToString(CLSID_SystemClock));
  else text = Replaced(text, c.from, c.to);
  EXPECT_EQ(LoadText(text), c.expected) << text;
}

// Apart from "cut", the edits leave the file well formed and change what one name, number or id
// refers to, so each reaches its own error. "cut" removes just the end line, which is enough to
// make the format invalid.
const Stale kStale[] = {
    // A class nobody registered: refused before anything is made.
    {"unknownClass", "{5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10}", "{5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F11}",
     REGDB_E_CLASSNOTREG},
    // A class the program provides that is no filter.
    {"notAFilter", "{6C2D7E1B-4A8F-4B3C-A0D5-9F1E3B7C2D21}", "<clock>", E_NOINTERFACE},
    {"missingOutputPin", "connect 1 \"Output\"", "connect 1 \"Gone\"", VFW_E_NOT_FOUND},
    {"inputPinNamesAnOutput", "2 \"Input\"", "2 \"Out\"", VFW_E_NOT_FOUND},
    {"filterRenumbered", "connect 1 ", "connect 3 ", VFW_E_NOT_FOUND},
    {"sourceGone", "es_mpeg4.m4v\"", "es_mpeg4.m4v.gone\"", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    {"cut", "\nend\n", "\n", VFW_E_INVALID_FILE_FORMAT},
};
// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, StaleGraph, testing::ValuesIn(kStale),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cut of a good file and seeded byte mutations of it: a clear
// refusal with an empty graph, or a graph, and never anything worse.
TEST_F(SavedGraph, CutAndMutatedFilesAreRefusedCleanly) {
  const std::string text = Save();
  // Runs from the empty text to the one that lacks only its last byte; even that one has to fail.
  // LoadText checks each time that the graph stayed empty.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(FAILED(LoadText(text.substr(0, cut))));
  }
  std::mt19937_64 random(test_support::Seed());
  const int rounds = test_support::Iterations(150);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << test_support::Seed() << " round " << round);
    std::string mutated = text;
    // One to four edits, since random() % 4 gives 0 to 3.
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      const size_t at = random() % mutated.size();
      switch (random() % 3) {
        case 0: mutated[at] = char(random()); break;
        // Erases one to eight bytes; erase stops at the end of the text by itself.
        case 1: mutated.erase(at, 1 + random() % 8); break;
        default: mutated.insert(at, std::string(1 + random() % 8, char(random())));
      }
      // Keeps the text from being empty, which the remainder by its size in the next round could
      // not stand.
      if (mutated.empty()) mutated = "x";
    }
    // The result is not checked, because an edit may leave a file that still loads, or even put
    // back the byte that was there. LoadText still demands an empty graph after a failure.
    LoadText(mutated);
  }
}

}  // namespace

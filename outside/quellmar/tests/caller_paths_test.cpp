// The three programs' ways into the demultiplexer, each as that program
// takes it: the stream analyser loads the component by path and connects
// it straight to the file source (an MP4 file must be refused, so its own
// MP4 demultiplexer takes over), watching byte progress; the player hands
// it an index through the index interface's first own operation and reads
// the container code; the comparison program attaches and detaches an
// index and touches the value interface the way it does.

#include <gtest/gtest.h>

#include <string>

#include "moduleconfig/interfaces.h"
#include "outside/quellmar/quellmar_filter.h"
#include "outside/quellmar/quellmar_interfaces.h"
#include "outside/quellmar/quellmar_registration.h"
#include "outside/quellmar/tests/index_fake.h"
#include "outside/quellmar/tests/quellmar_graph.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "tests/dshow/capture_sink.h"
#include "tests/support/test_data.h"

namespace quellmar::testing {
namespace {

using namespace test_support;

// Widens char by char without decoding UTF-8, so the text passed must be ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Calls an interface's operation by its place in the table, as a program
// built against the interface's layout does (0-2 are IUnknown's).
template <class... Args>
HRESULT CallSlot(IUnknown* object, int slot, Args... args) {
  using Operation = HRESULT (*)(IUnknown*, Args...);
  // The first word of a COM object points to its table of operations, so the object is read as a
  // pointer to that table. Slot 3 is thus the first operation after QueryInterface, AddRef and
  // Release. The signature comes from the deduced argument types alone, so callers must pass
  // exactly the type the operation takes.
  Operation* table = *reinterpret_cast<Operation**>(object);
  return table[slot](object, args...);
}

// The result code is dropped: an interface the object lacks comes back as an empty pointer, which
// the callers assert on.
ComPtr<IUnknown> InterfaceOf(IUnknown* object, const IID& iid) {
  ComPtr<IUnknown> found;
  object->QueryInterface(iid, found.ReleaseAndGetVoidAddress());
  return found;
}

// Holds a filter graph with a demultiplexer created from its loaded module. SetUp leaves the two
// unconnected; ConnectFile adds the source and joins it, so a test can look at the connection's
// result itself.
class AnalyserPath : public ::testing::Test {
 protected:
  // Registration comes first because the graph is created by class id, while the demultiplexer
  // comes from the module handle. A failed ASSERT here skips the test body but TearDown still
  // runs, hence its check of `graph_`.
  void SetUp() override {
    RegisterBuiltinClasses();
    module_ = CoLoadLibrary(QUELLMAR_PATH);
    ASSERT_NE(module_, nullptr) << CoLastLoadError();
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph_.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(CoCreateInstanceFromModule(module_, CLSID_Quellmar, IID_IBaseFilter,
                                         demultiplexer_.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(graph_->AddFilter(demultiplexer_.Get(), u"Veloran Mpeg Demuxer"), S_OK);
  }
  void TearDown() override {
    if (graph_) {
      ComPtr<IMediaControl> control;
      graph_->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress());
      // Stopping comes before the removals, so that no filter is taken out while the graph is
      // streaming.
      if (control) control->Stop();
      ComPtr<IEnumFilters> filters;
      graph_->EnumFilters(filters.ReleaseAndGetAddressOf());
      // The filters are gathered before one is removed, since a removal changes the list under the
      // enumerator and puts it out of step.
      std::vector<ComPtr<IBaseFilter>> all;
      ComPtr<IBaseFilter> f;
      while (filters && filters->Next(1, f.ReleaseAndGetAddressOf(), nullptr) == S_OK) all.push_back(f);
      for (auto& filter : all) graph_->RemoveFilter(filter.Get());
    }
    demultiplexer_.Reset();
    graph_.Reset();
  }

  // The file source's output connected straight to the demultiplexer's
  // first pin.
  HRESULT ConnectFile(const std::string& fixture) {
    HRESULT hr = graph_->AddSourceFilter(Wide(TestDataPath(fixture)).c_str(), u"Source",
                                         source_.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    // Kept in the fixture so that a test can ask, after a refusal, whether the source's pin is
    // still free.
    sourceOut_ = FirstPin(source_.Get());
    // ConnectDirect puts no other filter in between, so the result is the answer of these two pins
    // alone.
    return graph_->ConnectDirect(sourceOut_.Get(), FirstPin(demultiplexer_.Get()).Get(), nullptr);
  }
  // Relies on pin order: the source's first pin must be its output and the demultiplexer's first
  // its input. A filter without pins gives an empty pointer.
  static ComPtr<IPin> FirstPin(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    filter->EnumPins(pins.ReleaseAndGetAddressOf());
    pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr);
    return pin;
  }
  int PinCount() {
    ComPtr<IEnumPins> pins;
    demultiplexer_->EnumPins(pins.ReleaseAndGetAddressOf());
    int count = 0;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) ++count;
    return count;
  }

  HMODULE module_ = nullptr;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IBaseFilter> demultiplexer_, source_;
  ComPtr<IPin> sourceOut_;
};

TEST_F(AnalyserPath, AnMp4FileIsRefusedAndTheSourceStaysFreeForTheFallback) {
  EXPECT_EQ(ConnectFile("mp4_h264_aac.mp4"), VFW_E_TYPE_NOT_ACCEPTED);
  ComPtr<IPin> peer;
  EXPECT_NE(sourceOut_->ConnectedTo(peer.ReleaseAndGetAddressOf()), S_OK);
  // The one pin is the input: a refused file must leave no output pins behind.
  EXPECT_EQ(PinCount(), 1);
}

TEST_F(AnalyserPath, TheVideoPinDeliversWhileByteProgressReachesTheEnd) {
  ASSERT_EQ(ConnectFile("ts_mpeg2_mp2.ts"), S_OK);
  ComPtr<IEnumPins> pins;
  demultiplexer_->EnumPins(pins.ReleaseAndGetAddressOf());
  ComPtr<IPin> pin, video;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    // QueryPinInfo returns the filter with a reference added, which the caller has to release or
    // the filter outlives the graph.
    if (info.pFilter) info.pFilter->Release();
    // The loop runs on after a match, so of several video pins the last one is taken.
    if (info.dir == PINDIR_OUTPUT && std::u16string(info.achName).find(u"Video") != std::u16string::npos) video = pin;
  }
  ASSERT_TRUE(video);
  ComPtr<dshow_test::CaptureSink> sink;
  sink.Attach(dshow_test::CaptureSink::Create());
  ASSERT_EQ(graph_->AddFilter(sink.Get(), u"Sink"), S_OK);
  ASSERT_EQ(graph_->ConnectDirect(video.Get(), sink->Input(), nullptr), S_OK);

  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(video->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
  // In the byte format the duration is the file's size and the position a byte offset, which is
  // what the progress below divides.
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
  LONGLONG length = 0;
  ASSERT_EQ(seeking->GetDuration(&length), S_OK);
  ASSERT_EQ(length, static_cast<LONGLONG>(ReadTestData("ts_mpeg2_mp2.ts").size()));

  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  // Position and sample count are read only after the end of stream has reached the sink; earlier
  // they would be values from mid-stream.
  ASSERT_TRUE(sink->WaitForEndOfStream(10000));
  LONGLONG current = 0;
  ASSERT_EQ(seeking->GetCurrentPosition(&current), S_OK);
  // Integer division makes this strict at the lower end: with a length of 1'000'000, a position of
  // 999'999 gives 99.
  EXPECT_EQ(current * 100 / length, 100);
  // One row is taken off for the CSV's column names.
  EXPECT_EQ(sink->SampleCount(), ReadCsv("ts_mpeg2_mp2.ts.frames.csv").size() - 1);
}

ComPtr<IMediaSeeking> SeekingOf(QuellmarGraph& graph) {
  ComPtr<IMediaSeeking> seeking;
  graph.Output(0)->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
  return seeking;
}

int32_t ContainerCode(QuellmarGraph& graph) {
  ComPtr<IModuleConfig> config;
  graph.Filter()->NonDelegatingQueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress());
  VARIANT v;
  VariantInit(&v);
  // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
  // The type is checked too, as `intVal` means nothing under another one.
  EXPECT_EQ(config->GetValue(&kParamContainer, &v), S_OK);
  EXPECT_EQ(v.vt, VT_INT);
  return v.intVal;
}

TEST(PlayerPath, TheIndexGoesInThroughTheFirstOwnOperationAndTheContainerIsReadBack) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  // 3 is the value of Code_TransportStream.
  EXPECT_EQ(ContainerCode(graph), 3);
  ComPtr<IUnknown> slot = InterfaceOf(graph.Filter()->GetOwner(), IQuellmarIndex::iid);
  ASSERT_TRUE(slot);
  ComPtr<IMediaIndex> index = MakeFakeIndex(EntriesOf("ts_mpeg2_mp2.ts", false));
  EXPECT_EQ(CallSlot(slot.Get(), 3, index.Get()), S_OK);
  // Support for the frame format is the visible sign that the index was taken; the comparison test
  // sees it turn to S_FALSE once the index is detached.
  EXPECT_EQ(SeekingOf(graph)->IsFormatSupported(&TIME_FORMAT_FRAME), S_OK);
}

TEST(ComparerPath, AttachingSetsTheIndexAndTheValueAndDetachingDropsTheIndex) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_h264_aac.ts")), S_OK);
  IUnknown* owner = graph.Filter()->GetOwner();
  ComPtr<IUnknown> slot = InterfaceOf(owner, IQuellmarIndex::iid);
  ASSERT_TRUE(slot);
  ComPtr<IMediaIndex> index = MakeFakeIndex(EntriesOf("ts_h264_aac.ts", true));
  EXPECT_EQ(CallSlot(slot.Get(), 3, index.Get()), S_OK);
  index.Reset();  // the demultiplexer keeps its own reference
  ComPtr<IUnknown> value = InterfaceOf(owner, IQuellmarValue::iid);
  ASSERT_TRUE(value);
  // The starting value is left open: the first read through slot 5 only has to succeed. Then 3
  // goes in through slot 4 and must come back through slot 5, with `after` at 0 so that an
  // untouched result fails.
  int32_t before = -1;
  EXPECT_EQ(CallSlot(value.Get(), 5, &before), S_OK);
  EXPECT_EQ(CallSlot(value.Get(), 4, int32_t{3}), S_OK);
  int32_t after = 0;
  EXPECT_EQ(CallSlot(value.Get(), 5, &after), S_OK);
  EXPECT_EQ(after, 3);

  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  // Set before SetPositions, so that 10 there means frame 10 and not 10 units of 100 ns.
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  graph.AttachSinks();
  LONGLONG position = 10;
  ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);

  // A null index through the same slot detaches. The cast is needed because a bare nullptr would
  // be deduced as nullptr_t, not as an index pointer.
  EXPECT_EQ(CallSlot(slot.Get(), 3, static_cast<IMediaIndex*>(nullptr)), S_OK);
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
}

}  // namespace
}  // namespace quellmar::testing

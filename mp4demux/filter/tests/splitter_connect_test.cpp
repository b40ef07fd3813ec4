// Connecting the demultiplexer to a file source: which files it takes,
// the pins and interfaces it shows once connected, and what it reports
// about itself.

#include <gtest/gtest.h>

#include <fstream>

#include "mp4demux/filter/tests/splitter_graph.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using testing::SplitterGraph;

std::vector<uint8_t> Fixture(const std::string& name) { return test_support::ReadTestData("mp4demux/" + name); }

std::string WriteFile(const test_support::TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir.File(name);
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// `box` (size and type, then `payload`) in front of a fixture.
std::vector<uint8_t> WithLeadingBox(const char (&type)[5], std::vector<uint8_t> payload, const std::string& fixture) {
  std::vector<uint8_t> out;
  // The size counts the 8 header bytes too and is written big-endian: a payload of 4 bytes gives
  // 12, stored as 00 00 00 0C.
  const uint32_t size = uint32_t(8 + payload.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(size >> shift));
  // The array's fifth character is the terminating zero, which must not get into the file.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  const std::vector<uint8_t> rest = Fixture(fixture);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

struct ConnectCase {
  const char* name;
  // A function instead of the bytes themselves, so a fixture is read when its case runs and not
  // while the suite is being registered.
  std::vector<uint8_t> (*file)();
  bool accepted;
};

class SplitterConnect : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(SplitterConnect, TakesIsoMediaFilesAndRefusesOthers) {
  test_support::TempDir dir;
  SplitterGraph g;
  // Each case is written under the same name, so the extension cannot be what decides.
  const HRESULT hr = g.Connect(WriteFile(dir, "f.mp4", GetParam().file()));
  if (GetParam().accepted) {
    EXPECT_EQ(hr, S_OK);
    EXPECT_GT(g.Splitter()->OutputCount(), 0u);
  } else {
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // A refusal has to undo the connection as well as return an error.
    EXPECT_FALSE(g.Splitter()->GetPin(0)->IsConnected());
    EXPECT_EQ(g.Splitter()->GetPinCount(), 1) << "no output pin stays behind";
  }
}

// The leading-box cases put different boxes before the same xvid.mp4, so only the first box can
// explain why `free` is taken and `wide` refused. The last case has 4 bytes, half a box header.
INSTANTIATE_TEST_SUITE_P(
    Files, SplitterConnect,
    ::testing::Values(
        ConnectCase{"PlainMp4", [] { return Fixture("h264_aac.mp4"); }, true},
        ConnectCase{"ThreeGpp", [] { return Fixture("h263_aac.3gp"); }, true},
        ConnectCase{"MotionJpeg2000Signature",
                    [] { return WithLeadingBox("jP  ", {0x0D, 0x0A, 0x87, 0x0A}, "xvid.mp4"); }, true},
        ConnectCase{"FreeBoxFirst", [] { return WithLeadingBox("free", {0, 0, 0, 0}, "xvid.mp4"); }, true},
        ConnectCase{"WideBoxFirst", [] { return WithLeadingBox("wide", {}, "xvid.mp4"); }, false},
        ConnectCase{"Fragmented", [] { return Fixture("fragmented.mp4"); }, false},
        ConnectCase{"NotAnIsoFile", [] { return test_support::ReadTestData("es_h263.263"); }, false},
        ConnectCase{"ShorterThanABoxHeader", [] { return std::vector<uint8_t>{0, 0, 0, 8}; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

class SplitterConnected : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
  // connected pins.
  void SetUp() override { ASSERT_EQ(g.Connect(test_support::TestDataPath("mp4demux/h264_aac.mp4")), S_OK); }
  SplitterGraph g;
};

TEST_F(SplitterConnected, InputComesFirstThenTheOutputsInCreationOrder) {
  CMP4SplitterFilter* f = g.Splitter();
  ASSERT_EQ(f->GetPinCount(), 3);
  EXPECT_EQ(f->GetPin(0)->Name(), u"Input");
  EXPECT_EQ(f->GetPin(1)->Name(), u"Video Output 0");
  EXPECT_EQ(f->GetPin(2)->Name(), u"Audio Output 0");
  // An index past the last pin gives null, not an error.
  EXPECT_EQ(f->GetPin(3), nullptr);
}

TEST_F(SplitterConnected, DisconnectingTheInputDropsTheOutputs) {
  g.AttachSinks();
  ASSERT_TRUE(g.Sink(0)->Input()->IsConnected());
  ASSERT_EQ(g.SourcePin()->Disconnect(), S_OK);
  // Disconnect works on one end only, so the source pin and the input pin are each told. The input
  // pin's BreakConnect then releases the outputs.
  ASSERT_EQ(g.Splitter()->GetPin(0)->Disconnect(), S_OK);
  EXPECT_EQ(g.Splitter()->GetPinCount(), 1);
  EXPECT_FALSE(g.Sink(0)->Input()->IsConnected()) << "the peers are disconnected too";
  // And the same file connects again.
  EXPECT_EQ(g.SourcePin()->Connect(g.Splitter()->GetPin(0), nullptr), S_OK);
  EXPECT_EQ(g.Splitter()->GetPinCount(), 3);
}

// Each pin the parse adds moves the pin version on and tells the graph.
TEST(SplitterPins, EveryPinMadeOnConnectionRaisesGraphChangedAndMovesThePinVersionOn) {
  SplitterGraph g;
  // Compared with the value before connecting, so the test does not depend on where the version
  // starts.
  const LONG before = g.Splitter()->GetPinVersion();
  ASSERT_EQ(g.Connect(test_support::TestDataPath("mp4demux/h264_aac.mp4")), S_OK);
  // One event and one version step for each of the two outputs; the input pin exists from the
  // start and adds none.
  EXPECT_EQ(g.Graph()->Count(EC_GRAPH_CHANGED), 2);
  EXPECT_EQ(g.Splitter()->GetPinVersion(), before + 2);
  // Connected again, the pins are new ones.
  ASSERT_EQ(g.SourcePin()->Disconnect(), S_OK);
  ASSERT_EQ(g.Splitter()->GetPin(0)->Disconnect(), S_OK);
  ASSERT_EQ(g.SourcePin()->Connect(g.Splitter()->GetPin(0), nullptr), S_OK);
  // Two more for the two new pins: dropping the old ones on disconnection counted neither as an
  // event nor as a version step.
  EXPECT_EQ(g.Graph()->Count(EC_GRAPH_CHANGED), 4);
  EXPECT_EQ(g.Splitter()->GetPinVersion(), before + 4);
}

TEST(SplitterPins, ARefusedFileAddsNoPinAndRaisesNothing) {
  test_support::TempDir dir;
  SplitterGraph g;
  const LONG before = g.Splitter()->GetPinVersion();
  EXPECT_TRUE(FAILED(g.Connect(WriteFile(dir, "f.mp4", Fixture("fragmented.mp4")))));
  EXPECT_EQ(g.Graph()->Count(EC_GRAPH_CHANGED), 0);
  // Unlike the pin count, this would also reveal a pin that was made and then removed during the
  // refusal.
  EXPECT_EQ(g.Splitter()->GetPinVersion(), before);
}

TEST_F(SplitterConnected, InputPinTakesNoPushedSamples) {
  ComPtr<IMemInputPin> push;
  // The pin's OffersMemInputPin() returns false, which withholds the push interface that an input
  // pin usually has.
  EXPECT_EQ(g.Splitter()->GetPin(0)->QueryInterface(IID_IMemInputPin, push.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
}

TEST(SplitterObject, AnswersItsInterfacesAndNotPropertyPages) {
  SplitterGraph g;
  IBaseFilter* f = g.Splitter();
  ComPtr<IUnknown> unknown;
  // ReleaseAndGetVoidAddress drops the interface from the previous round before the next one is
  // stored.
  for (REFIID iid : {IID_IBaseFilter, IID_IMediaFilter, IID_IPersist, IID_IModuleConfig, IID_IMP4Analyzer})
    EXPECT_EQ(f->QueryInterface(iid, unknown.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(f->QueryInterface(IID_ISpecifyPropertyPages, unknown.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
  // Every face leads back to the one object.
  ComPtr<IMP4Analyzer> analyzer;
  ASSERT_EQ(f->QueryInterface(IID_IMP4Analyzer, analyzer.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IBaseFilter> back;
  EXPECT_EQ(analyzer->QueryInterface(IID_IBaseFilter, back.ReleaseAndGetVoidAddress()), S_OK);
  // Going through IMP4Analyzer and back must give the same IBaseFilter pointer, as COM's identity
  // rules lead one to expect of a single object.
  EXPECT_EQ(back.Get(), f);
}

TEST(SplitterObject, NamesItselfAndItsMaker) {
  SplitterGraph g;
  FILTER_INFO info;
  ASSERT_EQ(g.Splitter()->QueryFilterInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.achName), u"Veloran MP4 Demultiplexer");
  EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(g.Graph()));
  // QueryFilterInfo hands out the graph with a reference added, which the caller has to release.
  if (info.pGraph) info.pGraph->Release();
  char16_t* vendor = nullptr;
  ASSERT_EQ(g.Splitter()->QueryVendorInfo(&vendor), S_OK);
  EXPECT_EQ(std::u16string(vendor).size(), 35u);
  // rfind with position 0 can match only at the start, so this is a prefix test. With the length
  // check above, the rest of the text is fixed in size but not in content.
  EXPECT_EQ(std::u16string(vendor).rfind(u"Veloran Ltd. ", 0), 0u);
  // The string was allocated for the caller, who frees it with the COM task allocator.
  CoTaskMemFree(vendor);
  EXPECT_EQ(g.Splitter()->QueryVendorInfo(nullptr), E_POINTER);
  EXPECT_EQ(g.Splitter()->QueryFilterInfo(nullptr), E_POINTER);
}

TEST(SplitterObject, InputTypesAreTheStreamTypes) {
  SplitterGraph g;
  CMP4SplitterFilter* f = g.Splitter();
  EXPECT_EQ(f->CheckInputType(&MEDIATYPE_Stream), S_OK);
  // GUID_NULL stands for a major type left open and is accepted, while a null pointer is an error
  // by the caller and gets a code of its own.
  EXPECT_EQ(f->CheckInputType(&GUID_NULL), S_OK);
  EXPECT_EQ(f->CheckInputType(&MEDIATYPE_Video), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(f->CheckInputType(nullptr), E_POINTER);
}

}  // namespace
}  // namespace mp4demux

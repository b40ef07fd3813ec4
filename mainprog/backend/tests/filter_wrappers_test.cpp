/*
 * Checks the filter and pin wrappers, and the graph operations built on them, against a real
 * CDSGraph filled with mock filters. Each mock gets its pins and the media types they offer or
 * accept before it is added, and the tests then connect filters by way of the graph and look at
 * what the pin searches report. Expected names follow the order in which pins and filters were
 * added, so reordering the set-up changes the results.
 */
#include "mainprog/backend/graph/filter_wrappers.h"

#include <gtest/gtest.h>

#include "mainprog/backend/graph/ds_graph.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/mock_filters_module.h"
#include "tests/dshow/temp_registry.h"
#include "platform/text/utf.h"
#include "tests/support/test_data.h"

namespace {

using dshow_test::MockFilter;

CMediaType VideoType() {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = FourccGuid(MakeFourcc("MP4V"));
  return mt;
}

// Has a major type only, which is enough for the video and audio pins to refuse each other.
CMediaType AudioType() { return CMediaType(MEDIATYPE_Audio); }

// For output pins: the types the pin proposes. Taking is the counterpart for input pins and lists
// what they agree to.
dshow_test::PinScript Offering(const CMediaType& mt) {
  dshow_test::PinScript script;
  script.offered = {mt};
  return script;
}

dshow_test::PinScript Taking(const CMediaType& mt) {
  dshow_test::PinScript script;
  script.accepted = {mt};
  return script;
}

// A graph with mock filters added by name: "Splitter" (outputs "Video"
// offering vids and "Audio" offering auds), "Decoder" (input taking video,
// output "Out" offering video), "Renderer" (one input taking video).
class WrapperGraph : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(graph.Init(), S_OK); }

  FilterWrapper Add(MockFilter* created, const std::u16string& name) {
    ComPtr<IBaseFilter> owned;
    // Attach takes over the reference from Create and drops it on return. After that the filter
    // lives on through the graph it was added to.
    owned.Attach(static_cast<IBaseFilter*>(created));
    FilterWrapper filter(owned.Get());
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(graph.AddFilter(filter, name), S_OK);
    return filter;
  }
  FilterWrapper Splitter() {
    MockFilter* f = MockFilter::Create("S", &log);
    f->AddOutput(u"Video", Offering(VideoType()));
    f->AddOutput(u"Audio", Offering(AudioType()));
    return Add(f, u"Splitter");
  }
  FilterWrapper Decoder() {
    MockFilter* f = MockFilter::Create("D", &log);
    f->AddInput(u"In", Taking(VideoType()));
    f->AddOutput(u"Out", Offering(VideoType()));
    return Add(f, u"Decoder");
  }
  FilterWrapper Renderer() {
    MockFilter* f = MockFilter::Create("R", &log);
    f->AddInput(u"In", Taking(VideoType()));
    return Add(f, u"Renderer");
  }
  int FilterCount() {
    FilterWrapperArray all;
    return graph.EnumFilters(all);
  }

  // The order matters at the end of a test: members go in reverse, so the graph lets go of its
  // filters while the log they were given still exists.
  dshow_test::TempRegistry registry;
  dshow_test::CallLog log;
  CDSGraph graph;
};

// Covers two kinds of nothing: a filter that has no pins, and a wrapper that holds no filter. Both
// count 0 and give an empty pin, so callers needn't check the wrapper first.
TEST_F(WrapperGraph, FilterWithoutPinsCountsNoneAndHasNoConnectedPin) {
  FilterWrapper empty = Add(MockFilter::Create("E", &log), u"Empty");
  EXPECT_EQ(CountPins(empty), 0);
  EXPECT_EQ(CountPins(empty, IsConnected), 0);
  EXPECT_FALSE(HasConnectedPin(empty));
  EXPECT_FALSE(FindPin(empty, 0));
  FilterWrapper none;
  EXPECT_EQ(CountPins(none), 0);
  EXPECT_FALSE(FindOutputPin(none, MEDIATYPE_Video));
}

TEST_F(WrapperGraph, PredicatesFollowDirectionAndConnection) {
  FilterWrapper splitter = Splitter();
  FilterWrapper decoder = Decoder();
  // Joins the splitter's "Video" to the decoder's "In". That leaves "Audio" and the decoder's
  // "Out" free, which gives the counts below: of the splitter's 2 pins, 1 is connected and 1 is an
  // unconnected output.
  ASSERT_EQ(graph.ConnectFilters(splitter, decoder, false), S_OK);
  EXPECT_EQ(CountPins(splitter), 2);
  EXPECT_EQ(CountPins(splitter, IsConnected), 1);
  EXPECT_EQ(CountPins(splitter, IsNotConnected), 1);
  EXPECT_EQ(CountPins(splitter, IsUnconnectedOutput), 1);
  EXPECT_EQ(CountPins(splitter, IsUnconnectedInput), 0);
  EXPECT_EQ(CountPins(decoder, IsUnconnectedOutput), 1);
  EXPECT_EQ(CountPins(decoder, IsUnconnectedInput), 0);
  EXPECT_TRUE(HasConnectedPin(splitter));
  EXPECT_TRUE(HasConnectedPin(decoder));
}

TEST_F(WrapperGraph, FindPinCountsMatchesInEnumerationOrder) {
  FilterWrapper splitter = Splitter();
  EXPECT_EQ(std::u16string(FindPin(splitter, 0).Name()), u"Video");
  EXPECT_EQ(std::u16string(FindPin(splitter, 1).Name()), u"Audio");
  EXPECT_FALSE(FindPin(splitter, 2));
  // The index counts matching pins only, from 0. Nothing is connected yet, so both outputs match
  // and index 1 is "Audio"; no input exists, so even index 0 finds nothing there.
  EXPECT_EQ(std::u16string(FindPin(splitter, 1, IsUnconnectedOutput).Name()), u"Audio");
  EXPECT_FALSE(FindPin(splitter, 0, IsUnconnectedInput));
  const PinWrapper video = FindPin(splitter, 0);
  EXPECT_EQ(video.Direction(), PINDIR_OUTPUT);
  EXPECT_EQ(video.Filter(), splitter.Get());
  const PinWrapper copy = video;
  EXPECT_EQ(copy.Get(), video.Get());
  EXPECT_EQ(std::u16string(copy.Name()), u"Video");
}

struct MajorTypeCase {
  const char* name;
  GUID majorType;
  const char16_t* expected;  // null: no pin
};

// WrapperGraph is already a Test, so just the parameter interface is added.
class FindOutputPinByType : public WrapperGraph, public ::testing::WithParamInterface<MajorTypeCase> {};

TEST_P(FindOutputPinByType, FindsTheFirstOutputOfferingTheMajorType) {
  FilterWrapper splitter = Splitter();
  const PinWrapper pin = FindOutputPin(splitter, GetParam().majorType);
  if (!GetParam().expected) {
    EXPECT_FALSE(pin);
  } else {
    ASSERT_TRUE(pin);
    EXPECT_EQ(std::u16string(pin.Name()), GetParam().expected);
  }
}

// GUID_NULL stands for any major type and so yields the first output, "Video". A type that no
// output offers gives an empty pin rather than the nearest match.
INSTANTIATE_TEST_SUITE_P(Wrappers, FindOutputPinByType,
                         ::testing::Values(MajorTypeCase{"Vids", MEDIATYPE_Video, u"Video"},
                                           MajorTypeCase{"Auds", MEDIATYPE_Audio, u"Audio"},
                                           MajorTypeCase{"AnyType", GUID_NULL, u"Video"},
                                           MajorTypeCase{"TypeNobodyOffers", MEDIATYPE_Stream, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Direction, connection state and major type must all fit the same pin. Asking for a connected
// output with audio finds nothing, although the splitter has a connected output and an audio
// output: they are two different pins.
TEST_F(WrapperGraph, FindPinFiltersByConnectionState) {
  FilterWrapper splitter = Splitter();
  FilterWrapper decoder = Decoder();
  ASSERT_EQ(graph.ConnectFilters(splitter, decoder, false), S_OK);
  EXPECT_EQ(std::u16string(FindPin(splitter, PINDIR_OUTPUT, PinConnection::kConnected, GUID_NULL).Name()), u"Video");
  EXPECT_EQ(std::u16string(FindPin(splitter, PINDIR_OUTPUT, PinConnection::kUnconnected, GUID_NULL).Name()),
            u"Audio");
  EXPECT_FALSE(FindPin(splitter, PINDIR_OUTPUT, PinConnection::kConnected, MEDIATYPE_Audio));
  EXPECT_FALSE(FindPin(splitter, PINDIR_INPUT, PinConnection::kAny, GUID_NULL));
  EXPECT_EQ(std::u16string(FindPin(decoder, PINDIR_INPUT, PinConnection::kAny, GUID_NULL).Name()), u"In");
}

TEST_F(WrapperGraph, ConnectingFromASplitterWhoseOnlyOutputIsTakenFails) {
  MockFilter* f = MockFilter::Create("S", &log);
  f->AddOutput(u"Video", Offering(VideoType()));
  FilterWrapper splitter = Add(f, u"Splitter");
  FilterWrapper decoder = Decoder();
  FilterWrapper renderer = Renderer();
  ASSERT_EQ(graph.ConnectFilters(splitter, decoder, false), S_OK);
  EXPECT_FALSE(FindPin(splitter, 0, IsUnconnectedOutput));
  // The renderer would take video, but the splitter has no free output left, so there is nothing
  // to connect from and the result is E_FAIL.
  EXPECT_EQ(graph.ConnectFilters(splitter, renderer, false), E_FAIL);
}

TEST_F(WrapperGraph, ConnectTriesEachFreeInputUntilOneTakesTheType) {
  FilterWrapper splitter = Splitter();
  MockFilter* f = MockFilter::Create("M", &log);
  // The input that refuses video is added first on purpose: the connection has to go on to the
  // second input after the first one turns it down.
  f->AddInput(u"AudioIn", Taking(AudioType()));
  f->AddInput(u"VideoIn", Taking(VideoType()));
  FilterWrapper mixer = Add(f, u"Mixer");
  ASSERT_EQ(graph.ConnectFilters(splitter, mixer, false), S_OK);
  EXPECT_EQ(std::u16string(FindPin(mixer, PINDIR_INPUT, PinConnection::kConnected, GUID_NULL).Name()), u"VideoIn");

  MockFilter* a = MockFilter::Create("A", &log);
  a->AddInput(u"AudioOnly", Taking(AudioType()));
  FilterWrapper audioSink = Add(a, u"AudioSink");
  MockFilter* v = MockFilter::Create("V", &log);
  v->AddOutput(u"Video", Offering(VideoType()));
  FilterWrapper videoSource = Add(v, u"VideoSource");
  // A pin was tried here and refused, so the caller gets that refusal's own code. E_FAIL is what
  // comes back when there is no pin to try, as with the splitter below, which has outputs only.
  const HRESULT refused = graph.ConnectFilters(videoSource, audioSink, false);
  EXPECT_TRUE(FAILED(refused));
  EXPECT_NE(refused, E_FAIL) << "the last refusal is passed on";
  EXPECT_EQ(graph.ConnectFilters(videoSource, splitter, false), E_FAIL) << "no input at all";
}

TEST_F(WrapperGraph, IntelligentConnectGoesThroughTheGraph) {
  FilterWrapper splitter = Splitter();
  FilterWrapper renderer = Renderer();
  // With true the graph is asked to make the connection and may put other filters in between. The
  // renderer takes the splitter's video directly, so none is needed here.
  EXPECT_EQ(graph.ConnectFilters(splitter, renderer, true), S_OK);
  EXPECT_TRUE(HasConnectedPin(renderer));
}

// One connected pin is enough to stay. The decoder is kept for its input although its output leads
// nowhere, while the renderer and the pinless filter go, which takes the count from 4 to 2.
TEST_F(WrapperGraph, RemovingUnconnectedFiltersKeepsADecoderWithOnlyItsInputConnected) {
  FilterWrapper splitter = Splitter();
  FilterWrapper decoder = Decoder();
  Renderer();
  Add(MockFilter::Create("E", &log), u"Empty");
  ASSERT_EQ(graph.ConnectFilters(splitter, decoder, false), S_OK);
  ASSERT_EQ(FilterCount(), 4);
  EXPECT_EQ(graph.RemoveUnconnectedFilters(), S_OK);
  FilterWrapperArray left;
  ASSERT_EQ(graph.EnumFilters(left), 2);
  EXPECT_EQ(std::u16string(left[0].Name()), u"Splitter");
  EXPECT_EQ(std::u16string(left[1].Name()), u"Decoder");
}

TEST_F(WrapperGraph, EnumFiltersKeepsThoseMatchingThePredicate) {
  FilterWrapper splitter = Splitter();
  FilterWrapper decoder = Decoder();
  Renderer();
  ASSERT_EQ(graph.ConnectFilters(splitter, decoder, false), S_OK);
  FilterWrapperArray connected;
  // The predicate gets each filter by reference and answers with an int, where nonzero means keep.
  // Two of the three filters have a connected pin; the renderer has none.
  EXPECT_EQ(graph.EnumFilters(connected, [](FilterWrapper& f) { return HasConnectedPin(f) ? 1 : 0; }), 2);
  PinWrapperArray outputs;
  EXPECT_EQ(EnumPins(splitter, outputs, IsUnconnectedOutput), 1);
  EXPECT_EQ(std::u16string(outputs.at(0).Name()), u"Audio");
}

// Afterwards the wrapper is empty, so it can't be used to add the filter back. Asking it for a
// name is still allowed.
TEST_F(WrapperGraph, RemoveFromGraphTakesTheFilterOutAndEmptiesTheWrapper) {
  FilterWrapper renderer = Renderer();
  ASSERT_EQ(FilterCount(), 1);
  EXPECT_EQ(renderer.RemoveFromGraph(), S_OK);
  EXPECT_FALSE(renderer);
  EXPECT_EQ(std::u16string(renderer.Name()), u"");
  EXPECT_EQ(FilterCount(), 0);
}

TEST_F(WrapperGraph, LongFilterNamesAreCutToFitTheNameBuffer) {
  const std::u16string longName(200, u'x');
  FilterWrapper filter = Add(MockFilter::Create("E", &log), longName);
  const std::u16string name = filter.Name();
  EXPECT_FALSE(name.empty());
  // Strictly less, because the terminator takes one place in the buffer. A name of 200 characters
  // can't fit, and what is kept must be its beginning.
  EXPECT_LT(name.size(), size_t(MAX_FILTER_NAME));
  EXPECT_EQ(longName.substr(0, name.size()), name);
  FilterWrapper copy = filter;
  EXPECT_EQ(copy.Get(), filter.Get());
  EXPECT_EQ(std::u16string(copy.Name()), std::u16string(filter.Name()));
}

TEST_F(WrapperGraph, AddFilterByClsidAddsOnlyWhatItCouldCreate) {
  FilterWrapper source;
  EXPECT_EQ(graph.AddFilterByClsid(CLSID_AsyncReader, u"Source", &source), S_OK);
  EXPECT_EQ(std::u16string(source.Name()), u"Source");
  constexpr CLSID kUnknown = MakeGuid("{0D5C1E3A-8B7F-4A2C-9E41-6F3B2D1C0A99}");
  FilterWrapper none;
  // When creation fails, the output wrapper stays empty and nothing is added: the count of 1 at
  // the end is the source from the first call.
  EXPECT_TRUE(FAILED(graph.AddFilterByClsid(kUnknown, u"Nothing", &none)));
  EXPECT_FALSE(none);
  EXPECT_EQ(FilterCount(), 1);
}

TEST_F(WrapperGraph, FileSourceLoadsTheFileOrPassesOnTheFailure) {
  // A null file name is refused with nothing left behind in the graph, as the count of 0 shows.
  EXPECT_EQ(graph.AddFileSourceFilter(CLSID_AsyncReader, u"Source", nullptr), E_POINTER);
  EXPECT_EQ(FilterCount(), 0);
  FilterWrapper source;
  const std::u16string file = Utf8ToUtf16(test_support::TestDataPath("es_mpeg4.m4v"));
  ASSERT_EQ(graph.AddFileSourceFilter(CLSID_AsyncReader, u"Source", file.c_str(), &source), S_OK);
  // Once the file is loaded, the source has a single output, ready to be connected.
  EXPECT_EQ(CountPins(source, IsUnconnectedOutput), 1);
  const std::u16string missing = u"/nonexistent/file.m4v";
  EXPECT_TRUE(FAILED(graph.AddFileSourceFilter(CLSID_AsyncReader, u"Missing", missing.c_str())));
}

// The filter's class is looked up in the module named by the path, so no registration is made
// first. If the module can't be loaded, the result is E_FAIL and the wrapper stays empty.
TEST(FilterFromFile, IsCreatedFromTheComponentFileWithoutRegistration) {
  dshow_test::TempRegistry registry;
  FilterWrapper decoder;
  ASSERT_EQ(CreateFilterFromFile(dshow_test::CLSID_MockDecoder, MOCK_FILTERS_MODULE_PATH, &decoder), S_OK);
  ASSERT_TRUE(decoder);
  EXPECT_GT(CountPins(decoder), 0);
  FilterWrapper none;
  EXPECT_EQ(CreateFilterFromFile(dshow_test::CLSID_MockDecoder, "/nonexistent/dll/Halcyd.so", &none), E_FAIL);
  EXPECT_FALSE(none);
}

}  // namespace

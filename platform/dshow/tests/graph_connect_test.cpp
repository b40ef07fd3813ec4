/*
 * Tests how a graph finds the filters it needs by itself: Connect and Render search the registered
 * filters or those already in the graph, and AddSourceFilter picks a source by file extension. For
 * the search tests, a table of converters is copied into gConverters, registered as built-ins and
 * created on demand through one function per table index. ChainFrom then reads back which filters
 * ended up between source and sink, and Describe shows whether a failed attempt left the graph as
 * it was. Further tests cover registry entries that cannot be used and a filter module loaded from
 * a shared library, from registration to playing a file through it.
 */
#include <array>
#include <filesystem>
#include <fstream>

#include "platform/com/builtin_classes.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/mock_filters_module.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace dshow_test;
using namespace pin_walk;

// ---- converters registered as built-ins -------------------------------------------

struct Converter {
  const char* name;
  const char* from;  // FOURCC taken; null takes any video
  const char* to;    // FOURCC offered
  // The search tries candidates with a higher merit first, and one at MERIT_DO_NOT_USE is left
  // out.
  DWORD merit;
  // Names a hook of the input pin, such as "CompleteConnect", as the mock's script spells it. Null
  // leaves the hook working normally.
  const char* failingHook = nullptr;  // answers E_FAIL
  const char* throwingHook = nullptr;
};

// Has to match the number of functions listed in kCreators. More would not compile, while fewer
// would leave null pointers at the end of the array.
constexpr int kMaxConverters = 6;
// A create function receives only an interface id and a result pointer, so the converter's
// settings have to reach it through this global. It must be filled before the graph connects and
// stay filled until the search is over.
std::vector<Converter> gConverters;  // the case running

// Gives each table index its own class id by writing i + 1 into the last byte: index 0 ends in 01
// and index 5 in 06.
CLSID ConverterClsid(int i) {
  CLSID clsid = MakeGuid("{A1B2C3D4-0000-4000-8000-000000000000}");
  clsid.Data4[7] = uint8_t(i + 1);
  return clsid;
}

// One instance per table index, because a plain function pointer cannot carry the index along.
// at() throws if the running case has no converter at I, instead of reading past the end.
template <int I>
HRESULT CreateConverter(REFIID riid, void** ppv) {
  const Converter& c = gConverters.at(I);
  CMediaType in = c.from ? VideoOf(c.from) : CMediaType(MEDIATYPE_Video);
  MockTransform* t = MockTransform::New(c.name, nullptr, in, VideoOf(c.to), false, ConverterClsid(I));
  if (c.failingHook) t->Input()->Script().results[c.failingHook] = E_FAIL;
  if (c.throwingHook) t->Input()->Script().throws.insert(c.throwingHook);
  // Holds the object during the query. The release afterwards leaves the caller's reference as the
  // only one, or frees the object when the interface is not supported.
  t->NonDelegatingAddRef();
  HRESULT hr = t->NonDelegatingQueryInterface(riid, ppv);
  t->NonDelegatingRelease();
  return hr;
}

constexpr std::array<ComCreateFunction, kMaxConverters> kCreators = {
    &CreateConverter<0>, &CreateConverter<1>, &CreateConverter<2>,
    &CreateConverter<3>, &CreateConverter<4>, &CreateConverter<5>};

// Describes a converter as the registry sees it. The class id comes from the same index as in
// CreateConverter, so the entry and the object it creates agree on who they are.
RegisteredFilter FilterDataOf(const Converter& c, int i) {
  RegisteredFilter f;
  f.clsid = ConverterClsid(i);
  f.name = c.name;
  f.merit = c.merit;
  // A null subtype stands for any video, matching the bare MEDIATYPE_Video type that
  // CreateConverter gives the pin in the same case.
  RegisteredMediaType in{MEDIATYPE_Video, c.from ? FourccGuid(MakeFourcc(c.from)) : GUID_NULL};
  f.pins = {{"In", 0, {in}}, {"Out", REG_PINFLAG_B_OUTPUT, {{MEDIATYPE_Video, FourccGuid(MakeFourcc(c.to))}}}};
  return f;
}

struct ConnectCase {
  const char* name;
  std::vector<Converter> converters;
  // The single FOURCC the sink accepts. When it is the source's own "MP4V", no converter is
  // needed.
  const char* sinkTakes;
  HRESULT expected;
  // Names in stream order, without source and sink. Left empty for a direct connection and for
  // cases that are expected to fail.
  std::vector<std::string> chain;  // filters between source and sink
};

// The names of the filters from `out` downstream, following connections.
std::vector<std::string> ChainFrom(IPin* out) {
  std::vector<std::string> names;
  ComPtr<IPin> pin(out);
  // Steps from an output to its peer, notes the filter that owns the peer, and goes on from that
  // filter's connected output. The starting filter is not listed but the last one is, and an
  // unconnected pin gives an empty list.
  while (ComPtr<IPin> peer = PeerOf(pin.Get())) {
    ComPtr<IBaseFilter> next = OwnerOf(peer.Get());
    names.push_back(Utf16ToUtf8(FilterName(next.Get())));
    std::vector<ComPtr<IPin>> outs = Pins(next.Get(), PINDIR_OUTPUT);
    // Cleared before the search so that a filter without a connected output ends the walk;
    // otherwise the loop would return to the same peer for ever. If several outputs are connected,
    // the last one is followed.
    pin = nullptr;
    for (const ComPtr<IPin>& o : outs)
      if (PeerOf(o.Get())) pin = o;
    if (!pin) break;
  }
  return names;
}

class IntelligentConnect : public GraphTest, public testing::WithParamInterface<ConnectCase> {};

TEST_P(IntelligentConnect, ChoosesRegisteredFiltersByMeritAndUndoesFailedBranches) {
  const ConnectCase& c = GetParam();
  ASSERT_LE(c.converters.size(), size_t(kMaxConverters));
  // Filled before registration, since the graph may call the create functions as soon as it
  // searches.
  gConverters = c.converters;
  for (size_t i = 0; i < c.converters.size(); ++i)
    registry.AddBuiltinFilter(FilterDataOf(c.converters[i], int(i)), kCreators[i]);

  ComPtr<IBaseFilter> source = Add(PushSource::Create(VideoOf("MP4V")), u"Source");
  NullRenderer* renderer = NullRenderer::Create();
  // Limiting the sink to one subtype is what forces the graph to insert converters, as the source
  // offers only MP4V.
  renderer->acceptedSubtypes = {FourccGuid(MakeFourcc(c.sinkTakes))};
  ComPtr<IBaseFilter> sink = Add(renderer, u"Sink");
  const std::string before = Describe();

  EXPECT_EQ(graph->Connect(Pin(source.Get(), u"Out").Get(), Pin(sink.Get(), u"In").Get()), c.expected);
  if (SUCCEEDED(c.expected)) {
    std::vector<std::string> chain = c.chain;
    chain.push_back("Sink");
    EXPECT_EQ(ChainFrom(Pin(source.Get(), u"Out").Get()), chain);
    // Only the chain joined: failed candidates were taken out again.
    ComPtr<IEnumFilters> e;
    graph->EnumFilters(e.ReleaseAndGetAddressOf());
    size_t count = 0;
    IBaseFilter* f = nullptr;
    ULONG n = 0;
    // Next answers S_FALSE once no filter is left, which ends the loop. Each filter comes with a
    // reference that has to be released.
    while (e->Next(1, &f, &n) == S_OK) {
      ++count;
      f->Release();
    }
    // The 2 are source and sink. For the chain {"a", "b"} the count must be 4; a rejected
    // candidate left behind unconnected would make it 5, which ChainFrom alone would not notice.
    EXPECT_EQ(count, 2 + c.chain.size());
  } else {
    EXPECT_EQ(Describe(), before);
  }
  gConverters.clear();
}

// The cases list kLow before kHigh, so when "high" wins, it is by merit and not by order of
// registration.
const Converter kLow{"low", "MP4V", "YV12", 0x600000};
const Converter kHigh{"high", "MP4V", "YV12", 0x700000};

// The two failing-hook cases give the broken converter the higher merit, so that it is tried first
// and has to be undone before "low" gets its turn. The C001 to C004 subtypes are made-up links
// that fit only one neighbour, which leaves a single possible path: with four converters it
// succeeds, with five it is refused for its length alone, although every type would meet.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntelligentConnect,
    testing::Values(
        ConnectCase{"DirectWhenTheTypesMeet", {kHigh}, "MP4V", S_OK, {}},
        ConnectCase{"HighestMeritFirst", {kLow, kHigh}, "YV12", S_OK, {"high"}},
        ConnectCase{"FailingCompleteConnectIsRemovedAndTheNextTried",
                    {kLow, {"high", "MP4V", "YV12", 0x700000, "CompleteConnect"}},
                    "YV12",
                    S_OK,
                    {"low"}},
        ConnectCase{"ThrowingHookIsUndoneAndTheNextTried",
                    {kLow, {"high", "MP4V", "YV12", 0x700000, nullptr, "CheckMediaType"}},
                    "YV12",
                    S_OK,
                    {"low"}},
        ConnectCase{"DoNotUseIsNeverUsed", {{"shunned", "MP4V", "YV12", MERIT_DO_NOT_USE}}, "YV12",
                    VFW_E_CANNOT_CONNECT, {}},
        ConnectCase{"NullSubtypeTakesAnyVideo", {{"any", nullptr, "YV12", MERIT_NORMAL}}, "YV12", S_OK, {"any"}},
        ConnectCase{"TwoFiltersInARow",
                    {{"a", "MP4V", "I420", MERIT_NORMAL}, {"b", "I420", "YV12", MERIT_NORMAL}},
                    "YV12",
                    S_OK,
                    {"a", "b"}},
        ConnectCase{"FourInsertedFiltersAtMost",
                    {{"a", "MP4V", "C001", MERIT_NORMAL},
                     {"b", "C001", "C002", MERIT_NORMAL},
                     {"c", "C002", "C003", MERIT_NORMAL},
                     {"d", "C003", "YV12", MERIT_NORMAL}},
                    "YV12",
                    S_OK,
                    {"a", "b", "c", "d"}},
        ConnectCase{"AFifthIsRefused",
                    {{"a", "MP4V", "C001", MERIT_NORMAL},
                     {"b", "C001", "C002", MERIT_NORMAL},
                     {"c", "C002", "C003", MERIT_NORMAL},
                     {"d", "C003", "C004", MERIT_NORMAL},
                     {"e", "C004", "YV12", MERIT_NORMAL}},
                    "YV12",
                    VFW_E_CANNOT_CONNECT,
                    {}},
        ConnectCase{"NothingFits", {kLow}, "YUY2", VFW_E_CANNOT_CONNECT, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- registry entries that cannot be used ---------------------------------------------

struct BadPin {
  const char* name;
  const char* text;
};

class MalformedPinEntries : public testing::TestWithParam<BadPin> {};

// An entry reads as name, flags and types, parted by bars; each type is two GUIDs with a slash
// between them, and semicolons part the types. One bad field rejects the whole entry.
TEST_P(MalformedPinEntries, AreNotRead) { EXPECT_FALSE(filter_registry::ParsePin(GetParam().text)); }

// BadGuid is one digit short in the last group of its first GUID, 11 instead of 12, and
// DanglingSeparator is a good entry spoilt only by the final semicolon.
INSTANTIATE_TEST_SUITE_P(
    Registry, MalformedPinEntries,
    testing::Values(BadPin{"Empty", ""}, BadPin{"NoFields", "In"}, BadPin{"NoTypes", "In|2"},
                    BadPin{"FlagsNotANumber", "In|x|"}, BadPin{"FlagsOutOfRange", "In|16|"},
                    BadPin{"NoSlash", "In|0|{E436EB83-524F-11CE-9F53-0020AF0BA770}"},
                    BadPin{"BadGuid", "In|0|{E436EB83-524F-11CE-9F53-0020AF0BA77}/{E436EB83-524F-11CE-9F53-0020AF0BA770}"},
                    BadPin{"DanglingSeparator",
                           "In|0|{E436EB83-524F-11CE-9F53-0020AF0BA770}/{E436EB83-524F-11CE-9F53-0020AF0BA770};"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bar also separates the fields of an entry, so a name that contains one must be written in
// such a way that the parser does not split it. Two flags and two types, one with a null subtype,
// go through the same trip.
TEST(FilterRegistry, PinEntriesRoundTripEvenWithABarInTheName) {
  RegisteredPin pin{"A|B", REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_MANY,
                    {{MEDIATYPE_Video, MEDIASUBTYPE_YV12}, {MEDIATYPE_Stream, GUID_NULL}}};
  auto back = filter_registry::ParsePin(filter_registry::FormatPin(pin));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "A|B");
  EXPECT_EQ(back->flags, pin.flags);
  EXPECT_EQ(back->types, pin.types);
}

class UnusableEntries : public GraphTest {};

TEST_F(UnusableEntries, ADamagedEntryOrAMissingFileIsSkipped) {
  // Both unusable entries outrank "low", so the graph meets them first and reaches "low" only by
  // passing over them.
  gConverters = {kLow, {"gone", "MP4V", "YV12", 0x780000}, {"damaged", "MP4V", "YV12", 0x790000}};
  registry.AddBuiltinFilter(FilterDataOf(gConverters[0], 0), kCreators[0]);
  // Registered with a file that no longer exists.
  filter_registry::RegisterFilter(FilterDataOf(gConverters[1], 1));
  RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(ConverterClsid(1)) + "\\InprocServer32", "",
                 "/nonexistent/gone.so");
  // Registered with a pin entry that does not read.
  filter_registry::RegisterFilter(FilterDataOf(gConverters[2], 2));
  // Overwrites the first pin with an entry that has an empty flags field and no types.
  RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(ConverterClsid(2)) + "\\FilterData", "Pin0", "In|");

  std::vector<CMediaType> offered = {VideoOf("MP4V")};
  std::vector<std::string> names;
  for (const RegisteredFilter& f : filter_registry::Candidates(offered)) names.push_back(f.name);
  // "damaged" is dropped while the candidates are read. "gone" still appears, because its data is
  // sound and the missing file shows up only when the graph tries to create it. The order is by
  // merit, 0x780000 before 0x600000.
  EXPECT_EQ(names, (std::vector<std::string>{"gone", "low"}));

  ComPtr<IBaseFilter> source = Add(PushSource::Create(VideoOf("MP4V")), u"Source");
  NullRenderer* renderer = NullRenderer::Create();
  renderer->acceptedSubtypes = {MEDIASUBTYPE_YV12};
  ComPtr<IBaseFilter> sink = Add(renderer, u"Sink");
  ASSERT_EQ(graph->Connect(Pin(source.Get(), u"Out").Get(), Pin(sink.Get(), u"In").Get()), S_OK);
  EXPECT_EQ(ChainFrom(Pin(source.Get(), u"Out").Get()), (std::vector<std::string>{"low", "Sink"}));
  gConverters.clear();
}

// ---- Render --------------------------------------------------------------------------------

class Rendering : public GraphTest {};

// The three decoders all offer YV12, so only their input types can decide. "MP4V" is added between
// the others, which rules out a lucky pick of the first or last one.
TEST_F(Rendering, LeavesOnlyTheMatchingDecoderOfTheGraphConnected) {
  ComPtr<IBaseFilter> source = Add(PushSource::Create(VideoOf("MP4V")), u"Source");
  ComPtr<IBaseFilter> h263 = Add(MockTransform::Create("h263", &log, VideoOf("H263"), VideoOf("YV12"), false), u"H263");
  ComPtr<IBaseFilter> mp4v = Add(MockTransform::Create("mp4v", &log, VideoOf("MP4V"), VideoOf("YV12"), false), u"MP4V");
  ComPtr<IBaseFilter> xvid = Add(MockTransform::Create("xvid", &log, VideoOf("XVID"), VideoOf("YV12"), false), u"XVID");
  ComPtr<IBaseFilter> sink = Add(NullRenderer::Create(), u"Sink");
  ASSERT_EQ(graph->Render(Pin(source.Get(), u"Out").Get()), S_OK);
  EXPECT_EQ(ChainFrom(Pin(source.Get(), u"Out").Get()), (std::vector<std::string>{"MP4V", "Sink"}));
  // A candidate that was tried and rejected must not keep a connection on either of its pins.
  for (IBaseFilter* other : {h263.Get(), xvid.Get()})
    for (const ComPtr<IPin>& pin : Pins(other)) EXPECT_FALSE(PeerOf(pin.Get()));
}

TEST_F(Rendering, FailsWithTheGraphUnchangedWhenNoRendererTakesTheType) {
  ComPtr<IBaseFilter> source = Add(PushSource::Create(VideoOf("MP4V")), u"Source");
  ComPtr<IBaseFilter> h263 = Add(MockTransform::Create("h263", &log, VideoOf("H263"), VideoOf("YV12"), false), u"H263");
  NullRenderer* renderer = NullRenderer::Create();
  // Both transforms give YV12, so a YUY2-only sink leaves every path without an end, even though
  // the source can connect to the "mp4v" transform.
  renderer->acceptedSubtypes = {MEDIASUBTYPE_YUY2};
  ComPtr<IBaseFilter> sink = Add(renderer, u"Sink");
  ComPtr<IBaseFilter> mp4v = Add(MockTransform::Create("mp4v", &log, VideoOf("MP4V"), VideoOf("YV12"), false), u"MP4V");
  const std::string before = Describe();
  EXPECT_EQ(graph->Render(Pin(source.Get(), u"Out").Get()), VFW_E_CANNOT_RENDER);
  EXPECT_EQ(Describe(), before);
  // The branch through the transform was tried, then undone.
  EXPECT_FALSE(log.With("mp4v.CompleteConnect").empty());
  // The last thing the mocks logged is a disconnection, so nothing was connected again after the
  // branch was undone.
  EXPECT_EQ(log.Entries().back(), "mp4v.BreakConnect");
}

// ---- the filter module, across dlopen ---------------------------------------------------

class MockModule : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can count
    // on the module's classes being registered.
    ASSERT_EQ(RegisterServerFile(MOCK_FILTERS_MODULE_PATH), S_OK);
  }
};

TEST_F(MockModule, RegistersClassesAndFilterDataAndRemovesThem) {
  auto decoder = filter_registry::ReadFilter(CLSID_MockDecoder);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->name, "decoder");
  EXPECT_EQ(decoder->merit, 0x00800000u);
  ASSERT_EQ(decoder->pins.size(), 2u);
  EXPECT_EQ(decoder->pins[0].name, "In");
  EXPECT_EQ(decoder->pins[0].flags, 0u);
  ASSERT_EQ(decoder->pins[0].types.size(), 13u);
  // The order of the types has to survive as well: entry i must be the i-th FOURCC of the table
  // shared with the module.
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(decoder->pins[0].types[i].major, MEDIATYPE_Video) << i;
    EXPECT_EQ(decoder->pins[0].types[i].sub, FourccGuid(MakeFourcc(kDecoderInputFourccs[i]))) << i;
  }
  EXPECT_EQ(decoder->pins[1].flags, DWORD(REG_PINFLAG_B_OUTPUT));
  // The merit is also kept as a value named after the class id under the "Filters" key, apart from
  // the filter's own data, and the removal below has to clear both.
  EXPECT_EQ(RegReadDword(HKEY_CLASSES_ROOT, "Filters", GuidToString(CLSID_MockDecoder)), 0x00800000u);
  // The registered path is canonical, so it does not depend on the working directory or on
  // symbolic links. The expected path is resolved the same way before comparing.
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(CLSID_MockDecoder) + "\\InprocServer32", ""),
            std::filesystem::canonical(MOCK_FILTERS_MODULE_PATH).string());

  ComPtr<IBaseFilter> created;
  ASSERT_EQ(CoCreateInstance(CLSID_MockDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             created.ReleaseAndGetVoidAddress()),
            S_OK);
  CLSID clsid;
  created->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_MockDecoder);
  created = nullptr;

  ASSERT_EQ(UnregisterServerFile(MOCK_FILTERS_MODULE_PATH), S_OK);
  EXPECT_FALSE(filter_registry::ReadFilter(CLSID_MockDecoder));
  EXPECT_FALSE(RegReadDword(HKEY_CLASSES_ROOT, "Filters", GuidToString(CLSID_MockDecoder)));
  // Asks for the demux rather than the decoder, to show that unregistering covers the module's
  // other class too.
  EXPECT_EQ(CoCreateInstance(CLSID_MockDemux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             created.ReleaseAndGetVoidAddress()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(MockModule, RefusesUnknownClassesAndStaysLoadedWhileObjectsLive) {
  HMODULE module = CoLoadLibrary(MOCK_FILTERS_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  // DllCanUnloadNow answers S_OK when no object of the module is alive and S_FALSE otherwise, so
  // it serves here as a probe of the module's object count.
  auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(CoCreateInstanceFromModule(module, MakeGuid("{0F0E0D0C-0B0A-4909-8807-060504030201}"), IID_IBaseFilter,
                                       filter.ReleaseAndGetVoidAddress()),
            CLASS_E_CLASSNOTAVAILABLE);
  // The refused request must not leave a count behind, or the module could never be unloaded.
  EXPECT_EQ(canUnload(), S_OK);
  ASSERT_EQ(CoCreateInstanceFromModule(module, CLSID_MockDemux, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  // The filter's code lives in the module, so the last reference has to go before CoFreeLibrary.
  filter = nullptr;
  EXPECT_EQ(canUnload(), S_OK);
  CoFreeLibrary(module);
}

TEST_F(MockModule, ConnectInsertsTheDemuxThenTheDecoderAndDeliversEveryPicture) {
  const std::string path = test_support::TestDataPath("es_mpeg4.m4v");
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(path).c_str(), u"File", source.ReleaseAndGetAddressOf()), S_OK);
  CaptureSink* capture = CaptureSink::Create();
  // The sink takes only YV12, so the file source cannot connect to it directly and the graph has
  // to insert both module filters.
  capture->accepted = {VideoOf("YV12")};
  ComPtr<IBaseFilter> sink = Add(capture, u"Sink");
  ASSERT_EQ(graph->Connect(Pin(source.Get(), u"Output").Get(), Pin(sink.Get(), u"In").Get()), S_OK);
  EXPECT_EQ(ChainFrom(Pin(source.Get(), u"Output").Get()), (std::vector<std::string>{"demux", "decoder", "Sink"}));

  // Without a clock, samples are delivered as fast as they come instead of waiting for their
  // presentation times.
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  ASSERT_TRUE(capture->WaitForEndOfStream(10000));
  As<IMediaControl>()->Stop();
  // One sample per FFmpeg packet, the bytes of the file in order.
  const auto packets = test_support::ReadCsv("es_mpeg4.m4v.packets.csv");
  const std::vector<uint8_t> file = test_support::ReadTestData("es_mpeg4.m4v");
  std::vector<CapturedSample> samples = capture->Samples();
  // The table has one row more than there are packets, so 11 rows would mean 10 samples.
  ASSERT_EQ(samples.size(), packets.size() - 1);
  // Although the connection is typed YV12, the samples carry the file's own bytes. Joining them
  // end to end therefore shows a lost, repeated or reordered sample as a mismatch with the file.
  std::vector<uint8_t> joined;
  for (const CapturedSample& s : samples) joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
  EXPECT_EQ(joined, file);
}

TEST_F(MockModule, ConnectFailsWithTheGraphUnchangedWhenTheDemuxRefusesTheFile) {
  ComPtr<IBaseFilter> source;
  const std::string path = test_support::TestDataPath("a_aac.aac");
  ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(path).c_str(), u"File", source.ReleaseAndGetAddressOf()), S_OK);
  CaptureSink* capture = CaptureSink::Create();
  capture->accepted = {VideoOf("YV12")};
  ComPtr<IBaseFilter> sink = Add(capture, u"Sink");
  // Taken once source and sink are in place, so a demux or decoder left behind by the failed
  // search would show up as a difference.
  const std::string before = Describe();
  EXPECT_EQ(graph->Connect(Pin(source.Get(), u"Output").Get(), Pin(sink.Get(), u"In").Get()), VFW_E_CANNOT_CONNECT);
  EXPECT_EQ(Describe(), before);
}

// ---- source filters by extension ----------------------------------------------------------

class NamedFileSource : public MockFilter, public IFileSourceFilter {
 public:
  // Has the signature of a create function, so it can be registered directly. The reference taken
  // around the query works as in CreateConverter.
  static HRESULT Create(REFIID riid, void** ppv) {
    auto* f = new NamedFileSource();
    f->AddOutput(u"Output");
    f->NonDelegatingAddRef();
    HRESULT hr = f->NonDelegatingQueryInterface(riid, ppv);
    f->NonDelegatingRelease();
    return hr;
  }
  // Both base classes bring in IUnknown. This macro defines its three methods once for the whole
  // object and forwards them to the owner.
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    // The cast selects the IFileSourceFilter part of the object, whose address differs from that
    // of the MockFilter part. Interfaces not handled here go on to the base class.
    if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return MockFilter::NonDelegatingQueryInterface(riid, ppv);
  }
  // Accepts any file without opening it, so the test depends only on which class was chosen and
  // not on what the file holds.
  HRESULT Load(const char16_t*, const AM_MEDIA_TYPE*) override { return S_OK; }
  HRESULT GetCurFile(char16_t**, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

 private:
  NamedFileSource() : MockFilter("named", nullptr, kClsid) {}
 public:
  static constexpr CLSID kClsid = MakeGuid("{3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6F}");
};

class SourceByExtension : public GraphTest {};

TEST_F(SourceByExtension, AnExtensionEntryNamesTheSourceElseTheFileSourceReads) {
  registry.AddBuiltinFilter({NamedFileSource::kClsid, "named", MERIT_NORMAL, {}}, &NamedFileSource::Create);
  // The entry is in lower case and the file below ends in ".MOCK", so the lookup has to ignore
  // case.
  ASSERT_EQ(filter_registry::RegisterSourceExtension(".mock", NamedFileSource::kClsid), S_OK);
  test_support::TempDir dir;
  // Each stream is a temporary that closes at the end of its statement, so the byte is on disk
  // before the graph opens the file.
  for (const char* name : {"clip.MOCK", "clip.bin"}) std::ofstream(dir.File(name)) << "x";
  ComPtr<IBaseFilter> named, plain;
  ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(dir.File("clip.MOCK")).c_str(), nullptr, named.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(dir.File("clip.bin")).c_str(), nullptr, plain.ReleaseAndGetAddressOf()), S_OK);
  CLSID clsid;
  named->GetClassID(&clsid);
  EXPECT_EQ(clsid, NamedFileSource::kClsid);
  plain->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_AsyncReader);
  // With a null name, the filter is named after the full path of its file.
  EXPECT_EQ(Utf16ToUtf8(FilterName(plain.Get())), dir.File("clip.bin"));
}

// The errno of the failed read comes back as the HRESULT: EISDIR for a directory and ENOENT for a
// missing file. In both cases the source filter must not stay in the graph, which the empty
// listing confirms.
TEST_F(SourceByExtension, AFileThatCannotBeReadAddsNothing) {
  test_support::TempDir dir;
  ComPtr<IBaseFilter> source;
  EXPECT_EQ(graph->AddSourceFilter(Utf8ToUtf16(dir.Path()).c_str(), nullptr, source.ReleaseAndGetAddressOf()),
            HResultFromErrno(EISDIR));
  EXPECT_EQ(graph->AddSourceFilter(Utf8ToUtf16(dir.File("absent.m4v")).c_str(), nullptr, source.ReleaseAndGetAddressOf()),
            HResultFromErrno(ENOENT));
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(Describe(), "");
}

}  // namespace

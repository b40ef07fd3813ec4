// The decoder settings a media source gets: filters standing in for each
// decoder of the table record what they are told, in order; decoders the
// graph lacks are skipped; the suite's own decoders keep the values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/decoder_interfaces.h"
#include "outside/caldrith/caldrith_filter.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/registration.h"
#include "qualitycmp/graph/decoder_parameters.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "tests/dshow/temp_registry.h"

namespace {

// Classes worn by the recording filters. In the tests below they answer to rows 0, 1, 1 and 2 of
// ComparisonDecoderSettings(): both H.264 classes belong to row 1, and only one of them is
// configured when a graph holds both.
const CLSID kFirstDecoder = MakeGuid("{BC4EB321-771F-4E9F-AF67-37C631ECA106}");
const CLSID kPreferredH264 = MakeGuid("{6A270473-9994-4AEB-801F-BB2C4E56EE38}");
const CLSID kSuiteH264 = MakeGuid("{96B9D0ED-8D13-4171-A983-B84D88D627BE}");
const CLSID kMpeg4 = MakeGuid("{FC86AD6C-894A-44E9-A283-4B5A9DD6CA65}");

// One parameter of the recording set: writes "<filter> <id> <vt> <value>".
class RecordingParam final : public IParamConfig {
 public:
  // The log is borrowed from the fixture and shared with the filter that made this parameter, so
  // values and applies land in one sequence.
  RecordingParam(std::string prefix, std::vector<std::string>* log) : prefix_(std::move(prefix)), log_(log) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IParamConfig) return E_NOINTERFACE;
    *ppv = static_cast<IParamConfig*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // The new count is copied first because refs_ is gone once the object has deleted itself.
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // The type is logged beside the number, so a value sent with another vt than VT_INT fails the
  // comparison. The " commit" suffix does the same for a committed value, as Expected() never
  // writes one. A value of 5 is logged as "mpeg4 {id} vt22 5".
  HRESULT SetValue(const VARIANT* value, BOOL commit) override {
    log_->push_back(prefix_ + " vt" + std::to_string(value->vt) + " " + std::to_string(value->intVal) +
                    (commit ? " commit" : ""));
    return S_OK;
  }
  HRESULT GetValue(VARIANT*, BOOL) override { return E_NOTIMPL; }
  HRESULT SetVisible(BOOL) override { return E_NOTIMPL; }
  HRESULT GetVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT GetParamID(GUID*) override { return E_NOTIMPL; }
  HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetReadOnly(BOOL*) override { return E_NOTIMPL; }
  HRESULT GetInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) override { return E_NOTIMPL; }
  HRESULT GetDefaultValue(VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetRange(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetValidValues(int32_t*, VARIANT*, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetValueName(VARIANT*, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetValueByName(const OLECHAR*, VARIANT*) override { return E_NOTIMPL; }

 private:
  // Private, so that Release is the one way to destroy a parameter; one on the stack would not
  // compile.
  ~RecordingParam() = default;
  std::string prefix_;
  std::vector<std::string>* log_;
  // Starts at the reference GetParamConfig hands to its caller without a further AddRef.
  ULONG refs_ = 1;
};

// A filter without pins whose class is `clsid` and whose parameter set
// records every value and ApplyChanges; parameters it lacks are refused.
class RecordingDecoder final : public CBaseFilter, public IModuleConfig {
 public:
  DECLARE_IUNKNOWN
  static RecordingDecoder* Create(const CLSID& clsid, std::string name, std::vector<std::string>* log,
                                  std::vector<GUID> known = {}) {
    auto* filter = new RecordingDecoder(clsid, std::move(name), log, std::move(known));
    // This reference is the caller's: Add() takes it over with Attach, which does not count again.
    filter->NonDelegatingAddRef();
    return filter;
  }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    // The recording depends on this answer: the parameters and ApplyChanges are reached through
    // IModuleConfig, which the base class does not know.
    if (riid == IID_IModuleConfig) return GetInterface(static_cast<IModuleConfig*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
  }
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }

  // Both base classes declare GetClassID; the one override makes either route report the class
  // given to Create.
  HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(uint64_t*) override { return E_NOTIMPL; }
  // Refuses values set directly on the filter, so a value reaches the log only through a parameter
  // from GetParamConfig.
  HRESULT SetValue(const GUID*, const VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetValue(const GUID*, VARIANT*) override { return E_NOTIMPL; }
  // An empty known_ accepts every id; otherwise an id not listed is refused with E_INVALIDARG and
  // nothing is logged. Each call makes a new parameter whose prefix carries the filter's name and
  // the id, and the caller owns it.
  HRESULT GetParamConfig(const GUID* id, IParamConfig** out) override {
    *out = nullptr;
    if (!known_.empty() && std::find(known_.begin(), known_.end(), *id) == known_.end()) return E_INVALIDARG;
    *out = new RecordingParam(name_ + " " + GuidToString(*id), log_);
    return S_OK;
  }
  HRESULT HasParam(const GUID*) override { return E_NOTIMPL; }
  HRESULT ResetToDefaults() override { return E_NOTIMPL; }
  HRESULT GetParamIDs(int32_t*, GUID*) override { return E_NOTIMPL; }
  // Logged like the values, so the tests see both how often it is called and that it follows the
  // last value.
  HRESULT ApplyChanges(VARIANT*) override {
    log_->push_back(name_ + " apply");
    return S_OK;
  }
  HRESULT DiscardChanges() override { return E_NOTIMPL; }
  HRESULT SaveToRegistry(HKEY, const OLECHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT LoadFromRegistry(HKEY, const OLECHAR*, BOOL) override { return E_NOTIMPL; }
  HRESULT AddNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
  HRESULT RemoveNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }

 private:
  RecordingDecoder(const CLSID& clsid, std::string name, std::vector<std::string>* log, std::vector<GUID> known)
      : CBaseFilter("RecordingDecoder", nullptr, &lock_, clsid), name_(std::move(name)), log_(log),
        known_(std::move(known)) {}
  CCritSec lock_;
  std::string name_;
  std::vector<std::string>* log_;
  std::vector<GUID> known_;
};

// Runs against a temporary registry that exists before SetUp registers the classes. The log is
// destroyed before the graph, whose filters still point to it, so the recording classes must not
// log while they are being released.
class DecoderSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterBuiltinClasses();
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.ReleaseAndGetVoidAddress()),
              S_OK);
  }
  // The local reference ends with this method and leaves the filter to the graph. Any success code
  // will do, since AddFilter may report a changed name that way. A failed assertion here returns
  // from Add only, not from the calling test.
  void Add(const CLSID& clsid, const std::string& name, std::vector<GUID> known = {}) {
    ComPtr<RecordingDecoder> filter;
    filter.Attach(RecordingDecoder::Create(clsid, name, &log, std::move(known)));
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(filter.Get(), Utf16(name).c_str())));
  }
  // Widens byte by byte, which is right for ASCII names only.
  static std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // What the table says for the decoder `name` of class set `row`, as logged.
  std::vector<std::string> Expected(size_t row, const std::string& name) const {
    std::vector<std::string> lines;
    // One line for each value in table order, then the apply, so a row of n values gives n + 1
    // lines and the apply has index n.
    for (const auto& p : ComparisonDecoderSettings()[row].values)
      lines.push_back(name + " " + GuidToString(p.id) + " vt" + std::to_string(VT_INT) + " " + std::to_string(p.value));
    lines.push_back(name + " apply");
    return lines;
  }

  dshow_test::TempRegistry registry;
  ComPtr<IGraphBuilder> graph;
  std::vector<std::string> log;
};

TEST_F(DecoderSettingsTest, EveryDecoderGetsItsValuesInTableOrderThenOneApply) {
  // Added in reverse, so the order is the table's and not the graph's.
  Add(kMpeg4, "mpeg4");
  Add(kPreferredH264, "h264");
  Add(kFirstDecoder, "first");
  ConfigureDecoders(graph.Get());
  std::vector<std::string> expected = Expected(0, "first");
  for (const auto& line : Expected(1, "h264")) expected.push_back(line);
  for (const auto& line : Expected(2, "mpeg4")) expected.push_back(line);
  EXPECT_EQ(log, expected);
  // Expected() is built from the same table, so a value lost from a row would leave the comparison
  // above passing. The fixed sizes catch that: 4 + 6 + 5 values and three applies make 18 lines.
  ASSERT_EQ(ComparisonDecoderSettings()[0].values.size(), 4u);
  ASSERT_EQ(ComparisonDecoderSettings()[1].values.size(), 6u);
  ASSERT_EQ(ComparisonDecoderSettings()[2].values.size(), 5u);
}

// Both filters accept every parameter, so the log would show it if the suite's decoder were given
// a value or an apply as well.
TEST_F(DecoderSettingsTest, PreferredH264DecoderWinsOverTheSuitesOwn) {
  Add(kSuiteH264, "suite");
  Add(kPreferredH264, "preferred");
  ConfigureDecoders(graph.Get());
  EXPECT_EQ(log, Expected(1, "preferred"));
}

TEST_F(DecoderSettingsTest, SuitesH264DecoderAloneGetsTheH264Values) {
  Add(kSuiteH264, "suite");
  ConfigureDecoders(graph.Get());
  EXPECT_EQ(log, Expected(1, "suite"));
}

TEST_F(DecoderSettingsTest, AbsentDecodersAndEmptyGraphsAreSkipped) {
  ConfigureDecoders(graph.Get());
  ConfigureDecoders(nullptr);
  EXPECT_TRUE(log.empty());
  // This filter would accept any parameter, so an empty log means its class was passed over, not
  // that its values were refused.
  Add(MakeGuid("{00000001-0000-0000-0000-000000000000}"), "other");
  ConfigureDecoders(graph.Get());
  EXPECT_TRUE(log.empty());
}

// The decoder knows the first and last of the five ids. The three between are refused, yet value 4
// must still arrive and the apply, all[5], must still follow.
TEST_F(DecoderSettingsTest, AParameterTheDecoderLacksDoesNotStopTheOthers) {
  const auto& values = ComparisonDecoderSettings()[2].values;
  Add(kMpeg4, "mpeg4", {values[0].id, values[4].id});
  ConfigureDecoders(graph.Get());
  const std::vector<std::string> all = Expected(2, "mpeg4");
  EXPECT_EQ(log, (std::vector<std::string>{all[0], all[4], all[5]}));
}

// The suite's own decoders, as their modules make them, keep what was set.
struct RealDecoder {
  // Becomes the ending of the test's name, where gtest allows only letters, digits and
  // underscores.
  const char* name;
  CLSID clsid;
  // Index into ComparisonDecoderSettings() of the row this decoder must end up with.
  size_t row;
};

class RealDecoderSettings : public testing::TestWithParam<RealDecoder> {};

TEST_P(RealDecoderSettings, ReadTheValuesBack) {
  // Declared first so that it outlives the graph and the decoder, which are released before it.
  graph_test::RegisteredComponents components;
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IBaseFilter> decoder;
  ASSERT_EQ(CoCreateInstance(GetParam().clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             decoder.ReleaseAndGetVoidAddress()),
            S_OK);
  ASSERT_TRUE(SUCCEEDED(graph->AddFilter(decoder.Get(), u"decoder")));
  ComPtr<IModuleConfig> config;
  ASSERT_EQ(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  const auto& values = ComparisonDecoderSettings()[GetParam().row].values;
  // Values other than the table's first, so reading them back proves the set.
  for (const auto& p : values) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_INT;
    // Differs from the table's value in every case: 0 becomes 1, and anything else, such as 5,
    // becomes 0.
    v.intVal = p.value == 0 ? 1 : 0;
    ComPtr<IParamConfig> param;
    ASSERT_EQ(config->GetParamConfig(&p.id, param.ReleaseAndGetAddressOf()), S_OK) << GuidToString(p.id);
    // TRUE commits the value at once, so no ApplyChanges is needed before ConfigureDecoders runs.
    ASSERT_TRUE(SUCCEEDED(param->SetValue(&v, TRUE))) << GuidToString(p.id);
  }
  ConfigureDecoders(graph.Get());
  for (const auto& p : values) {
    VARIANT v;
    VariantInit(&v);
    // Read from the module's configuration and not from the parameter object that set it.
    ASSERT_EQ(config->GetValue(&p.id, &v), S_OK) << GuidToString(p.id);
    EXPECT_EQ(v.intVal, p.value) << GuidToString(p.id);
  }
}

// Rows 2 and 1 are checked on real decoders; row 0 is covered by the recording filters alone.
INSTANTIATE_TEST_SUITE_P(Decoders, RealDecoderSettings,
                         testing::Values(RealDecoder{"Halcyd", mpeg4dec::CLSID_Mpeg4DecoderFilter, 2},
                                         RealDecoder{"Caldrith", outside::CLSID_Caldrith, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

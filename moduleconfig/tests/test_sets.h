#pragma once
// Parameter sets for tests: the decoder's nine parameters, the MP4
// demultiplexer's seventeen, and a small set with a text parameter. Each
// stands for the embedding filter too: it counts its own references, and
// records what its OnParamsChanged is told.

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "moduleconfig/module_config.h"

namespace moduleconfig_test {

using ModuleConfig::CModuleConfigImpl;

// Counts references like the filter that embeds a set, and fails or throws
// from its hooks on request.
template <class Params>
class TestSet : public CModuleConfigImpl<Params> {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IModuleConfig && riid != IID_IPersistStream && riid != IID_IPersist)
      return E_NOINTERFACE;
    *ppv = static_cast<IModuleConfig*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT CheckVersion() override { return this->Version() == acceptedVersion_ ? S_OK : E_FAIL; }
  HRESULT OnParamsChanged(int32_t count, const GUID* ids, VARIANT* error) override {
    calls.emplace_back(ids, ids + count);
    if (hook) {
      HRESULT hr = hook(count, ids, error);
      if (FAILED(hr)) return hr;
    }
    this->CommitPending(count, ids);
    return S_OK;
  }

  Params values{};
  // Each OnParamsChanged call's GUIDs.
  std::vector<std::vector<GUID>> calls;
  // Runs first in OnParamsChanged; a failure is returned as the hook's.
  std::function<HRESULT(int32_t, const GUID*, VARIANT*)> hook;
  std::atomic<bool>* destroyed = nullptr;

 protected:
  TestSet(const CLSID* clsid, uint32_t version, ModuleConfig::UnknownParamAnswer answer)
      : CModuleConfigImpl<Params>(clsid, version, &values, answer), acceptedVersion_(version) {}
  ~TestSet() override {
    if (destroyed) *destroyed = true;
  }

 private:
  std::atomic<ULONG> refs_{1};
  uint32_t acceptedVersion_;
};

struct DecoderParams {
  int32_t postProcessing;
  int32_t deblockStrength;
  int32_t osd;
  uint32_t deinterlace;
  uint32_t errorMode;
  uint32_t skipMode;
  int32_t brightness;
  int32_t contrast;
  uint32_t idctPrecision;
};

namespace decoder {
constexpr GUID kSkipMode = MakeGuid("{EAEF287C-DBB7-41A4-AFC7-C0AE1D068052}");
constexpr GUID kErrorMode = MakeGuid("{2A75B92C-4254-492F-89C7-7D15526A3EB6}");
constexpr GUID kPostProcessing = MakeGuid("{1C6CB2A1-F5B1-444F-874B-421AEE6F070A}");
constexpr GUID kDeblockStrength = MakeGuid("{6961D126-9D2C-4DCF-978A-35F3DED742EC}");
constexpr GUID kBrightness = MakeGuid("{6FE0B202-139C-477A-8C4E-F4C90E0F10E2}");
constexpr GUID kContrast = MakeGuid("{23E2776D-3BB5-4AA5-9563-4DBE5AF9539E}");
constexpr GUID kDisplayOsd = MakeGuid("{1AA0B563-97A0-4A86-BB67-1E011FCFB027}");
constexpr GUID kDeinterlace = MakeGuid("{9FD4B881-4E34-4290-AC21-D3EF555BE308}");
constexpr GUID kIdctPrecision = MakeGuid("{9CF1A333-E72B-4A6D-BBE8-199595944546}");
constexpr CLSID kClsid = MakeGuid("{0D6C5A61-8F0B-4B53-9B0E-6C1E3A1F7A10}");
}  // namespace decoder

// The decoder's nine parameters, in their registration order.
class DecoderSet : public TestSet<DecoderParams> {
 public:
  static DecoderSet* Create() { return new DecoderSet(); }

 private:
  DecoderSet();
};

struct DemuxParams {
  int32_t fieldRate;
  int32_t annexB;
  int32_t adts;
  uint8_t videoTrackId;
  uint8_t audioTrackId;
  uint8_t odProfile;
  uint8_t sceneProfile;
  uint8_t audioProfile;
  uint8_t visualProfile;
  int32_t videoBufferSize;
  int32_t videoMaxBitrate;
  int32_t videoAverageBitrate;
  int32_t audioBufferSize;
  int32_t audioMaxBitrate;
  int32_t audioAverageBitrate;
  int32_t odBufferSize;
  uint8_t bifsConfig;
};

namespace demux {
constexpr GUID kFieldRate = MakeGuid("{3655251A-A86B-4010-A3E8-DE3C87C4FC4A}");
constexpr GUID kAnnexB = MakeGuid("{CF66BF89-1023-4614-8978-3AC0E6379671}");
constexpr GUID kAdts = MakeGuid("{7B50565B-09D5-48D9-BE74-4457EC4CEEF1}");
constexpr GUID kVideoTrackId = MakeGuid("{42A0191C-8BD4-4FEB-8B98-036A4F41FA43}");
constexpr GUID kOdProfile = MakeGuid("{2B8D3F63-FF5E-4987-89DA-EC3B4A42AA5C}");
constexpr GUID kBifsConfig = MakeGuid("{69CA60C4-0369-410B-99EC-25EB3DBD3031}");
}  // namespace demux

// The MP4 demultiplexer's seventeen parameters: three switches and fourteen
// read-only values.
class DemuxSet : public TestSet<DemuxParams> {
 public:
  static DemuxSet* Create() { return new DemuxSet(); }

 private:
  DemuxSet();
};

struct TextParams {
  OLECHAR label[8];
  int32_t level;
};

namespace text {
constexpr GUID kLabel = MakeGuid("{0C2F6B1E-5D4A-4E7B-8F39-2A1C6D5E7F80}");
constexpr GUID kLevel = MakeGuid("{A1B2C3D4-1111-4222-8333-944455566677}");
constexpr GUID kHidden = MakeGuid("{A1B2C3D4-2222-4222-8333-944455566677}");
constexpr GUID kFixed = MakeGuid("{A1B2C3D4-3333-4222-8333-944455566677}");
}  // namespace text

// A text parameter whose buffer holds seven characters, a numeric one, an
// invisible one and a read-only one.
class TextSet : public TestSet<TextParams> {
 public:
  static TextSet* Create() { return new TextSet(); }
  int32_t hidden = 0;
  int32_t fixed = 0;

 private:
  TextSet();
};

// A set without parameters.
struct NoParams {};
class EmptySet : public TestSet<NoParams> {
 public:
  static EmptySet* Create() { return new EmptySet(); }

 private:
  EmptySet() : TestSet(nullptr, 1, ModuleConfig::UnknownParamAnswer::Unexpected) {}
};

// Records the notifications it gets; throws from them on request.
class RecordingSink : public IModuleConfigSink {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT OnModuleConfigChanged(int32_t count, const GUID* ids) override {
    calls.emplace_back(ids, ids + count);
    if (throws) throw std::runtime_error("sink failed");
    return S_OK;
  }

  std::vector<std::vector<GUID>> calls;
  bool throws = false;
};

}  // namespace moduleconfig_test

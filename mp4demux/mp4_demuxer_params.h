#pragma once
// The demultiplexer's parameter set: three switches a client sets and
// fourteen read-only values the parse fills in from the file (track IDs,
// profile levels, buffer sizes and bit rates), under IModuleConfig.
//
// Of the switches only "Add ADTS headers for AAC" changes what is
// delivered. "Use field rate instead frame rate" and "Annex B output
// format for H.264/AVC" are kept, applied and saved, but nothing reads
// them: H.264 always leaves in start-code form, with its parameter sets in
// front of every sync sample, whatever the Annex B switch says. Clients
// that switch it on get what they ask for.

#include <cstdint>

#include "moduleconfig/module_config.h"

namespace mp4demux {

struct tagMP4DemuxerParams {
  int32_t fieldRate;
  int32_t annexB;
  int32_t adts;
  uint8_t videoTrackID;
  uint8_t audioTrackID;
  uint8_t odProfileLevel;
  uint8_t sceneProfileLevel;
  uint8_t audioProfileLevel;
  uint8_t visualProfileLevel;
  int32_t videoBufferSizeDB;
  int32_t videoMaxBitrate;
  int32_t videoAverageBitrate;
  int32_t audioBufferSizeDB;
  int32_t audioMaxBitrate;
  int32_t audioAverageBitrate;
  int32_t odBufferSizeDB;
  uint8_t bifsConfig;
};

namespace demux_params {
constexpr GUID kFieldRate = MakeGuid("{3655251A-A86B-4010-A3E8-DE3C87C4FC4A}");
constexpr GUID kAnnexB = MakeGuid("{CF66BF89-1023-4614-8978-3AC0E6379671}");
constexpr GUID kAdts = MakeGuid("{7B50565B-09D5-48D9-BE74-4457EC4CEEF1}");
constexpr GUID kVideoTrackID = MakeGuid("{42A0191C-8BD4-4FEB-8B98-036A4F41FA43}");
constexpr GUID kAudioTrackID = MakeGuid("{CC5E1E24-A7CA-40FF-85A2-E0B013418406}");
constexpr GUID kODProfileLevel = MakeGuid("{2B8D3F63-FF5E-4987-89DA-EC3B4A42AA5C}");
constexpr GUID kSceneProfileLevel = MakeGuid("{B460786A-2119-4B01-82C2-66B68C4CF695}");
constexpr GUID kAudioProfileLevel = MakeGuid("{B8E696FC-C122-4565-BACE-A59376CBD547}");
constexpr GUID kVisualProfileLevel = MakeGuid("{794C36CA-4C5A-4CD7-A73A-54B0F64EEEA3}");
constexpr GUID kVideoBufferSizeDB = MakeGuid("{B5FA7BC0-CFDA-4AE9-BFCC-11B87367923C}");
constexpr GUID kVideoMaxBitrate = MakeGuid("{DE375325-212F-4498-840A-A38F44DBD6E8}");
constexpr GUID kVideoAverageBitrate = MakeGuid("{A832A116-55D2-4F51-8630-4C1BF81FF06D}");
constexpr GUID kAudioBufferSizeDB = MakeGuid("{E8D1D2CF-6EDB-4905-A4A8-24DDC8DFC840}");
constexpr GUID kAudioMaxBitrate = MakeGuid("{82331C10-42B9-4FA4-A7A1-53B8A4A57EF6}");
constexpr GUID kAudioAverageBitrate = MakeGuid("{F0A8D311-4B64-4350-8756-E8A07F7B5806}");
constexpr GUID kODBufferSizeDB = MakeGuid("{ED2FADF3-1EAB-4E12-BF05-47719E5D7773}");
constexpr GUID kBIFSConfig = MakeGuid("{69CA60C4-0369-410B-99EC-25EB3DBD3031}");
}  // namespace demux_params

// The version of the saved image this set writes and reads.
constexpr uint32_t kMP4DemuxerParamsVersion = 3;

// IUnknown goes to the object that embeds the set (the filter), which
// keeps it alive; `params` is that object's record of values.
class CMP4DemuxerParams : public ModuleConfig::CModuleConfigImpl<tagMP4DemuxerParams> {
 public:
  CMP4DemuxerParams(IUnknown* owner, const CLSID* classId, tagMP4DemuxerParams* params);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  HRESULT CheckVersion() override;
  // Stores the pending value of each listed switch; read-only values and
  // unknown GUIDs are passed over. Always S_OK.
  HRESULT OnParamsChanged(int32_t count, const GUID* ids, VARIANT* error) override;

 private:
  IUnknown* owner_;
};

}  // namespace mp4demux

/*
 * Declares the demultiplexer's parameters and ties them to fields of the record the owner keeps.
 * The constructor registers each GUID with a VARIANT type, a label, a member pointer and a
 * default. When a client later changes a switch, OnParamsChanged looks its parameter up by GUID
 * and copies the value into the same record through a member pointer.
 */
#include "mp4demux/mp4_demuxer_params.h"

namespace mp4demux {

using namespace demux_params;
using P = tagMP4DemuxerParams;

CMP4DemuxerParams::CMP4DemuxerParams(IUnknown* owner, const CLSID* classId, tagMP4DemuxerParams* params)
    : CModuleConfigImpl(classId, kMP4DemuxerParamsVersion, params, ModuleConfig::UnknownParamAnswer::InvalidArg),
      owner_(owner) {
  const Flags shown{true, true};
  const Flags hidden{true, false};
  // Field rate starts at 1, while the other two switches start at 0.
  AddParam<VT_I4>(kFieldRate, "Use field rate instead frame rate", &P::fieldRate, 1).AddValidValue("On", 1);
  AddParam<VT_I4>(kAnnexB, "Annex B output format for H.264/AVC", &P::annexB, 0).AddValidValue("On", 1);
  AddParam<VT_I4>(kAdts, "Add ADTS headers for AAC", &P::adts, 0).AddValidValue("On", 1);
  AddParam<VT_UI1>(kVideoTrackID, "Video track ID", &P::videoTrackID, uint8_t{0}, shown);
  AddParam<VT_UI1>(kAudioTrackID, "Audio track ID", &P::audioTrackID, uint8_t{0}, shown);
  AddParam<VT_UI1>(kODProfileLevel, "OD profile level", &P::odProfileLevel, uint8_t{0}, hidden);
  AddParam<VT_UI1>(kSceneProfileLevel, "Scene profile level", &P::sceneProfileLevel, uint8_t{0}, hidden);
  AddParam<VT_UI1>(kAudioProfileLevel, "Audio profile level", &P::audioProfileLevel, uint8_t{0}, hidden);
  AddParam<VT_UI1>(kVisualProfileLevel, "Visual profile level", &P::visualProfileLevel, uint8_t{0}, hidden);
  AddParam<VT_I4>(kVideoBufferSizeDB, "Video buffer size DB", &P::videoBufferSizeDB, 0, hidden);
  AddParam<VT_I4>(kVideoMaxBitrate, "Video max bitrate", &P::videoMaxBitrate, 0, hidden);
  AddParam<VT_I4>(kVideoAverageBitrate, "Video average bitrate", &P::videoAverageBitrate, 0, hidden);
  AddParam<VT_I4>(kAudioBufferSizeDB, "Audio buffer size DB", &P::audioBufferSizeDB, 0, hidden);
  AddParam<VT_I4>(kAudioMaxBitrate, "Audio max bitrate", &P::audioMaxBitrate, 0, hidden);
  AddParam<VT_I4>(kAudioAverageBitrate, "Audio average bitrate", &P::audioAverageBitrate, 0, hidden);
  AddParam<VT_I4>(kODBufferSizeDB, "OD buffer size DB", &P::odBufferSizeDB, 0, hidden);
  AddParam<VT_UI1>(kBIFSConfig, "BIFS config", &P::bifsConfig, uint8_t{0}, hidden);
}

// Any version but kMP4DemuxerParamsVersion gives E_FAIL, older or newer alike.
HRESULT CMP4DemuxerParams::CheckVersion() { return Version() == kMP4DemuxerParamsVersion ? S_OK : E_FAIL; }

HRESULT CMP4DemuxerParams::OnParamsChanged(int32_t count, const GUID* ids, VARIANT*) {
  for (int32_t i = 0; i < count && ids; ++i) {
    // Stays null for a GUID that is not one of the three switches, so a client's list cannot
    // overwrite a track ID or bit rate here. The three fields are int32_t, which is why one
    // pointer type and lVal serve them.
    int32_t P::*field = nullptr;
    if (ids[i] == kFieldRate) field = &P::fieldRate;
    else if (ids[i] == kAnnexB) field = &P::annexB;
    else if (ids[i] == kAdts) field = &P::adts;
    if (!field) continue;
    IParamConfig* param = nullptr;
    // A parameter that cannot be found is passed over, and the rest of the list is still applied.
    if (FAILED(GetParamConfig(&ids[i], &param)) || !param) continue;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(param->GetValue(&value, FALSE))) params_->*field = value.lVal;
    VariantClear(&value);
    // GetParamConfig handed out a reference; it is given back whether or not the value could be
    // read.
    param->Release();
  }
  return S_OK;
}

}  // namespace mp4demux

/*
 * Declares the decoder's settings to the module configuration base and carries committed values
 * towards the engine. The constructor ties each parameter id to one field of the params struct,
 * with its default and permitted values. On a commit, OnParamsChanged gathers the new values into
 * a copy of that struct and passes it to the owner. BuildDecoderOptions is the separate step that
 * turns such a struct into the engine's option block.
 */
#include "mpeg4dec/filter/decoder_params.h"

#include "mpeg4dec/filter/decoder_interfaces.h"

namespace mpeg4dec {

using namespace decoder_params;
using P = tagMpeg4DecoderParams;

// Starting from `previous` keeps whatever option field is not assigned here. The skip mode comes
// from the argument and not from p.skipMode, which may hold 3: that is no engine mode but the
// choice to follow quality messages.
DecoderOptions BuildDecoderOptions(const tagMpeg4DecoderParams& p, uint32_t skipMode, const DecoderOptions& previous) {
  DecoderOptions o = previous;
  o.postProcessing = p.postProcessing != 0;
  o.deblockingStrength = p.deblockStrength;
  o.onScreenDisplay = p.osd != 0;
  o.skipMode = skipMode;
  o.errorMode = p.errorMode;
  o.deinterlaceMode = p.deinterlace;
  o.idctPrecision = p.idctPrecision;
  o.brightness = p.brightness;
  o.contrast = p.contrast;
  return o;
}

CMpeg4DecoderParams::CMpeg4DecoderParams(IUnknown* outer, IDecoderParamsOwner* owner, tagMpeg4DecoderParams* params)
    : CModuleConfigImpl(&CLSID_Mpeg4DecoderFilter, kDecoderParamsVersion, params), outer_(outer), owner_(owner) {
  AddParam<VT_UI4>(kSkipMode, "Skip mode", &P::skipMode, kSkipObeyQuality)
      .AddValidValue("Decode all frames", 0u)
      .AddValidValue("Decode I, P - frames", 1u)
      .AddValidValue("Decode only I - frames", 2u)
      .AddValidValue("Obey quality messages", 3u);
  AddParam<VT_UI4>(kErrorMode, "Error recelience mode", &P::errorMode, 0u)
      .AddValidValue("Skip till intra", 0u)
      .AddValidValue("Decode anyway", 1u);
  AddParam<VT_INT>(kPostProcessing, "Post processing", &P::postProcessing, 0)
      .AddValidValue("Off", 0)
      .AddValidValue("On", 1);
  AddParam<VT_INT>(kDeblockStrength, "Deblock strength (%)", &P::deblockStrength, 100).SetRange(0, 200);
  AddParam<VT_I4>(kBrightness, "Brightness", &P::brightness, 128).SetRange(0, 255);
  AddParam<VT_I4>(kContrast, "Contrast", &P::contrast, 128).SetRange(0, 255);
  AddParam<VT_INT>(kOsd, "Display OSD", &P::osd, 0).AddValidValue("Off", 0).AddValidValue("On", 1);
  AddParam<VT_UI4>(kDeinterlace, "Deinterlace", &P::deinterlace, 0u)
      .AddValidValue("None", 0u)
      .AddValidValue("Vertical filter", 1u)
      .AddValidValue("Field interpolation", 2u)
      .AddValidValue("VMR", 3u)
      .AddValidValue("Auto", 4u);
  AddParam<VT_UI4>(kIdctPrecision, "IDCT precision", &P::idctPrecision, 1u)
      .AddValidValue("Integer", 0u)
      .AddValidValue("Float", 1u);
}

HRESULT CMpeg4DecoderParams::CheckVersion() { return Version() == kDecoderParamsVersion ? S_OK : E_FAIL; }

HRESULT CMpeg4DecoderParams::OnParamsChanged(int32_t count, const GUID* ids, VARIANT*) {
  // Parameters that are not listed keep their current values through this copy, and the shared
  // struct stays untouched until the whole set is ready.
  tagMpeg4DecoderParams values = *params_;
  // A null id list ends the loop at once; the owner is then still called, with unchanged values.
  for (int32_t i = 0; i < count && ids; ++i) {
    IParamConfig* param = nullptr;
    if (FAILED(GetParamConfig(&ids[i], &param)) || !param) continue;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(param->GetValue(&value, FALSE))) {
      const GUID& id = ids[i];
      // VT_UI4, VT_INT and VT_I4 all keep their 32 bits at the same place in the VARIANT, so lVal
      // reads each of them and the casts below restore the unsigned ones.
      const int32_t v = value.lVal;
      if (id == kSkipMode) values.skipMode = uint32_t(v);
      else if (id == kErrorMode) values.errorMode = uint32_t(v);
      else if (id == kPostProcessing) values.postProcessing = v;
      else if (id == kDeblockStrength) values.deblockStrength = v;
      else if (id == kBrightness) values.brightness = v;
      else if (id == kContrast) values.contrast = v;
      else if (id == kOsd) values.osd = v;
      else if (id == kDeinterlace) values.deinterlace = uint32_t(v);
      else if (id == kIdctPrecision) values.idctPrecision = uint32_t(v);
    }
    VariantClear(&value);
    param->Release();
  }
  if (owner_) owner_->OnDecoderParamsCommitted(values);
  else *params_ = values;
  return S_OK;
}

}  // namespace mpeg4dec

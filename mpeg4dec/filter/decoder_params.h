#pragma once
// The decoder's nine user settings, under IModuleConfig: what the Settings
// page shows, the main program and the comparison program set, and the
// filter turns into the engine's option block.

#include <cstdint>

#include "moduleconfig/module_config.h"
#include "mpeg4dec/engine/decoder_commands.h"

namespace mpeg4dec {

struct tagMpeg4DecoderParams {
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

namespace decoder_params {
constexpr GUID kSkipMode = MakeGuid("{EAEF287C-DBB7-41A4-AFC7-C0AE1D068052}");
constexpr GUID kErrorMode = MakeGuid("{2A75B92C-4254-492F-89C7-7D15526A3EB6}");
constexpr GUID kPostProcessing = MakeGuid("{1C6CB2A1-F5B1-444F-874B-421AEE6F070A}");
constexpr GUID kDeblockStrength = MakeGuid("{6961D126-9D2C-4DCF-978A-35F3DED742EC}");
constexpr GUID kBrightness = MakeGuid("{6FE0B202-139C-477A-8C4E-F4C90E0F10E2}");
constexpr GUID kContrast = MakeGuid("{23E2776D-3BB5-4AA5-9563-4DBE5AF9539E}");
constexpr GUID kOsd = MakeGuid("{1AA0B563-97A0-4A86-BB67-1E011FCFB027}");
constexpr GUID kDeinterlace = MakeGuid("{9FD4B881-4E34-4290-AC21-D3EF555BE308}");
constexpr GUID kIdctPrecision = MakeGuid("{9CF1A333-E72B-4A6D-BBE8-199595944546}");
}  // namespace decoder_params

// Skip mode 3 lets the renderer's quality messages choose the skip mode.
constexpr uint32_t kSkipObeyQuality = 3;
// Deinterlace 3 leaves deinterlacing to the renderer: the output types and
// samples carry interlace flags instead.
constexpr uint32_t kDeinterlaceRenderer = 3;

constexpr uint32_t kDecoderParamsVersion = 1;

// The skip mode a sample starts with: the setting, or "all pictures" while
// quality messages decide.
inline uint32_t BaseSkipMode(const tagMpeg4DecoderParams& p) {
  return p.skipMode == kSkipObeyQuality ? 0 : p.skipMode;
}
// The engine's option block for the committed values; the skip field takes
// `skipMode`, `previous` supplies the word the filter never sets.
DecoderOptions BuildDecoderOptions(const tagMpeg4DecoderParams& p, uint32_t skipMode, const DecoderOptions& previous);

// What the parameter set tells the filter that embeds it.
class IDecoderParamsOwner {
 public:
  // Puts the newly committed values into the set's struct (under whatever
  // lock guards the readers of that struct) and into effect.
  virtual void OnDecoderParamsCommitted(const tagMpeg4DecoderParams& values) = 0;

 protected:
  ~IDecoderParamsOwner() = default;
};

// IUnknown goes to `outer` (the filter), which keeps the set alive.
class CMpeg4DecoderParams : public ModuleConfig::CModuleConfigImpl<tagMpeg4DecoderParams> {
 public:
  CMpeg4DecoderParams(IUnknown* outer, IDecoderParamsOwner* owner, tagMpeg4DecoderParams* params);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  HRESULT CheckVersion() override;
  // Hands the owner the values with each listed parameter's new one (the
  // owner stores them); without an owner they are stored here. Always S_OK.
  HRESULT OnParamsChanged(int32_t count, const GUID* ids, VARIANT* error) override;

 private:
  IUnknown* outer_;
  IDecoderParamsOwner* owner_;
};

}  // namespace mpeg4dec

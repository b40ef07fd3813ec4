/*
 * Defines which parameters each test set has. A constructor passes class id, version and the
 * answer for unknown parameters to the base, then registers its parameters one by one, tying a
 * GUID and a display name to the place where the value lives, with a default and, for some, named
 * values or a range. The persistence tests depend on these details: registration order is the
 * order of entries in a saved image, and display names become registry value names.
 */
#include "moduleconfig/tests/test_sets.h"

namespace moduleconfig_test {

using ModuleConfig::UnknownParamAnswer;

DecoderSet::DecoderSet() : TestSet(&decoder::kClsid, 1, UnknownParamAnswer::Unexpected) {
  using namespace decoder;
  // The VT_ argument decides the type word in the image: this entry is saved as 1300 03000000,
  // type 0x0013 and value 3. The order of these calls differs from the field order in
  // DecoderParams, and the hand-written image in persist_test.cpp follows the calls.
  AddParam<VT_UI4>(kSkipMode, "Skip mode", &DecoderParams::skipMode, 3u)
      .AddValidValue("Decode all frames", 0)
      .AddValidValue("Decode I, P - frames", 1)
      .AddValidValue("Decode only I - frames", 2)
      .AddValidValue("Obey quality messages", 3);
  // The tests look this name up in the registry exactly as spelled here.
  AddParam<VT_UI4>(kErrorMode, "Error recelience mode", &DecoderParams::errorMode, 0u)
      .AddValidValue("Skip till intra", 0)
      .AddValidValue("Decode anyway", 1);
  AddParam<VT_INT>(kPostProcessing, "Post processing", &DecoderParams::postProcessing, 0)
      .AddValidValue("Off", 0)
      .AddValidValue("On", 1);
  // The tests use both sides of the limit: 150 is stored, while 999 in an image is passed over.
  AddParam<VT_INT>(kDeblockStrength, "Deblock strength (%)", &DecoderParams::deblockStrength, 100).SetRange(0, 200);
  AddParam<VT_I4>(kBrightness, "Brightness", &DecoderParams::brightness, 128).SetRange(0, 255);
  // A stored 300 is above this range, so a per-value load leaves the 128 in place.
  AddParam<VT_I4>(kContrast, "Contrast", &DecoderParams::contrast, 128).SetRange(0, 255);
  AddParam<VT_INT>(kDisplayOsd, "Display OSD", &DecoderParams::osd, 0).AddValidValue("Off", 0).AddValidValue("On", 1);
  AddParam<VT_UI4>(kDeinterlace, "Deinterlace", &DecoderParams::deinterlace, 0u)
      .AddValidValue("None", 0)
      .AddValidValue("Vertical filter", 1)
      .AddValidValue("Field interpolation", 2)
      .AddValidValue("VMR", 3)
      .AddValidValue("Auto", 4);
  AddParam<VT_UI4>(kIdctPrecision, "IDCT precision", &DecoderParams::idctPrecision, 1u)
      .AddValidValue("Integer", 0)
      .AddValidValue("Float", 1);
}

// Differs from the other sets in its base arguments: version 3, and InvalidArg as the answer for
// an unknown parameter.
DemuxSet::DemuxSet() : TestSet(nullptr, 3, UnknownParamAnswer::InvalidArg) {
  using namespace demux;
  // These eleven GUIDs are needed only here; the other six are in the header for tests to name.
  // Being static, they keep a valid address after the constructor has returned.
  static constexpr GUID kAudioTrackId = MakeGuid("{CC5E1E24-A7CA-40FF-85A2-E0B013418406}");
  static constexpr GUID kSceneProfile = MakeGuid("{B460786A-2119-4B01-82C2-66B68C4CF695}");
  static constexpr GUID kAudioProfile = MakeGuid("{B8E696FC-C122-4565-BACE-A59376CBD547}");
  static constexpr GUID kVisualProfile = MakeGuid("{794C36CA-4C5A-4CD7-A73A-54B0F64EEEA3}");
  static constexpr GUID kVideoBuffer = MakeGuid("{B5FA7BC0-CFDA-4AE9-BFCC-11B87367923C}");
  static constexpr GUID kVideoMax = MakeGuid("{DE375325-212F-4498-840A-A38F44DBD6E8}");
  static constexpr GUID kVideoAverage = MakeGuid("{A832A116-55D2-4F51-8630-4C1BF81FF06D}");
  static constexpr GUID kAudioBuffer = MakeGuid("{E8D1D2CF-6EDB-4905-A4A8-24DDC8DFC840}");
  static constexpr GUID kAudioMax = MakeGuid("{82331C10-42B9-4FA4-A7A1-53B8A4A57EF6}");
  static constexpr GUID kAudioAverage = MakeGuid("{F0A8D311-4B64-4350-8756-E8A07F7B5806}");
  static constexpr GUID kOdBuffer = MakeGuid("{ED2FADF3-1EAB-4E12-BF05-47719E5D7773}");
  // The first flag means read-only, the second visible. The fourteen parameters that take one of
  // these are all read-only, and only the two track IDs are shown.
  const Flags shown{true, true};
  const Flags hidden{true, false};
  // The three switches name only the value 1, although two of them start at 0.
  AddParam<VT_I4>(kFieldRate, "Use field rate instead frame rate", &DemuxParams::fieldRate, 1).AddValidValue("On", 1);
  AddParam<VT_I4>(kAnnexB, "Annex B output format for H.264/AVC", &DemuxParams::annexB, 0).AddValidValue("On", 1);
  AddParam<VT_I4>(kAdts, "Add ADTS headers for AAC", &DemuxParams::adts, 0).AddValidValue("On", 1);
  AddParam<VT_UI1>(kVideoTrackId, "Video track ID", &DemuxParams::videoTrackId, uint8_t(0), shown);
  AddParam<VT_UI1>(kAudioTrackId, "Audio track ID", &DemuxParams::audioTrackId, uint8_t(0), shown);
  AddParam<VT_UI1>(kOdProfile, "OD profile level", &DemuxParams::odProfile, uint8_t(0), hidden);
  AddParam<VT_UI1>(kSceneProfile, "Scene profile level", &DemuxParams::sceneProfile, uint8_t(0), hidden);
  AddParam<VT_UI1>(kAudioProfile, "Audio profile level", &DemuxParams::audioProfile, uint8_t(0), hidden);
  AddParam<VT_UI1>(kVisualProfile, "Visual profile level", &DemuxParams::visualProfile, uint8_t(0), hidden);
  AddParam<VT_I4>(kVideoBuffer, "Video buffer size DB", &DemuxParams::videoBufferSize, 0, hidden);
  AddParam<VT_I4>(kVideoMax, "Video max bitrate", &DemuxParams::videoMaxBitrate, 0, hidden);
  AddParam<VT_I4>(kVideoAverage, "Video average bitrate", &DemuxParams::videoAverageBitrate, 0, hidden);
  AddParam<VT_I4>(kAudioBuffer, "Audio buffer size DB", &DemuxParams::audioBufferSize, 0, hidden);
  AddParam<VT_I4>(kAudioMax, "Audio max bitrate", &DemuxParams::audioMaxBitrate, 0, hidden);
  AddParam<VT_I4>(kAudioAverage, "Audio average bitrate", &DemuxParams::audioAverageBitrate, 0, hidden);
  AddParam<VT_I4>(kOdBuffer, "OD buffer size DB", &DemuxParams::odBufferSize, 0, hidden);
  AddParam<VT_UI1>(kBifsConfig, "BIFS config", &DemuxParams::bifsConfig, uint8_t(0), hidden);
}

TextSet::TextSet() : TestSet(nullptr, 1, UnknownParamAnswer::Unexpected) {
  using namespace text;
  // The buffer has eight units, so seven characters and the terminator fit; "none" takes five of
  // them.
  AddTextParam(kLabel, "Label", &TextParams::label, "none");
  AddParam<VT_I4>(kLevel, "Level", &TextParams::level, 5).SetRange(0, 9);
  // Registered by hand because the value lives in a member of the set itself, not in TextParams.
  // The flag before the name means read-only and the one after it visible. Invisible parameters
  // are still saved, so this one has an entry in the image.
  Register(std::make_unique<ModuleConfig::CParamImpl<int32_t, VT_I4>>(this, &kHidden, false, "Hidden", false,
                                                                       &hidden, 0));
  // Being read-only, this one is left out of the image and of the per-value registry form. A saved
  // TextSet therefore counts three entries, not four.
  Register(std::make_unique<ModuleConfig::CParamImpl<int32_t, VT_I4>>(this, &kFixed, true, "Fixed", true, &fixed, 42));
}

}  // namespace moduleconfig_test

#include "spl/aac/aac_audio_specific_config.h"

#include "spl/aac/aac_ga_specific_config.h"
#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"

namespace SPL_AAC {

namespace {

using Head = SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific;

constexpr uint8_t kObjectTypeSBR = 5;
constexpr uint8_t kObjectTypePS = 29;

// Object types whose config is a GASpecificConfig.
bool IsGeneralAudio(uint8_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 17: case 19: case 20: case 21: case 22: case 23:
      return true;
    default:
      return false;
  }
}

// Object types followed by an error-protection selector.
bool HasEpConfig(uint8_t type) { return type == 17 || (type >= 19 && type <= 27); }

}  // namespace

bool AACAudioSpecificConfig::Parse(SPL::BitstreamReader& r) {
  Reset();
  Head head;
  head.ParseFields(r);
  audioObjectType = head.audioObjectType;
  samplingFrequency = head.samplingFrequency;
  channelConfiguration = head.channelConfiguration;
  // HE-AAC signalled explicitly: the extension's sampling frequency, then the
  // object type of the core, whose config is what follows.
  uint8_t coreType = audioObjectType;
  if (coreType == kObjectTypeSBR || coreType == kObjectTypePS) {
    if (r.ReadBits(4) == 15) r.SkipBits(24);  // extensionSamplingFrequency(Index)
    coreType = static_cast<uint8_t>(r.ReadBits(5));
  }
  if (IsGeneralAudio(coreType)) {
    AACGASpecificConfig ga;
    ga.ParseInContext(r, channelConfiguration, coreType);
  }
  if (HasEpConfig(coreType) && r.ReadBits(2) == 3) r.SkipBits(1);  // epConfig 3: directMapping
  valid_ = !r.Overrun();
  return valid_;
}

bool AACAudioSpecificConfig::Parse(const uint8_t* data, uint32_t size) {
  SPL::BitstreamReader r(data, data ? size : 0);
  return Parse(r);
}

}  // namespace SPL_AAC

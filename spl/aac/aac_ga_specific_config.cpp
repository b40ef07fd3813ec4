/*
 * Moves a bit reader past a general-audio config, so that the caller goes on at the bit behind it.
 * The object type decides which optional fields are present: type 2 with both flags clear takes 3
 * bits, type 17 with the extension flag set takes 7.
 */
#include "spl/aac/aac_ga_specific_config.h"

namespace SPL_AAC {

bool AACGASpecificConfig::ParseInContext(SPL::BitstreamReader& r, uint8_t channelConfiguration,
                                         uint8_t audioObjectType) {
  (void)channelConfiguration;
  Reset();
  r.SkipBits(1);                   // frameLengthFlag
  if (r.ReadFlag()) r.SkipBits(14);  // dependsOnCoreCoder: coreCoderDelay
  // Kept for later, because layerNr stands between this flag and the fields it announces.
  const bool extensionFlag = r.ReadFlag();
  if (audioObjectType == 6 || audioObjectType == 20) r.SkipBits(3);  // layerNr
  if (extensionFlag) {
    if (audioObjectType == 22) r.SkipBits(5 + 11);  // numOfSubFrame, layer_length
    if (audioObjectType == 17 || audioObjectType == 19 || audioObjectType == 20 || audioObjectType == 23)
      r.SkipBits(3);  // the section, scalefactor and spectral data resilience flags
    r.SkipBits(1);    // extensionFlag3
  }
  valid_ = !r.Overrun();
  return valid_;
}

bool AACGASpecificConfig::ParseBytes(const uint8_t* data, uint32_t size, uint8_t channelConfiguration,
                                     uint8_t audioObjectType) {
  // Null data counts as empty, whatever size says.
  SPL::BitstreamReader r(data, data ? size : 0);
  return ParseInContext(r, channelConfiguration, audioObjectType);
}

}  // namespace SPL_AAC

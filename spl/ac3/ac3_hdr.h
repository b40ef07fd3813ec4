#pragma once
// AC-3 sync frame header (ATSC A/52 5.3): syncinfo and the start of bsi, up
// to langcod.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_AC3 {

// Sampling rate in Hz of fscod 0..2 (3 is reserved).
constexpr uint16_t kSamplingRates[3] = {48000, 44100, 32000};
// Nominal bit rate in kbit/s of frmsizecod 0..37 (A/52 table 5.18).
constexpr uint16_t kBitrates[38] = {32,  32,  40,  40,  48,  48,  56,  56,  64,  64,  80,  80,  96,
                                    96,  112, 112, 128, 128, 160, 160, 192, 192, 224, 224, 256, 256,
                                    320, 320, 384, 384, 448, 448, 512, 512, 576, 576, 640, 640};
// 16-bit words per sync frame by fscod and frmsizecod (A/52 table 5.18). At
// 44.1 kHz the two codes of one bit rate differ by a word, and encoders
// alternate them to keep the average rate.
constexpr uint16_t kFrameWords[3][38] = {
    {64,  64,  80,  80,  96,  96,  112, 112, 128, 128, 160, 160, 192,  192,  224,  224,  256,  256,  320,
     320, 384, 384, 448, 448, 512, 512, 640, 640, 768, 768, 896, 896, 1024, 1024, 1152, 1152, 1280, 1280},
    {69,  70,  87,  88,  104, 105, 121, 122, 139, 140, 174, 175, 208,  209,  243,  244,  278,  279,  348,
     349, 417, 418, 487, 488, 557, 558, 696, 697, 835, 836, 975, 976, 1114, 1115, 1253, 1254, 1393, 1394},
    {96,  96,  120, 120, 144, 144, 168, 168, 192, 192, 240,  240,  288,  288,  336,  336,  384,  384,  480,
     480, 576, 576, 672, 672, 768, 768, 960, 960, 1152, 1152, 1344, 1344, 1536, 1536, 1728, 1728, 1920, 1920}};
// Full-bandwidth channels of acmod 0..7 (0 is 1+1, two independent mono
// channels).
constexpr uint8_t kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
// Highest bsid of the AC-3 syntax; E-AC-3 (A/52 annex E) uses 11..16 behind
// the same sync word and a different header.
constexpr uint8_t kMaxBsid = 10;

class AC3Hdr : public SPL::BaseHeaderSimple {
 public:
  // Valid for the sync word 0B 77, fscod 0..2, frmsizecod 0..37 and an AC-3
  // bsid. Neither CRC is checked.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // False only when both are valid with the same sampling rate and the same
  // nominal bit rate (so the alternating frame sizes of 44.1 kHz streams do
  // not count as a change).
  bool Differs(const AC3Hdr& other) const;

  int32_t syncword_found = 0;  // 1 when the data starts with the sync word
  uint16_t crc1 = 0;
  uint8_t fscod = 0;
  uint8_t frmsizecod = 0;
  // Derived from the syncinfo.
  uint16_t sampling_rate = 0;  // Hz
  uint8_t channels = 0;        // full-bandwidth channels plus the LFE channel
  uint16_t frame_size = 0;     // bytes
  int32_t bitrate = 0;         // bit/s
  int64_t duration = 0;        // 100 ns units: 1536 samples
  // bsi.
  uint8_t bsid = 0;
  uint8_t bsmod = 0;
  uint8_t acmod = 0;
  uint8_t cmixlev = 0;    // when three front channels (acmod odd and not 1)
  uint8_t surmixlev = 0;  // when a surround channel (acmod & 4)
  uint8_t dsurmod = 0;    // when 2/0 (acmod 2)
  int32_t lfeon = 0;
  uint8_t dialnorm = 0;
  int32_t compre = 0;
  uint8_t compr = 0;  // when compre
  int32_t langcode = 0;
  uint8_t langcod = 0;  // when langcode
};

}  // namespace SPL_AC3

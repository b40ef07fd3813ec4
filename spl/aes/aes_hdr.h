#pragma once
// MPEG audio frame header (ISO/IEC 11172-3 2.4.2.3, ISO/IEC 13818-3 2.4.2.3)
// of layers I to III, MPEG-1, MPEG-2 (lower sampling frequencies) and the
// MPEG-2.5 extension of the version field.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_AES {

// Codes of the version field.
enum Version : int32_t { Version25 = 0, VersionReserved = 1, Version2 = 2, Version1 = 3 };
// Codes of the layer field.
enum Layer : int32_t { LayerReserved = 0, Layer3 = 1, Layer2 = 2, Layer1 = 3 };

// Sampling rate in Hz by version code and sampling_frequency_index 0..2
// (index 3 and version 1 are reserved).
constexpr int32_t kSamplingRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
// Bit rate in kbit/s by bitrate_index; 0 is free format and 15 is not allowed.
constexpr int16_t kBitratesMpeg1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};     // layer III
// MPEG-2 and MPEG-2.5 (ISO/IEC 13818-3 table 2.4.2.3).
constexpr int16_t kBitratesLsf[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};      // layers II and III

// Names of the version, layer and mode codes, as descriptions show them.
constexpr const char* kVersionNames[4] = {"MPEG25", "Reserved", "MPEG2 LSF", "MPEG1"};
constexpr const char* kLayerNames[4] = {"Layer Reserved", "Layer III", "Layer II", "Layer I"};
constexpr const char* kModeNames[4] = {"Stereo", "Joint", "Dual", "Single"};

class AESHdr : public SPL::BaseHeaderSimple {
 public:
  // Valid for the 11-bit frame sync, a version and layer that are not
  // reserved, sampling_frequency_index 0..2 and bitrate_index 1..14 (free
  // format is not accepted). The CRC is not checked.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // False only when both are valid with equal copyright, original,
  // sampling_frequency_index, protection_bit, layer and bit rate, so a
  // stream whose bit rate changes does not form a chain.
  bool Differs(const AESHdr& other) const;

  int32_t version = 0;  // Version
  int32_t layer = 0;    // Layer
  int32_t mode = 0;
  uint8_t mode_extension = 0;
  int32_t protection_bit = 0;
  int32_t padding_bit = 0;
  int32_t private_bit = 0;
  int32_t copyright = 0;
  int32_t original = 0;  // original/home
  int32_t emphasis = 0;
  uint8_t bitrate_index = 0;
  uint8_t sampling_frequency_index = 0;
  // Derived.
  int32_t bitrate = 0;        // bit/s
  int32_t sampling_rate = 0;  // Hz
  int32_t frame_length = 0;   // bytes of the whole frame
  int64_t duration = 0;       // 100 ns units
};

}  // namespace SPL_AES

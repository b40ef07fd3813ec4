#pragma once
// Hand-built audio frames for tests: an exact header written field by field
// with the BitWriter, then a body of filler bytes that hold no sync word of
// any audio format, up to the frame's length.

#include <cstdint>
#include <vector>

namespace spl_test {

// Filler of frame bodies.
constexpr uint8_t kAudioFiller = 0x55;

struct AdtsFields {
  int id = 0;
  int layer = 0;
  int protectionAbsent = 1;
  int profile = 1;
  int samplingFrequencyIndex = 3;  // 48000 Hz
  int channelConfiguration = 2;
  int frameLength = 64;  // aac_frame_length
  int bufferFullness = 0x7FF;
  int rawDataBlocks = 0;  // number_of_raw_data_blocks_in_frame
};
// The header (7 bytes, 9 with the CRC) and a body up to frameLength bytes.
std::vector<uint8_t> AdtsFrame(const AdtsFields& fields);

struct Ac3Fields {
  int fscod = 0;
  int frmsizecod = 8;
  int bsid = 8;
  int bsmod = 0;
  int acmod = 2;
  int cmixlev = 0;
  int surmixlev = 0;
  int dsurmod = 0;
  int lfeon = 0;
  int dialnorm = 27;
  int compre = 0;
  int compr = 0;
  int langcode = 0;
  int langcod = 0;
  uint16_t crc1 = 0x1234;
};
// The sync frame's header, padded to frameBytes (the frame size the test
// expects for fscod and frmsizecod).
std::vector<uint8_t> Ac3Frame(const Ac3Fields& fields, uint32_t frameBytes);

// A frame of frameBytes bytes behind the 4 header bytes (big-endian).
std::vector<uint8_t> MpegAudioFrame(uint32_t header, uint32_t frameBytes);

// count copies of frame, one after another.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& frame, int count);

}  // namespace spl_test

#include "outside/avisplitter/avi_mpeg2_headers.h"

namespace avisplitter {
namespace {

constexpr uint8_t kPicture = 0x00;
constexpr uint8_t kSequenceHeader = 0xB3;

bool StartCodeAt(std::span<const uint8_t> data, size_t i, uint8_t code) {
  return data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == code;
}

}  // namespace

bool StartsWithSequenceHeader(std::span<const uint8_t> data) {
  return data.size() >= 4 && StartCodeAt(data, 0, kSequenceHeader);
}

char PictureCodingType(std::span<const uint8_t> data) {
  // temporal_reference (10 bits), then picture_coding_type (3 bits).
  for (size_t i = 0; i + 5 < data.size(); ++i) {
    if (!StartCodeAt(data, i, kPicture)) continue;
    switch ((data[i + 5] >> 3) & 7) {
      case 1: return 'I';
      case 2: return 'P';
      case 3: return 'B';
      default: return 0;
    }
  }
  return 0;
}

}  // namespace avisplitter

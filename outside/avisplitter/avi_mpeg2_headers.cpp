/*
 * Reads single fields out of MPEG-1/2 video headers by scanning for 00 00 01 start codes and
 * testing bits at fixed distances behind them. Each scan limits its index so that the bytes it
 * reads exist, and a header cut off before its field counts as absent.
 */
#include "outside/avisplitter/avi_mpeg2_headers.h"

namespace avisplitter {
namespace {

constexpr uint8_t kPicture = 0x00;
constexpr uint8_t kSequenceHeader = 0xB3;
constexpr uint8_t kExtension = 0xB5;
constexpr uint8_t kGroup = 0xB8;
// closed_gop: after time_code (25 bits).
constexpr size_t kClosedGopByte = 4 + 3;
// The 25 bits are three whole bytes and one bit, which leaves the flag second from the top.
constexpr uint8_t kClosedGopBit = 0x40;
constexpr uint8_t kSequenceExtensionId = 1;
// low_delay: after the identifier (4 bits), profile and level (8),
// progressive_sequence (1), chroma_format (2), the size extensions (2 + 2),
// bit_rate_extension (12), a marker (1) and vbv_buffer_size_extension (8).
constexpr size_t kLowDelayByte = 4 + 5;
constexpr uint8_t kLowDelayBit = 0x80;

// Callers keep i + 3 inside the data; nothing is checked here.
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
    // Two bits of temporal_reference come first in this byte, then the type: 0x10 gives 2, a P
    // picture.
    switch ((data[i + 5] >> 3) & 7) {
      case 1: return 'I';
      case 2: return 'P';
      case 3: return 'B';
      default: return 0;
    }
  }
  return 0;
}

std::optional<bool> GroupIsClosed(std::span<const uint8_t> data) {
  for (size_t i = 0; i + 4 < data.size(); ++i) {
    // A group header after the picture belongs to a later group, so the search ends here.
    if (StartCodeAt(data, i, kPicture)) return std::nullopt;
    if (StartCodeAt(data, i, kGroup))
      return i + kClosedGopByte < data.size() ? std::optional<bool>((data[i + kClosedGopByte] & kClosedGopBit) != 0)
                                              : std::nullopt;
  }
  return std::nullopt;
}

bool SequenceHasLowDelay(std::span<const uint8_t> data) {
  for (size_t i = 0; i + kLowDelayByte < data.size(); ++i) {
    if (!StartCodeAt(data, i, kExtension) || (data[i + 4] >> 4) != kSequenceExtensionId) continue;
    return (data[i + kLowDelayByte] & kLowDelayBit) != 0;
  }
  return false;
}

}  // namespace avisplitter

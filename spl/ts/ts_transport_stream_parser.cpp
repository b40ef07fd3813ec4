#include "spl/ts/ts_transport_stream_parser.h"

#include <cstring>

namespace SPL_TS {

void TSTransportStreamParser::SetPacketSize(uint8_t size) {
  if (size == 0 || size == 188 || size == 192 || size == 204) packetSize_ = size;
}

void TSTransportStreamParser::SetData(const uint8_t* data, uint32_t size) {
  BaseParserSimple::SetData(data, size);
  data_ = data;
  end_ = data ? data + size : nullptr;
  expected_ = synced_ ? data : nullptr;
}

void TSTransportStreamParser::Reset() {
  BaseParserSimple::Reset();
  data_ = end_ = expected_ = nullptr;
  synced_ = false;
}

const uint8_t* TSTransportStreamParser::Scan(const uint8_t* from, const uint8_t* last) const {
  if (from > last) return nullptr;
  // In a stream in sync the first byte is the one.
  if (from == expected_ && *from == kSyncByte) return from;
  for (const uint8_t* p = from; p <= last; ++p) {
    p = static_cast<const uint8_t*>(std::memchr(p, kSyncByte, static_cast<size_t>(last - p) + 1));
    if (!p) return nullptr;
    // Within the data only at the end of the input, where the last packet
    // has no successor.
    if (packetSize_ == 0) return p;
    const uint8_t* next = p + packetSize_;
    if (next >= end_ || *next == kSyncByte) return p;
  }
  return nullptr;
}

}  // namespace SPL_TS

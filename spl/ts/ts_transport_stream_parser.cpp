#include "spl/ts/ts_transport_stream_parser.h"

#include <cstring>

namespace SPL_TS {

const uint8_t* TSTransportStreamParser::Scan(const uint8_t* from, const uint8_t* last) const {
  if (from > last) return nullptr;
  // In a stream in sync the first byte is the one.
  if (*from == kSyncByte) return from;
  return static_cast<const uint8_t*>(std::memchr(from, kSyncByte, static_cast<size_t>(last - from) + 1));
}

}  // namespace SPL_TS

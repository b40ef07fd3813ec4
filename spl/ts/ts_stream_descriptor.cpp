#include "spl/ts/ts_stream_descriptor.h"

#include "spl/ts/ts_transport_stream_parser.h"

namespace SPL_TS {

namespace {
bool IsPacketDistance(int64_t d) { return d == 188 || d == 192 || d == 204; }
}  // namespace

bool TSStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  SetDetected(false);
  TSTransportStreamParser parser;
  // The probe finds the packet size by the distances itself.
  parser.SetPacketSize(0);
  parser.SetData(data, size);
  int32_t count = 0;
  const uint8_t* previous = nullptr;
  while (const uint8_t* sync = parser.FindNext()) {
    if (!header_.Parse(sync, size - static_cast<uint32_t>(sync - data))) {
      count = 0;
      continue;
    }
    parser.Skip(kTSPacketSize);
    if (previous) {
      const int64_t distance = sync - previous;
      if (IsPacketDistance(distance)) {
        packetSize_ = static_cast<int32_t>(distance);
      } else {
        // A new run starts here, this packet its first.
        count = 0;
      }
    }
    previous = sync;
    if (++count >= kPacketsInARow) {
      SetDetected(true);
      return true;
    }
  }
  return false;
}

}  // namespace SPL_TS

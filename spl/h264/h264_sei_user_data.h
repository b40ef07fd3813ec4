#pragma once
// user_data_registered_itu_t_t35() and user_data_unregistered() SEI
// messages (D.1.5, D.1.6, payload types 4 and 5). The payload bytes are
// kept whole: their count is the message's own size, so they never reach
// past it.

#include <cstdint>
#include <vector>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

namespace sei_detail {
template <class IO>
void PayloadBytes(IO& io, std::vector<uint8_t>& bytes, uint32_t count) {
  if constexpr (IO::kReading) {
    // Read whole: a payload can be hundreds of bytes (an encoder's settings).
    bytes.assign(count, 0);
    if (io.Ok()) io.Bits().ReadBytes(bytes.data(), count);
  } else {
    for (uint32_t i = 0; i < count && i < bytes.size() && io.Ok(); ++i)
      io.U(8, bytes[i], {"user_data_payload_byte", static_cast<int32_t>(i)});
  }
}
}  // namespace sei_detail

struct H264SeiUserDataRegistered {
  uint8_t present = 0;
  uint8_t itu_t_t35_country_code = 0;
  uint8_t itu_t_t35_country_code_extension_byte = 0;
  std::vector<uint8_t> payload;

  // payloadSize: the message's size in bytes.
  template <class IO>
  void Syntax(IO& io, uint32_t payloadSize) {
    io.Require(payloadSize >= 1);
    if (payloadSize < 1) return;
    io.U(8, itu_t_t35_country_code, "itu_t_t35_country_code");
    uint32_t header = 1;
    if (itu_t_t35_country_code == 0xFF) {
      io.Require(payloadSize >= 2);
      if (payloadSize < 2) return;
      io.U(8, itu_t_t35_country_code_extension_byte, "itu_t_t35_country_code_extension_byte");
      header = 2;
    }
    sei_detail::PayloadBytes(io, payload, payloadSize - header);
  }
};

struct H264SeiUserDataUnregistered {
  static constexpr uint32_t kUuidSize = 16;

  uint8_t present = 0;
  uint8_t uuid_iso_iec_11578[kUuidSize] = {};
  std::vector<uint8_t> payload;

  template <class IO>
  void Syntax(IO& io, uint32_t payloadSize) {
    io.Require(payloadSize >= kUuidSize);
    if (payloadSize < kUuidSize) return;
    for (uint32_t i = 0; i < kUuidSize && io.Ok(); ++i)
      io.U(8, uuid_iso_iec_11578[i], {"uuid_iso_iec_11578", static_cast<int32_t>(i)});
    sei_detail::PayloadBytes(io, payload, payloadSize - kUuidSize);
  }
};

}  // namespace SPL_H264

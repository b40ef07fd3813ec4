/*
 * Reads a packet's four fixed bytes and then, if the control bits announce one, its adaptation
 * field. A failed parse leaves the header invalid, and the truncated mark tells a header cut by
 * the end of the data from one that is malformed.
 */
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

namespace {

// The 33-bit base of a clock reference and its 9-bit extension.
int64_t ClockBase(const uint8_t* p) {
  // The bytes give 8 + 8 + 8 + 8 + 1 = 33 bits, so the shifts need 64-bit operands.
  return int64_t{p[0]} << 25 | int64_t{p[1]} << 17 | int64_t{p[2]} << 9 | int64_t{p[3]} << 1 | p[4] >> 7;
}
uint16_t ClockExtension(const uint8_t* p) { return static_cast<uint16_t>((p[4] & 1) << 8 | p[5]); }

}  // namespace

bool TSAdaptationField::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  return ParseNew(data, size);
}

bool TSAdaptationField::ParseNew(const uint8_t* data, uint32_t size) {
  if (!data || size < 1) {
    truncated_ = data != nullptr;
    return false;
  }
  adaptation_field_length = data[0];
  if (adaptation_field_length == 0) {
    valid_ = true;
    return true;
  }
  // Tested before the data size, so an overlong field counts as malformed and not as truncated,
  // however little data there is.
  if (adaptation_field_length > kMaxLength) return false;
  if (size < 1u + adaptation_field_length) {
    truncated_ = true;
    return false;
  }
  const uint8_t flags = data[1];
  discontinuity_indicator = flags >> 7;
  random_access_indicator = (flags >> 6) & 1;
  elementary_stream_priority_indicator = (flags >> 5) & 1;
  PCR_flag = (flags >> 4) & 1;
  OPCR_flag = (flags >> 3) & 1;
  splicing_point_flag = (flags >> 2) & 1;
  transport_private_data_flag = (flags >> 1) & 1;
  adaptation_field_extension_flag = flags & 1;
  // Only clock references that lie inside the field are read.
  const uint8_t* p = data + 2;
  if (HasPCR()) {
    PCR = ClockBase(p);
    PCR_extension = ClockExtension(p);
    p += kClockBytes;
  }
  // With PCR_flag set, HasOPCR asks for 13 bytes, which implies HasPCR, so p has already moved
  // past the PCR.
  if (HasOPCR()) OPCR = ClockBase(p) * 300 + ClockExtension(p);
  valid_ = true;
  return true;
}

void TSPacketHdr::Reset() {
  valid_ = false;
  truncated_ = false;
  pid_bits = 0;
  control_bits = 0;
  adaptation.reset();
}

bool TSPacketHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!data || size < 1 || data[0] != kSyncByte) return false;
  if (size < 4) {
    truncated_ = true;
    return false;
  }
  pid_bits = static_cast<uint16_t>(data[1] << 8 | data[2]);
  control_bits = data[3];
  if (control_bits & 0x20) {
    adaptation.emplace();
    // With just four bytes of data the field gets size 0 and reports truncation, which is copied
    // before the field is dropped.
    if (!adaptation->ParseNew(data + 4, size - 4)) {
      truncated_ = adaptation->IsTruncated();
      adaptation.reset();
      return false;
    }
  }
  valid_ = true;
  return true;
}

int32_t TSPacketFields::GetPIDClass() const {
  const uint16_t pid = GetPID();
  if (pid == 0) return PIDClass_PAT;
  if (pid == 1) return PIDClass_CAT;
  if (pid == kNullPID) return PIDClass_Null;
  // PIDs 0 and 1 have returned above, so this leaves 2 to 15.
  if (pid < 16) return PIDClass_Reserved;
  return PIDClass_Data;
}

}  // namespace SPL_TS

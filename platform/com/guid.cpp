/*
 * Converts GUIDs to braced upper-case text and to and from a 16-byte form; the two byte functions
 * are inverses and must change together.
 */
#include "platform/com/guid.h"

#include <cstdio>

std::string GuidToString(REFGUID g) {
  // 38 characters of text plus the terminating NUL.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::array<uint8_t, 16> GuidToBytesLE(REFGUID g) {
  std::array<uint8_t, 16> b{};
  // Low byte first: Data1 0x00020400 becomes 00 04 02 00, while Data4 is copied in order.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(g.Data1 >> (8 * i));
  b[4] = static_cast<uint8_t>(g.Data2);
  b[5] = static_cast<uint8_t>(g.Data2 >> 8);
  b[6] = static_cast<uint8_t>(g.Data3);
  b[7] = static_cast<uint8_t>(g.Data3 >> 8);
  for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
  return b;
}

GUID GuidFromBytesLE(const uint8_t* b) {
  GUID g;
  g.Data1 = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  g.Data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
  g.Data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
  return g;
}

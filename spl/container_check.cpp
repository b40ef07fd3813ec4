/*
 * Compares the first bytes of the input with fixed signatures in two steps, chosen by how much
 * data there is, and reads nothing beyond byte 15.
 */
#include "spl/container_check.h"

#include <cstring>

namespace SPL {

namespace {

// The caller must have checked that length bytes are there.
bool StartsWith(const uint8_t* data, const void* magic, size_t length) {
  return std::memcmp(data, magic, length) == 0;
}

// {75B22630-668E-11CF-A6D9-00AA0062CE6C}, first three groups little-endian.
constexpr uint8_t kAsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kEbmlMagic[4] = {0x1A, 0x45, 0xDF, 0xA3};
constexpr const char* kBoxTypes[] = {"ftyp", "moov", "moof", "mfra", "mdat", "free", "skip"};

}  // namespace

bool IsForeignContainer(const uint8_t* data, size_t size) {
  if (!data || size < 4) return false;
  if (StartsWith(data, "RIFF", 4) || StartsWith(data, kEbmlMagic, 4)) return true;
  if (size < 16) return false;
  if (StartsWith(data, kAsfHeaderGuid, 16) || StartsWith(data, "OggS", 4)) return true;
  // A box begins with its four-byte size, which can vary, so only the type after it is compared.
  for (const char* box : kBoxTypes)
    if (StartsWith(data + 4, box, 4)) return true;
  return false;
}

}  // namespace SPL

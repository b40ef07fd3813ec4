/*
 * Converts the source's parameters to and from the byte record and decides which of them can be
 * played. Integers are moved byte by byte with shifts, so neither the host's byte order nor the
 * alignment of the record matters. Reading checks nothing; ranges are left to
 * CheckRawSourceParameters.
 */
#include "outside/rawsource/raw_source_config.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace outside {
namespace {

void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
  return v;
}
void PutU64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint64_t GetU64(const uint8_t* at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(at[i]) << (8 * i);
  return v;
}

}  // namespace

RawSourceRecord WriteRawSourceRecord(const RawSourceParameters& p) {
  using namespace raw_record;
  RawSourceRecord r{};
  PutU32(&r[kWidth], uint32_t(p.width));
  PutU32(&r[kHeight], uint32_t(p.height));
  PutU64(&r[kFrameRate], std::bit_cast<uint64_t>(p.frameRate));
  PutU32(&r[kReserved16], 0);
  PutU32(&r[kReserved20], 0x7FFFFFFF);
  PutU32(&r[kReserved24], 0);
  PutU32(&r[kFormat], uint32_t(p.formatCode));
  PutU32(&r[kReserved32], 1);
  // The comparison leaves room for the terminator, which the zeroed record already holds: 259
  // bytes fit, 260 do not. A path with a NUL inside is left out too, as reading would stop at it.
  if (p.path.size() < kPathBytes && p.path.find('\0') == std::string::npos)
    std::memcpy(&r[kPath], p.path.data(), p.path.size());
  return r;
}

RawSourceParameters ReadRawSourceRecord(const uint8_t* record) {
  using namespace raw_record;
  RawSourceParameters p;
  p.width = int32_t(GetU32(record + kWidth));
  p.height = int32_t(GetU32(record + kHeight));
  p.frameRate = std::bit_cast<double>(GetU64(record + kFrameRate));
  p.formatCode = int32_t(GetU32(record + kFormat));
  const char* path = reinterpret_cast<const char*>(record + kPath);
  // Bounded by the field, because a caller's record may have no NUL in it.
  p.path.assign(path, strnlen(path, kPathBytes));
  return p;
}

HRESULT CheckRawSourceParameters(const RawSourceParameters& p) {
  // Even sides keep the halved chroma planes whole: 6 by 4 has chroma of 3 by 2.
  auto sideOk = [](int32_t side) { return side >= 2 && side <= kRawMaxSide && side % 2 == 0; };
  if (!sideOk(p.width) || !sideOk(p.height)) return E_INVALIDARG;
  if (p.formatCode != kRawFormatYv12 && p.formatCode != kRawFormatYv12R && p.formatCode != kRawFormatUyvy)
    return E_INVALIDARG;
  // A picture must last at least one 100 ns unit.
  if (!std::isfinite(p.frameRate) || !(p.frameRate > 0) || p.frameRate > 1e7) return E_INVALIDARG;
  return S_OK;
}

}  // namespace outside

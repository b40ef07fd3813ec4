/*
 * Reads and writes the header common to all boxes and gives derived classes big-endian reads that
 * are counted and bounded by the box size. Read must run first, because the size it stores is what
 * GetBytes, Left and CheckComplete measure against. On the way out, Write calls CalcSize, emits
 * the header, lets WritePayload add the fields and compares the byte count with the size.
 */
#include "mp4demux/boxes/mp4_base_atom.h"

#include <cstring>

namespace mp4demux {

HRESULT CMP4BaseAtom::Read(CMP4BaseStream& stream) {
  // Taken before the first read, so it names the box's first byte.
  position_ = stream.GetBytesRead();
  bytesRead_ = 0;
  if (FAILED(Get32(stream, size_)) || size_ == 0) return E_FAIL;
  if (FAILED(Get32(stream, type_)) || type_ == 0) return E_FAIL;
  // While largeSize_ is still 0 the effective size is 0, which lifts the limit in GetBytes and
  // lets these eight bytes through.
  if (size_ == 1 && (FAILED(Get64(stream, largeSize_)) || largeSize_ == 0)) return E_FAIL;
  if (type_ == FourCC("uuid") && FAILED(GetBytes(stream, userType_, 16))) return E_FAIL;
  // A box smaller than its own header cannot be stepped over.
  if (GetEffectiveSize() < bytesRead_) return E_FAIL;
  // Nor can one that claims more bytes than the data still holds: every
  // size taken from it later (tables, names) is then bounded by the data.
  if (GetEffectiveSize() - bytesRead_ > stream.GetRemaining()) return E_FAIL;
  return S_OK;
}

void CMP4BaseAtom::SetUserType(const uint8_t* userType) { std::memcpy(userType_, userType, 16); }

void CMP4BaseAtom::TypeToText(uint32_t type, char* out) {
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<uint8_t>(type >> (24 - 8 * i));
    out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
  }
  out[4] = 0;
}

// The first character lands in the top byte: "avc1" gives 0x61766331. Four characters must be
// readable.
uint32_t CMP4BaseAtom::TextToType(const char* text) {
  uint32_t type = 0;
  for (int i = 0; i < 4; ++i) type = type << 8 | static_cast<uint8_t>(text[i]);
  return type;
}

HRESULT CMP4BaseAtom::CheckComplete() const {
  // A box using the 64-bit size is refused here from 4 GiB up, even when every byte was read.
  if (size_ == 1 && largeSize_ >= (uint64_t{1} << 32)) return E_FAIL;
  return bytesRead_ == GetEffectiveSize() ? S_OK : E_FAIL;
}

HRESULT CMP4BaseAtom::GetBytes(CMP4BaseStream& s, uint8_t* destination, uint64_t length) {
  // Before the header is complete the size is not known yet.
  if (GetEffectiveSize() != 0 && length > Left()) return E_FAIL;
  const HRESULT hr = s.ReadBytes(destination, length);
  if (FAILED(hr)) return hr;
  // Counted only after success, so a failed read does not change Left().
  bytesRead_ += length;
  return hr;
}

HRESULT CMP4BaseAtom::Get8(CMP4BaseStream& s, uint8_t& v) { return GetBytes(s, &v, 1); }

HRESULT CMP4BaseAtom::Get16(CMP4BaseStream& s, uint16_t& v) {
  uint8_t b[2];
  const HRESULT hr = GetBytes(s, b, 2);
  if (SUCCEEDED(hr)) v = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return hr;
}

HRESULT CMP4BaseAtom::Get24(CMP4BaseStream& s, uint32_t& v) {
  uint8_t b[3];
  const HRESULT hr = GetBytes(s, b, 3);
  if (SUCCEEDED(hr)) v = uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
  return hr;
}

HRESULT CMP4BaseAtom::Get32(CMP4BaseStream& s, uint32_t& v) {
  uint8_t b[4];
  const HRESULT hr = GetBytes(s, b, 4);
  if (SUCCEEDED(hr)) v = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  return hr;
}

HRESULT CMP4BaseAtom::Get64(CMP4BaseStream& s, uint64_t& v) {
  uint32_t high = 0;
  uint32_t low = 0;
  HRESULT hr = Get32(s, high);
  if (SUCCEEDED(hr)) hr = Get32(s, low);
  if (SUCCEEDED(hr)) v = uint64_t{high} << 32 | low;
  return hr;
}

HRESULT CMP4BaseAtom::GetFixed8_8(CMP4BaseStream& s, float& v) {
  uint8_t b[2];
  const HRESULT hr = GetBytes(s, b, 2);
  // Bytes 01 80 give 1 + 128/256 = 1.5.
  if (SUCCEEDED(hr)) v = static_cast<float>(b[0]) + static_cast<float>(b[1]) / 256.0f;
  return hr;
}

HRESULT CMP4BaseAtom::GetFixed16_16(CMP4BaseStream& s, float& v) {
  uint16_t whole = 0;
  uint16_t fraction = 0;
  HRESULT hr = Get16(s, whole);
  if (SUCCEEDED(hr)) hr = Get16(s, fraction);
  if (SUCCEEDED(hr)) v = static_cast<float>(whole) + static_cast<float>(fraction) / 65536.0f;
  return hr;
}

uint64_t CMP4BaseAtom::CalcSize() {
  if (WritesNothing()) return GetEffectiveSize();
  // Leaves out the eight bytes of a large size, which are added below when that form is chosen. A
  // 'uuid' box with 10 payload bytes gets 8 + 16 + 10 = 34.
  uint64_t header = 8 + (type_ == FourCC("uuid") ? 16 : 0);
  const uint64_t payload = PayloadSize();
  // A size_ of 1 set earlier keeps the large form even for small content.
  if (size_ == 1 || header + payload > 0xFFFFFFFFu) {
    size_ = 1;
    largeSize_ = header + 8 + payload;
  } else {
    size_ = static_cast<uint32_t>(header + payload);
  }
  return GetEffectiveSize();
}

HRESULT CMP4BaseAtom::Write(CMP4BaseStream& stream) {
  if (WritesNothing()) return S_OK;
  // The size precedes the content on the stream, so it must be settled before anything is written.
  CalcSize();
  bytesWritten_ = 0;
  // The stream may already hold other boxes, so this box's bytes are measured as a difference.
  const uint64_t start = stream.GetBytesWritten();
  HRESULT hr = stream.Write32(size_);
  if (SUCCEEDED(hr)) hr = stream.Write32(type_);
  if (SUCCEEDED(hr) && size_ == 1) hr = stream.Write64(largeSize_);
  if (SUCCEEDED(hr) && type_ == FourCC("uuid")) hr = stream.WriteBytes(userType_, 16);
  if (SUCCEEDED(hr)) hr = WritePayload(stream);
  bytesWritten_ = stream.GetBytesWritten() - start;
  if (FAILED(hr)) return E_FAIL;
  // Fails when PayloadSize and WritePayload disagree; the bytes are already on the stream by then.
  return bytesWritten_ == WrittenSize() ? S_OK : E_FAIL;
}

HRESULT CMP4FullAtom::ReadVersionAndFlags(CMP4BaseStream& s) {
  HRESULT hr = Get8(s, version_);
  if (SUCCEEDED(hr)) hr = Get24(s, flags_);
  return FAILED(hr) ? E_FAIL : S_OK;
}

HRESULT CMP4FullAtom::WriteVersionAndFlags(CMP4BaseStream& s) {
  const HRESULT hr = s.Write8(version_);
  return FAILED(hr) ? hr : s.Write24(flags_);
}

// Each byte adds seven bits, and a clear top bit ends the length: 81 05 gives 1 × 128 + 5 = 133.
// The fourth byte ends it whatever its top bit says.
HRESULT CMP4FullAtom::ReadDescriptorLength(CMP4BaseStream& s, uint32_t& length) {
  length = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t b = 0;
    if (FAILED(Get8(s, b))) return E_FAIL;
    length = length << 7 | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return S_OK;
}

}  // namespace mp4demux

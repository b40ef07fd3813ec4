/*
 * Moves bytes and bits between the box classes and one of three backings: an owned memory buffer,
 * an IAsyncReader or a writer sink. ReadBytes and WriteBytes carry the whole-byte traffic, and
 * both prefer the buffer when there is one. Buffer reads and writes share the index current_,
 * while for a reader bytesRead_ doubles as the source position. remaining_ limits sequential
 * reads. Bits can be read from the buffer only, but written to either the buffer or the sink, and
 * FlushBits must follow a bit run that stops inside a byte.
 */
#include "mp4demux/boxes/mp4_base_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/dshow/interfaces.h"

namespace mp4demux {

namespace {

// SyncRead takes a 32-bit length: longer reads go in pieces.
constexpr uint64_t kMaxReaderPiece = 1u << 30;

HRESULT ReaderRead(IAsyncReader* reader, uint64_t position, uint64_t length, uint8_t* destination) {
  while (length > 0) {
    const uint64_t piece = std::min(length, kMaxReaderPiece);
    // SyncRead takes a signed position, so a larger one cannot be passed on.
    if (position > static_cast<uint64_t>(std::numeric_limits<LONGLONG>::max())) return E_FAIL;
    const HRESULT hr = reader->SyncRead(static_cast<LONGLONG>(position), static_cast<LONG>(piece), destination);
    // SyncRead reports a short read as S_FALSE, a success code, so anything but S_OK has to count
    // as failure.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    position += piece;
    destination += piece;
    length -= piece;
  }
  return S_OK;
}

}  // namespace

// Installs a new buffer and restarts every counter. An attached reader or sink stays attached but
// is bypassed while hasBuffer_ is set.
void CMP4BaseStream::TakeBuffer(std::vector<uint8_t> bytes) {
  buffer_ = std::move(bytes);
  hasBuffer_ = true;
  current_ = 0;
  remaining_ = buffer_.size();
  bytesRead_ = bitPosition_ = bitsWritten_ = bytesWritten_ = 0;
  accumulator_ = 0;
}

// Null is accepted and detaches the sink; writes without a buffer then fail.
HRESULT CMP4BaseStream::AttachWriter(MP4WriterSink* sink) {
  sink_ = sink;
  accumulator_ = 0;
  return S_OK;
}

HRESULT CMP4BaseStream::AttachReader(IAsyncReader* reader) {
  if (!reader) return E_FAIL;
  LONGLONG total = 0;
  LONGLONG available = 0;
  // The source must be fully available: one that is still arriving reports less available than
  // total and is refused.
  if (FAILED(reader->Length(&total, &available)) || total != available || total < 0) return E_FAIL;
  bytesRead_ = bitPosition_ = bitsWritten_ = bytesWritten_ = 0;
  reader_ = reader;
  remaining_ = static_cast<uint64_t>(total);
  return S_OK;
}

HRESULT CMP4BaseStream::SetData(const uint8_t* source, uint64_t length) {
  if (!source) return E_FAIL;
  TakeBuffer(std::vector<uint8_t>(source, source + length));
  return S_OK;
}

HRESULT CMP4BaseStream::OpenFile(const char* path) {
  if (!path) return E_FAIL;
  // Opening at the end lets tellg give the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return E_FAIL;
  const std::streamoff size = in.tellg();
  if (size < 0) return E_FAIL;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    buffer_.clear();
    hasBuffer_ = false;
    return E_FAIL;
  }
  TakeBuffer(std::move(bytes));
  return S_OK;
}

// Makes a zero-filled buffer of fixed size. Writes do not enlarge it, so length must cover all
// that will be written.
HRESULT CMP4BaseStream::Allocate(uint64_t length) {
  try {
    TakeBuffer(std::vector<uint8_t>(length, 0));
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return S_OK;
}

// Position 0 means a sequential read that advances the counters; any other value is an absolute
// offset and leaves them alone. Offset 0 therefore cannot be asked for as an absolute read. A null
// destination skips bytes without copying.
HRESULT CMP4BaseStream::ReadBytes(uint8_t* destination, uint64_t length, uint64_t position) {
  if (position != 0) {
    if (hasBuffer_) {
      // Subtracting after the first test avoids the overflow that position + length could have.
      if (position > buffer_.size() || length > buffer_.size() - position) return E_FAIL;
      if (destination && length) std::memcpy(destination, buffer_.data() + position, length);
      return S_OK;
    }
    if (reader_) return destination ? ReaderRead(reader_, position, length, destination) : S_OK;
    return E_FAIL;
  }
  if (remaining_ < length) return E_FAIL;
  HRESULT hr = S_OK;
  if (hasBuffer_) {
    // remaining can exceed what is left of the buffer after Rewind.
    if (current_ > buffer_.size() || length > buffer_.size() - current_) return E_FAIL;
    if (destination && length) std::memcpy(destination, buffer_.data() + current_, length);
    current_ += length;
  } else if (reader_ && destination) {
    // Skipping on a reader fetches nothing; moving bytesRead_ below is enough, since it gives the
    // next read's position.
    hr = ReaderRead(reader_, bytesRead_, length, destination);
  }
  remaining_ -= length;
  bytesRead_ += length;
  bitPosition_ = 0;
  return hr;
}

HRESULT CMP4BaseStream::Read8(uint8_t* value) { return ReadBytes(value, 1); }

HRESULT CMP4BaseStream::Read16(uint16_t* value) {
  uint8_t b[2];
  const HRESULT hr = ReadBytes(b, 2);
  if (FAILED(hr)) return hr;
  *value = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return hr;
}

HRESULT CMP4BaseStream::Read24(uint32_t* value) {
  uint8_t b[3];
  const HRESULT hr = ReadBytes(b, 3);
  if (FAILED(hr)) return hr;
  *value = uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
  return hr;
}

HRESULT CMP4BaseStream::Read32(uint32_t* value) {
  uint8_t b[4];
  const HRESULT hr = ReadBytes(b, 4);
  if (FAILED(hr)) return hr;
  *value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  return hr;
}

HRESULT CMP4BaseStream::Read64(uint64_t* value) {
  uint32_t high = 0;
  uint32_t low = 0;
  HRESULT hr = Read32(&high);
  if (FAILED(hr)) return hr;
  hr = Read32(&low);
  if (FAILED(hr)) return hr;
  *value = uint64_t{high} << 32 | low;
  return hr;
}

HRESULT CMP4BaseStream::ReadFixed8_8(float* value) {
  uint8_t b[2];
  const HRESULT hr = ReadBytes(b, 2);
  if (FAILED(hr)) return hr;
  *value = static_cast<float>(b[0]) + static_cast<float>(b[1]) / 256.0f;
  return hr;
}

HRESULT CMP4BaseStream::ReadFixed16_16(float* value) {
  uint16_t whole = 0;
  uint16_t fraction = 0;
  HRESULT hr = Read16(&whole);
  if (FAILED(hr)) return hr;
  hr = Read16(&fraction);
  if (FAILED(hr)) return hr;
  *value = static_cast<float>(whole) + static_cast<float>(fraction) / 65536.0f;
  return hr;
}

void CMP4BaseStream::StepByte() {
  ++current_;
  // remaining_ is unsigned, so it stops at 0 instead of wrapping.
  if (remaining_) --remaining_;
  ++bytesRead_;
  bitPosition_ = 0;
}

// Takes bits from the most significant end: 0xA0 gives 1, 0, 1 and then zeros.
HRESULT CMP4BaseStream::ReadBit(uint8_t* bit) {
  *bit = 0;
  if (!hasBuffer_) return E_FAIL;
  // The step past a finished byte waits until the next bit is wanted, so after an eighth bit the
  // counters still describe the old byte.
  if (bitPosition_ == 8) StepByte();
  if (current_ >= buffer_.size()) return E_FAIL;
  *bit = (buffer_[current_] >> (7 - bitPosition_)) & 1;
  ++bitPosition_;
  return S_OK;
}

HRESULT CMP4BaseStream::ReadBits(int n, uint32_t* value) {
  *value = 0;
  if (n < 1 || n > 32 || !hasBuffer_) return E_FAIL;
  if (bitPosition_ == 8) StepByte();
  // All the bits lie in the current byte. With bitPosition_ 2, n 3 and byte 0x2C, the shift is 3
  // and the mask 7, which gives 5.
  if (bitPosition_ + n <= 8) {
    if (current_ >= buffer_.size()) return E_FAIL;
    *value = (buffer_[current_] >> (8 - (bitPosition_ + n))) & ((1u << n) - 1);
    bitPosition_ += n;
    if (bitPosition_ == 8) StepByte();
    return S_OK;
  }
  // The value spans bytes, so it is gathered bit by bit. If the data ends midway the output stays
  // 0, but the bits already taken are consumed.
  uint32_t v = 0;
  HRESULT hr = S_OK;
  for (int i = 0; i < n; ++i) {
    uint8_t bit = 0;
    hr = ReadBit(&bit);
    if (FAILED(hr)) return hr;
    v = v << 1 | bit;
  }
  *value = v;
  return hr;
}

// A null source writes zeros. The buffer case checks the room first, so it writes all or nothing;
// a sink may have taken earlier pieces before a failure.
HRESULT CMP4BaseStream::WriteBytes(const uint8_t* source, uint64_t length) {
  if (hasBuffer_) {
    if (current_ > buffer_.size() || length > buffer_.size() - current_) return E_FAIL;
    if (length) {
      if (source) std::memcpy(buffer_.data() + current_, source, length);
      else std::memset(buffer_.data() + current_, 0, length);
    }
    current_ += length;
    bytesWritten_ += length;
    bitsWritten_ += 8 * length;
    return S_OK;
  }
  if (!sink_) return E_FAIL;
  // Zeros for a sink come from this block, at most 256 at a time.
  static const uint8_t kZeros[256] = {};
  while (length > 0) {
    const uint32_t piece = source ? static_cast<uint32_t>(std::min<uint64_t>(length, 1u << 30))
                                  : static_cast<uint32_t>(std::min<uint64_t>(length, sizeof kZeros));
    uint32_t written = 0;
    const HRESULT hr = sink_->Write(source ? source : kZeros, piece, &written);
    if (FAILED(hr)) return hr;
    // A sink that accepts less than it was given counts as failed, and that piece is not added to
    // the counters.
    if (written != piece) return E_FAIL;
    bytesWritten_ += piece;
    bitsWritten_ += 8 * uint64_t{piece};
    if (source) source += piece;
    length -= piece;
  }
  return S_OK;
}

HRESULT CMP4BaseStream::Write8(uint8_t value) { return WriteBytes(&value, 1); }

HRESULT CMP4BaseStream::Write16(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteBytes(b, 2);
}

HRESULT CMP4BaseStream::Write24(uint32_t value) {
  const uint8_t b[3] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value)};
  return WriteBytes(b, 3);
}

HRESULT CMP4BaseStream::Write32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return WriteBytes(b, 4);
}

// The low half is the first parameter, yet the high half goes out first to keep big-endian order.
HRESULT CMP4BaseStream::Write64(uint32_t low, uint32_t high) {
  const HRESULT hr = Write32(high);
  return FAILED(hr) ? hr : Write32(low);
}

HRESULT CMP4BaseStream::WriteFixed8_8(float value) {
  // The cast drops the fraction, which is then scaled: 1.5 gives whole 1 and fraction 128, written
  // as 01 80.
  const auto whole = static_cast<int32_t>(value);
  const auto fraction = static_cast<int32_t>((value - static_cast<float>(whole)) * 256.0f);
  const uint8_t b[2] = {static_cast<uint8_t>(whole), static_cast<uint8_t>(fraction)};
  return WriteBytes(b, 2);
}

HRESULT CMP4BaseStream::WriteFixed16_16(float value) {
  const auto whole = static_cast<int32_t>(value);
  const auto fraction = static_cast<int32_t>((value - static_cast<float>(whole)) * 65536.0f);
  const HRESULT hr = Write16(static_cast<uint16_t>(whole));
  return FAILED(hr) ? hr : Write16(static_cast<uint16_t>(fraction));
}

HRESULT CMP4BaseStream::WriteBit(uint32_t bit) {
  if (hasBuffer_) {
    if (current_ >= buffer_.size()) return E_FAIL;
    // New bits enter at the bottom and push the old content out at the top, so after eight writes
    // only new bits are left. Until then the byte is not yet aligned.
    buffer_[current_] = static_cast<uint8_t>(buffer_[current_] << 1 | (bit & 1));
    ++bitsWritten_;
    if (bitsWritten_ % 8 == 0) {
      ++current_;
      ++bytesWritten_;
    }
    return S_OK;
  }
  if (!sink_) return E_FAIL;
  // A sink takes whole bytes, so bits collect here until there are eight.
  accumulator_ = static_cast<uint8_t>(accumulator_ << 1 | (bit & 1));
  ++bitsWritten_;
  if (bitsWritten_ % 8 != 0) return S_OK;
  const uint8_t byte = accumulator_;
  accumulator_ = 0;
  // WriteBytes counts the byte's 8 bits again; they were counted one by one.
  bitsWritten_ -= 8;
  return WriteBytes(&byte, 1);
}

HRESULT CMP4BaseStream::WriteBits(int n, uint32_t value) {
  // Unlike ReadBits, a count of 0 is allowed and writes nothing.
  if (n < 0 || n > 32) return E_FAIL;
  // The highest of the n bits goes first: n 3 with value 5 writes 1, 0, 1.
  for (int i = n - 1; i >= 0; --i) {
    const HRESULT hr = WriteBit((value >> i) & 1);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Pads the last byte with zero bits: 1, 0, 1 becomes 0xA0. Without it, up to seven bits bound for
// a sink would stay in accumulator_.
HRESULT CMP4BaseStream::FlushBits() {
  while (bitsWritten_ % 8 != 0) {
    const HRESULT hr = WriteBit(0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Drops the buffer but keeps the reader and sink pointers. remaining_ is now 0, so a reader must
// be attached again before sequential reads work.
void CMP4BaseStream::Reset() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  hasBuffer_ = false;
  current_ = remaining_ = bytesRead_ = bitPosition_ = bitsWritten_ = bytesWritten_ = 0;
  accumulator_ = 0;
}

// remaining_ is kept. Writes do not lower it, so a buffer filled by writing can be read in full
// after rewinding.
void CMP4BaseStream::Rewind() {
  current_ = 0;
  bytesRead_ = bitPosition_ = bitsWritten_ = bytesWritten_ = 0;
}

// The snapshot holds the counters only, not the buffer's content or accumulator_.
CMP4BaseStream::Position CMP4BaseStream::Capture() const {
  return {current_, remaining_, bytesRead_, bitPosition_, bitsWritten_, bytesWritten_};
}

void CMP4BaseStream::Apply(const Position& p) {
  current_ = p.current;
  remaining_ = p.remaining;
  bytesRead_ = p.bytesRead;
  bitPosition_ = p.bitPosition;
  bitsWritten_ = p.bitsWritten;
  bytesWritten_ = p.bytesWritten;
}

// There is a single slot, so a second save replaces the first.
void CMP4BaseStream::SavePosition() { saved_ = Capture(); }
void CMP4BaseStream::RestorePosition() { Apply(saved_); }

}  // namespace mp4demux

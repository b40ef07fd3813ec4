#pragma once
// The byte source and sink of the box library: an owned memory buffer, the
// upstream IAsyncReader (bytes fetched on demand at absolute file
// positions), or a writer sink. Big-endian integers, 8.8 and 16.16 fixed
// point and MSB-first bit fields in both directions.
//
// Positions and counts are 64 bits wide, so files of 4 GiB and more keep
// their offsets. Nothing reads or writes outside the data: a byte read past
// the end fails, a bit read past the end of the buffer yields 0 and fails,
// and a buffer write past the allocated size fails.

#include <cstdint>
#include <vector>

#include "platform/com/hresult.h"

struct IAsyncReader;

namespace mp4demux {

// Receives the bytes of a stream that writes without a buffer.
class MP4WriterSink {
 public:
  virtual ~MP4WriterSink() = default;
  virtual HRESULT Write(const uint8_t* source, uint32_t length, uint32_t* written) = 0;
};

class CMP4BaseStream {
 public:
  CMP4BaseStream() = default;
  CMP4BaseStream(const CMP4BaseStream&) = delete;
  CMP4BaseStream& operator=(const CMP4BaseStream&) = delete;
  virtual ~CMP4BaseStream() = default;

  // Sources and sinks.
  HRESULT AttachWriter(MP4WriterSink* sink);
  // E_FAIL unless the reader reports the whole file as available.
  HRESULT AttachReader(IAsyncReader* reader);
  HRESULT SetData(const uint8_t* source, uint64_t length);
  HRESULT OpenFile(const char* path);
  // A zero-filled buffer of length bytes to write into (or read back).
  HRESULT Allocate(uint64_t length);

  const uint8_t* GetBuffer() const { return hasBuffer_ ? buffer_.data() : nullptr; }
  uint64_t GetBufferSize() const { return buffer_.size(); }
  uint64_t GetRemaining() const { return remaining_; }
  // In reader mode also the file position of the next sequential read.
  uint64_t GetBytesRead() const { return bytesRead_; }
  uint64_t GetBytesWritten() const { return bytesWritten_; }

  // Sequential read (position 0) or a read at an absolute position that
  // moves no counter. A null destination skips. E_FAIL for a read past the
  // data; then no counter moves.
  HRESULT ReadBytes(uint8_t* destination, uint64_t length, uint64_t position = 0);
  HRESULT ReadBit(uint8_t* bit);
  HRESULT Read8(uint8_t* value);
  HRESULT ReadFixed8_8(float* value);
  HRESULT Read16(uint16_t* value);
  HRESULT Read24(uint32_t* value);
  HRESULT ReadFixed16_16(float* value);
  HRESULT Read32(uint32_t* value);
  HRESULT Read64(uint64_t* value);
  // n from 1 to 32.
  HRESULT ReadBits(int n, uint32_t* value);

  // A null source writes length zero bytes.
  HRESULT WriteBytes(const uint8_t* source, uint64_t length);
  HRESULT WriteBit(uint32_t bit);
  HRESULT Write8(uint8_t value);
  HRESULT WriteFixed8_8(float value);
  HRESULT Write16(uint16_t value);
  HRESULT Write24(uint32_t value);
  HRESULT WriteFixed16_16(float value);
  HRESULT Write32(uint32_t value);
  HRESULT Write64(uint32_t low, uint32_t high);
  HRESULT Write64(uint64_t value) { return Write64(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)); }
  // The low n bits of value (n from 0 to 32), most significant first.
  HRESULT WriteBits(int n, uint32_t value);

  // Drops the buffer and zeroes the counters; the reader and sink stay.
  void Reset();
  // Back to the buffer's start; remaining does not change.
  void Rewind();
  void SavePosition();
  void RestorePosition();
  // Completes a partly written byte with zero bits.
  HRESULT FlushBits();

 private:
  struct Position {
    uint64_t current = 0;
    uint64_t remaining = 0;
    uint64_t bytesRead = 0;
    uint64_t bitPosition = 0;
    uint64_t bitsWritten = 0;
    uint64_t bytesWritten = 0;
  };
  void TakeBuffer(std::vector<uint8_t> bytes);
  void StepByte();
  Position Capture() const;
  void Apply(const Position& p);

  std::vector<uint8_t> buffer_;
  bool hasBuffer_ = false;
  uint64_t current_ = 0;  // index of the next byte in the buffer
  uint64_t remaining_ = 0;
  uint64_t bytesRead_ = 0;
  uint64_t bitPosition_ = 0;
  uint64_t bitsWritten_ = 0;
  uint64_t bytesWritten_ = 0;
  IAsyncReader* reader_ = nullptr;
  MP4WriterSink* sink_ = nullptr;
  uint8_t accumulator_ = 0;  // the partly written byte in sink mode
  Position saved_;
};

}  // namespace mp4demux

#pragma once
// The syntax of each H.264 structure is written once, as a member function
// template `Syntax(IO& io, ...)` beside the structure, in the order and with
// the ranges of the syntax tables of ISO/IEC 14496-10. The IO decides what a
// syntax element means:
//
//   H264SyntaxReader (below) reads it from a bit reader into the field and
//   checks its range; tests instantiate the same syntax with a writer (to
//   build streams) and a lister (to compare with other tools' traces).
//
// An IO offers, for a field `f` and its name `SyntaxName{"name", i, j}`:
//   U(n, f, name[, min, max])   u(n), n up to 32
//   I(n, f, name)               i(n), two's complement
//   Flag(f, name)               u(1)
//   UE(f, name, min, max)       ue(v)
//   SE(f, name, min, max)       se(v)
//   Infer(f, value)             the value the standard infers for an absent
//                               element (only a reader stores it)
//   Require(condition)          a rule tying elements together; a reader
//                               fails the structure when it does not hold
//   MoreRbspData(present)       more_rbsp_data(); a reader stores the answer
//                               in `present`, other IOs answer it
//   Ok()                        false once a read ran past the data or a
//                               check failed; loops over counts read from
//                               the data stop there
// and `kReading`, true only for the reader.
//
// Names are those ISO/IEC 14496-10 gives the elements (the names FFmpeg's
// trace_headers prints), also where a field keeps an older name.

#include <cstdint>

#include "spl/h264/h264_bitstream_reader.h"

namespace SPL_H264 {

struct SyntaxName {
  SyntaxName(const char* n) : name(n) {}  // NOLINT: names are written as plain strings
  SyntaxName(const char* n, int32_t first) : name(n), i(first) {}
  SyntaxName(const char* n, int32_t first, int32_t second) : name(n), i(first), j(second) {}
  const char* name;
  int32_t i = -1;  // array index, -1 for none
  int32_t j = -1;
};

// Over H264BitstreamReader, or over any reader with its read calls and
// Failed() (H264PlainWindowReader for slice headers).
template <class BitReader>
class H264BasicSyntaxReader {
 public:
  static constexpr bool kReading = true;

  explicit H264BasicSyntaxReader(BitReader& bits) : bits_(bits) {}

  template <class T>
  void U(int32_t n, T& field, SyntaxName) {
    field = static_cast<T>(bits_.ReadBits(n));
  }
  template <class T>
  void U(int32_t n, T& field, SyntaxName, uint32_t min, uint32_t max) {
    const uint32_t v = bits_.ReadBits(n);
    field = static_cast<T>(v);
    Require(v >= min && v <= max);
  }
  template <class T>
  void I(int32_t n, T& field, SyntaxName) {
    const uint32_t v = bits_.ReadBits(n);
    // Sign-extend the n-bit value.
    const uint32_t sign = n > 0 && n < 32 ? 1u << (n - 1) : 0x80000000u;
    field = static_cast<T>(static_cast<int32_t>((v ^ sign) - sign));
  }
  template <class T>
  void Flag(T& field, SyntaxName) {
    field = static_cast<T>(bits_.ReadBit());
  }
  template <class T>
  void UE(T& field, SyntaxName, uint32_t min, uint32_t max) {
    const uint32_t v = bits_.ReadUE();
    field = static_cast<T>(v);
    Require(v >= min && v <= max);
  }
  template <class T>
  void SE(T& field, SyntaxName, int32_t min, int32_t max) {
    const int32_t v = bits_.ReadSE();
    field = static_cast<T>(v);
    Require(v >= min && v <= max);
  }
  template <class T, class V>
  void Infer(T& field, V value) {
    field = static_cast<T>(value);
  }
  void Require(bool condition) {
    if (!condition) invalid_ = true;
  }
  template <class T>
  bool MoreRbspData(T& present) {
    if (stopBit_ == kUnknown) stopBit_ = bits_.FindStopBit();
    present = static_cast<T>(bits_.MoreRbspData(stopBit_));
    return present != 0;
  }
  bool Ok() const { return !invalid_ && !bits_.Failed(); }
  // A read ran past the data (rather than a value being out of range).
  bool Overrun() const { return bits_.Failed(); }

  BitReader& Bits() { return bits_; }

 private:
  static constexpr int64_t kUnknown = -2;

  BitReader& bits_;
  int64_t stopBit_ = kUnknown;
  bool invalid_ = false;
};

using H264SyntaxReader = H264BasicSyntaxReader<H264BitstreamReader>;

}  // namespace SPL_H264

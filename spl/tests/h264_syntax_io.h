/*
 * Both classes offer the same set of calls, so one syntax template can walk a structure with
 * either of them. With kReading false the walk takes its values from the structure: the writer
 * passes each one on to a BitWriter in call order, and the lister appends it to a list under its
 * full name. Range limits and requirements are accepted but ignored.
 */
#pragma once
// The two other instances of the H.264 syntax templates (see
// spl/h264/h264_syntax.h): a writer that codes a structure's fields into a
// BitWriter, to build streams no encoder makes, and a lister that names
// every element a structure holds, to compare with trace_headers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "spl/h264/h264_syntax.h"
#include "tests/support/bit_writer.h"

namespace spl_test {

using Fields = std::vector<std::pair<std::string, int64_t>>;

// "name", "name[i]" or "name[i][j]".
std::string FullName(const SPL_H264::SyntaxName& name);

class H264SyntaxWriter {
 public:
  static constexpr bool kReading = false;

  explicit H264SyntaxWriter(test_support::BitWriter& out) : out_(out) {}

  template <class T>
  void U(int32_t n, T& field, SPL_H264::SyntaxName) {
    // Bits above the field width are dropped, so a value of 0x1F written in 4 bits becomes 0xF.
    out_.Bits(static_cast<uint64_t>(field) & Mask(n), n);
  }
  template <class T>
  void U(int32_t n, T& field, SPL_H264::SyntaxName name, uint32_t, uint32_t) {
    U(n, field, name);
  }
  template <class T>
  void I(int32_t n, T& field, SPL_H264::SyntaxName) {
    // Widening through int64_t keeps the sign before the mask cuts it: -1 in 5 bits is written as
    // 0x1F.
    out_.Bits(static_cast<uint64_t>(static_cast<int64_t>(field)) & Mask(n), n);
  }
  template <class T>
  void Flag(T& field, SPL_H264::SyntaxName) {
    out_.Bit(field != 0);
  }
  template <class T>
  void UE(T& field, SPL_H264::SyntaxName, uint32_t, uint32_t) {
    out_.UE(static_cast<uint64_t>(field));
  }
  template <class T>
  void SE(T& field, SPL_H264::SyntaxName, int32_t, int32_t) {
    out_.SE(static_cast<int64_t>(field));
  }
  template <class T, class V>
  void Infer(T&, V) {}
  // Doing nothing here lets a structure that breaks the syntax rules still be written.
  void Require(bool) {}
  template <class T>
  bool MoreRbspData(T& present) {
    // The structure's own flag decides whether the optional part follows, as there is no input to
    // look ahead in.
    return present != 0;
  }
  bool Ok() const { return true; }

 private:
  // Shifting a 64-bit value by 64 is undefined, so full width is handled apart.
  static uint64_t Mask(int32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
  // Held by reference, so the BitWriter must outlive this object.
  test_support::BitWriter& out_;
};

class H264SyntaxLister {
 public:
  static constexpr bool kReading = false;

  template <class T>
  void U(int32_t, T& field, SPL_H264::SyntaxName name) {
    Add(name, field);
  }
  template <class T>
  void U(int32_t, T& field, SPL_H264::SyntaxName name, uint32_t, uint32_t) {
    Add(name, field);
  }
  template <class T>
  void I(int32_t, T& field, SPL_H264::SyntaxName name) {
    Add(name, field);
  }
  template <class T>
  void Flag(T& field, SPL_H264::SyntaxName name) {
    Add(name, field);
  }
  template <class T>
  void UE(T& field, SPL_H264::SyntaxName name, uint32_t, uint32_t) {
    Add(name, field);
  }
  template <class T>
  void SE(T& field, SPL_H264::SyntaxName name, int32_t, int32_t) {
    Add(name, field);
  }
  template <class T, class V>
  void Infer(T&, V) {}
  void Require(bool) {}
  template <class T>
  bool MoreRbspData(T& present) {
    return present != 0;
  }
  bool Ok() const { return true; }

  Fields fields;

 private:
  template <class T>
  void Add(const SPL_H264::SyntaxName& name, const T& value) {
    fields.emplace_back(FullName(name), static_cast<int64_t>(value));
  }
};

}  // namespace spl_test

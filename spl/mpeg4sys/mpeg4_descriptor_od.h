#pragma once
// ObjectDescriptor (ISO/IEC 14496-1 7.2.6.3): the elementary streams of one
// media object, by ObjectDescriptorID.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/mpeg4sys/mpeg4_descriptor_es.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"

namespace SPL_MPEG4 {

class MPEG4DescriptorOD : public MPEG4DescriptorParser {
 public:
  virtual void Reset() { *this = MPEG4DescriptorOD(); }
  virtual bool IsParsed() const { return parsed; }

  // The descriptor at data (tag 0x01) with its ES descriptors. used: its
  // whole length, cut to size.
  bool Parse(const uint8_t* data, int32_t size, int32_t* used);
  // Takes other's ES descriptors: each replaces the one with its ES_ID here,
  // or is appended (up to kMaxES).
  void Merge(const MPEG4DescriptorOD& other);
  // The first ES descriptor with this ES_ID, or null.
  const MPEG4DescriptorES* FindES(uint16_t id) const;

  // An object descriptor lists at most this many elementary streams.
  static constexpr size_t kMaxES = 255;

  void OnES(MPEG4DescriptorES* es) override {
    if (ES.size() < kMaxES) ES.push_back(*es);
  }

  int32_t ObjectDescriptorID = 0;  // 10 bits
  int32_t URL_Flag = 0;
  std::vector<MPEG4DescriptorES> ES;  // in the order received
  bool parsed = false;
};

}  // namespace SPL_MPEG4

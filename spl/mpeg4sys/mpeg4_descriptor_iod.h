#pragma once
// The initial object descriptor as a PMT carries it: the IOD_descriptor of
// ISO/IEC 13818-1 (tag 0x1D, Scope_of_IOD_label, IOD_label) around an
// InitialObjectDescriptor (ISO/IEC 14496-1 7.2.6.4) with its ES descriptors.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/mpeg4sys/mpeg4_descriptor_es.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"

namespace SPL_MPEG4 {

class MPEG4DescriptorIOD : public MPEG4DescriptorParser {
 public:
  static constexpr size_t kMaxES = 255;

  virtual void Reset() { *this = MPEG4DescriptorIOD(); }
  virtual bool IsParsed() const { return parsed; }

  // The IOD_descriptor at data (tag 0x1D). used: its whole length, cut to
  // size. False without the tag, when the InitialObjectDescriptor tag does
  // not follow the labels, or when its fixed fields are not there. The ES
  // descriptors are read within the InitialObjectDescriptor's own size.
  bool Parse(const uint8_t* data, int32_t size, int32_t* used);
  // The first ES descriptor with this ES_ID, or null.
  const MPEG4DescriptorES* FindES(uint16_t id) const;

  void OnES(MPEG4DescriptorES* es) override {
    if (ES.size() < kMaxES) ES.push_back(*es);
  }

  uint8_t Scope_of_IOD_label = 0;
  uint8_t IOD_label = 0;
  uint8_t ObjectDescriptorID = 0;  // the low 8 of its 10 bits
  int32_t URL_Flag = 0;
  int32_t includeInlineProfileLevelFlag = 0;
  uint8_t ODProfileLevelIndication = 0;
  uint8_t sceneProfileLevelIndication = 0;
  uint8_t audioProfileLevelIndication = 0;
  uint8_t visualProfileLevelIndication = 0;
  uint8_t graphicsProfileLevelIndication = 0;
  std::vector<MPEG4DescriptorES> ES;  // in the order received
  bool parsed = false;
};

}  // namespace SPL_MPEG4

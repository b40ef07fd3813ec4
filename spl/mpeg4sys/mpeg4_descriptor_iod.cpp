#include "spl/mpeg4sys/mpeg4_descriptor_iod.h"

#include <algorithm>

namespace SPL_MPEG4 {

namespace {
constexpr int32_t kLabelsEnd = 4;    // tag, size, Scope_of_IOD_label, IOD_label
constexpr int32_t kFixedEnd = 13;    // InitialObjectDescriptor tag, size, id and flags, five profiles
}  // namespace

bool MPEG4DescriptorIOD::Parse(const uint8_t* data, int32_t size, int32_t* used) {
  Reset();
  if (!data || size < 4 || data[0] != MPEG4Tag_IOD) return false;
  const int32_t length = DescriptorLength(data, size);
  *used = length;
  if (length < kLabelsEnd + 2) return false;
  Scope_of_IOD_label = data[2];
  IOD_label = data[3];
  if (data[kLabelsEnd] != MPEG4Tag_InitialObjectDescriptor) return false;
  // The InitialObjectDescriptor ends with its own size.
  const int32_t end = std::min(length, kLabelsEnd + 2 + data[kLabelsEnd + 1]);
  if (end < kLabelsEnd + 4) return false;
  ObjectDescriptorID = static_cast<uint8_t>(data[6] << 2 | data[7] >> 6);
  URL_Flag = (data[7] >> 5) & 1;
  includeInlineProfileLevelFlag = (data[7] >> 4) & 1;
  parsed = true;
  // A URL names the descriptor elsewhere: no profiles or ES descriptors here.
  if (URL_Flag) return true;
  if (end < kFixedEnd) return false;
  ODProfileLevelIndication = data[8];
  sceneProfileLevelIndication = data[9];
  audioProfileLevelIndication = data[10];
  visualProfileLevelIndication = data[11];
  graphicsProfileLevelIndication = data[12];
  ParseDescriptors(data + kFixedEnd, end - kFixedEnd);
  return true;
}

const MPEG4DescriptorES* MPEG4DescriptorIOD::FindES(uint16_t id) const {
  for (const MPEG4DescriptorES& es : ES)
    if (es.ES_ID == id) return &es;
  return nullptr;
}

}  // namespace SPL_MPEG4

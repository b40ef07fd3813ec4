#include "spl/mpeg4sys/mpeg4_descriptor_od.h"

namespace SPL_MPEG4 {

bool MPEG4DescriptorOD::Parse(const uint8_t* data, int32_t size, int32_t* used) {
  Reset();
  if (!data || size < 4 || data[0] != MPEG4Tag_ObjectDescriptor) return false;
  const int32_t length = DescriptorLength(data, size);
  *used = length;
  // ObjectDescriptorID and URL_Flag take the first two bytes after the size.
  if (length < 4) return false;
  ObjectDescriptorID = data[2] << 2 | data[3] >> 6;
  URL_Flag = (data[3] >> 5) & 1;
  parsed = true;
  // A URL names the descriptor elsewhere: no ES descriptors follow it here.
  if (!URL_Flag) ParseDescriptors(data + 4, length - 4);
  return true;
}

void MPEG4DescriptorOD::Merge(const MPEG4DescriptorOD& other) {
  for (const MPEG4DescriptorES& es : other.ES) {
    bool replaced = false;
    for (MPEG4DescriptorES& mine : ES) {
      if (mine.ES_ID != es.ES_ID) continue;
      mine = es;
      replaced = true;
      break;
    }
    if (!replaced && ES.size() < kMaxES) ES.push_back(es);
  }
}

const MPEG4DescriptorES* MPEG4DescriptorOD::FindES(uint16_t id) const {
  for (const MPEG4DescriptorES& es : ES)
    if (es.ES_ID == id) return &es;
  return nullptr;
}

}  // namespace SPL_MPEG4

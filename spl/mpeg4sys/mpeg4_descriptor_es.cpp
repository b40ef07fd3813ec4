/*
 * Reads an ES descriptor whose optional fields shift the place where the nested descriptors begin;
 * ParseDescriptors then hands those back through the hooks that copy them.
 */
#include "spl/mpeg4sys/mpeg4_descriptor_es.h"

namespace SPL_MPEG4 {

bool MPEG4DescriptorES::Parse(const uint8_t* data, int32_t size, int32_t* used) {
  Reset();
  if (!data || size < 4 || data[0] != MPEG4Tag_ES) return false;
  const int32_t length = DescriptorLength(data, size);
  *used = length;
  if (length < 5) return false;
  ES_ID = static_cast<uint16_t>(data[2] << 8 | data[3]);
  streamDependenceFlag = data[4] >> 7;
  URL_Flag = (data[4] >> 6) & 1;
  OCRstreamFlag = (data[4] >> 5) & 1;
  streamPriority = data[4] & 0x1F;
  int32_t at = 5;
  if (streamDependenceFlag) at += 2;  // dependsOn_ES_ID
  if (URL_Flag) {
    if (at >= length) return false;
    // A URLlength of 10 moves the offset by 11.
    at += 1 + data[at];  // URLlength, URLstring
  }
  if (OCRstreamFlag) {
    if (at + 2 > length) return false;
    OCR_ES_Id = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
    at += 2;
  }
  // The steps over dependsOn_ES_ID and the URL may have passed the end; without this check the
  // size given to ParseDescriptors could be negative.
  if (at > length) return false;
  parsed = true;
  ParseDescriptors(data + at, length - at);
  return true;
}

}  // namespace SPL_MPEG4

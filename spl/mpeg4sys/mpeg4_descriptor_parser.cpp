#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"

#include "spl/mpeg4sys/mpeg4_descriptor_decoder_config.h"
#include "spl/mpeg4sys/mpeg4_descriptor_es.h"
#include "spl/mpeg4sys/mpeg4_descriptor_iod.h"
#include "spl/mpeg4sys/mpeg4_descriptor_od.h"
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"

namespace SPL_MPEG4 {

namespace {

// Parses the descriptor at data as D and hands it to the hook; true when it
// parsed. Each level of nesting works on a shorter block, so the recursion
// through the hooks ends.
template <class D>
bool Take(MPEG4DescriptorParser* parser, void (MPEG4DescriptorParser::*hook)(D*), const uint8_t* data,
          int32_t size) {
  D descriptor;
  int32_t used = 0;
  if (!descriptor.Parse(data, size, &used)) return false;
  (parser->*hook)(&descriptor);
  return true;
}

}  // namespace

void MPEG4DescriptorParser::ParseDescriptors(const uint8_t* data, int32_t size) {
  if (!data) return;
  while (size > 1) {
    switch (data[0]) {
      case MPEG4Tag_IOD:
        Take(this, &MPEG4DescriptorParser::OnIOD, data, size);
        break;
      case MPEG4Tag_ObjectDescriptor:
        Take(this, &MPEG4DescriptorParser::OnOD, data, size);
        break;
      case MPEG4Tag_ES:
        Take(this, &MPEG4DescriptorParser::OnES, data, size);
        break;
      case MPEG4Tag_SLConfig:
        Take(this, &MPEG4DescriptorParser::OnSLConfig, data, size);
        break;
      case MPEG4Tag_DecoderConfig:
        Take(this, &MPEG4DescriptorParser::OnDecoderConfig, data, size);
        break;
      default:
        break;
    }
    // Whatever parsed or not, the next descriptor starts after this one.
    const int32_t used = DescriptorLength(data, size);
    data += used;
    size -= used;
  }
}

}  // namespace SPL_MPEG4

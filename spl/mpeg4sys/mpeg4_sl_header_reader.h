#pragma once
// Reads the SL packet headers of one stream, whose SLConfigDescriptor is
// fixed: the configuration's limits and its longest header are worked out
// once, and a header with that many bytes and 8 more after it is read by
// plain loads (ParseWhole); less data than that is read with its
// bounds checked (ParseInContext).

#include <cstdint>

#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"
#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"

namespace SPL_MPEG4 {

class MPEG4SLHeaderReader {
 public:
  MPEG4SLHeaderReader() : MPEG4SLHeaderReader(MPEG4DescriptorSLConfig()) {}
  explicit MPEG4SLHeaderReader(const MPEG4DescriptorSLConfig& sl);

  const MPEG4DescriptorSLConfig& GetConfig() const { return sl_; }
  // As header.ParseInContext(data, size, GetConfig()).
  bool Read(const uint8_t* data, int32_t size, MPEG4HdrSyncLayer& header) const {
    if (data && size >= 0 && static_cast<uint32_t>(size) >= wholeSize_) {
      header.ParseWhole(data, sl_);
      return true;
    }
    return header.ParseInContext(data, size, sl_);
  }

 private:
  MPEG4DescriptorSLConfig sl_;
  // Bytes from which a header is read by plain loads (never when the
  // configuration is out of its limits).
  uint32_t wholeSize_;
};

}  // namespace SPL_MPEG4

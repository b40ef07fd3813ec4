/*
 * Fixes the size threshold for unchecked reads; UINT32_MAX, above any int32_t size, disables them.
 */
#include "spl/mpeg4sys/mpeg4_sl_header_reader.h"

namespace SPL_MPEG4 {

MPEG4SLHeaderReader::MPEG4SLHeaderReader(const MPEG4DescriptorSLConfig& sl)
    : sl_(sl),
      wholeSize_(MPEG4HdrSyncLayer::WithinLimits(sl) ? MPEG4HdrSyncLayer::LongestBits(sl) / 8 + 8 : UINT32_MAX) {}

}  // namespace SPL_MPEG4

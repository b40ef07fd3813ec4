#pragma once
// Turns a sync word found by AC3Parser into the sync frame header and its
// event.

#include "spl/ac3/ac3_hdr.h"
#include "spl/header_parser_consumer.h"

namespace SPL_AC3 {

class AC3ParserConsumer final : public SPL::HeaderParserConsumer<AC3Hdr> {};

}  // namespace SPL_AC3

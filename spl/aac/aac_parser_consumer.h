#pragma once
// Turns a sync word found by AACParser into the ADTS header and its event.

#include "spl/aac/aac_hdr.h"
#include "spl/header_parser_consumer.h"

namespace SPL_AAC {

class AACParserConsumer final : public SPL::HeaderParserConsumer<AACHdr> {};

}  // namespace SPL_AAC

#pragma once
// Turns a frame sync found by AESParser into the frame header and its event.

#include "spl/aes/aes_hdr.h"
#include "spl/header_parser_consumer.h"

namespace SPL_AES {

class AESParserConsumer final : public SPL::HeaderParserConsumer<AESHdr> {};

}  // namespace SPL_AES

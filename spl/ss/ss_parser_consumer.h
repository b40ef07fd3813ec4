#pragma once
// Turns a unit of an MPEG-1 system stream (found by
// SPL_PS::PSProgramStreamParser) into a pack header, packet or system
// header event.

#include "spl/ps/ps_systems_parser_consumer.h"
#include "spl/ss/ss_hdr_pack.h"
#include "spl/ss/ss_hdr_packet.h"

namespace SPL_SS {

class SSParserConsumer : public SPL_PS::SystemsParserConsumer<SSHdrPack, SSHdrPacket> {};

}  // namespace SPL_SS

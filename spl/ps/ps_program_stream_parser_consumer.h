#pragma once
// Turns a unit of a program stream into a pack header, PES packet (MPEG-2
// syntax only) or system header event.

#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_systems_parser_consumer.h"

namespace SPL_PS {

class PSProgramStreamParserConsumer : public SystemsParserConsumer<PSPackHeader, PSPesPacket> {
 protected:
  // Private streams are routed by their first payload byte: a packet waits
  // for it.
  bool IsComplete(const PSPesPacket& packet) const override { return !packet.IsSubStreamIdMissing(); }
};

}  // namespace SPL_PS

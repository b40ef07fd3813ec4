#pragma once
// Turns a unit found by PSProgramStreamParser into a pack header, PES packet
// or system header event. Headers and events are members, overwritten by
// the next unit.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_sys_pack_header.h"

namespace SPL_PS {

class PSProgramStreamParserConsumer : public SPL::BaseParserConsumer {
 public:
  PSProgramStreamParserConsumer() = default;
  PSProgramStreamParserConsumer(const PSProgramStreamParserConsumer&) = delete;
  PSProgramStreamParserConsumer& operator=(const PSProgramStreamParserConsumer&) = delete;

  // The pack header, PES packet (strict: MPEG-2 syntax only) or system
  // header at data; null for other start codes and damaged headers.
  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

 private:
  PSPackHeader pack_;
  PSPesPacket pes_;
  PSSysPackHeader system_;
  SPL::BaseEventParser<PSPackHeader> packEvent_{&pack_};
  SPL::BaseEventParser<PSPesPacket> pesEvent_{&pes_};
  SPL::BaseEventParser<PSSysPackHeader> systemEvent_{&system_};
  bool incomplete_ = false;
};

}  // namespace SPL_PS

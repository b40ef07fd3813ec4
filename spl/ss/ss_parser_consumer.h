#pragma once
// Turns a unit found by SPL_PS::PSProgramStreamParser in an MPEG-1 system
// stream into a pack header, packet or system header event. Headers and
// events are members, overwritten by the next unit.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/ps/ps_sys_pack_header.h"
#include "spl/ss/ss_hdr_pack.h"
#include "spl/ss/ss_hdr_packet.h"

namespace SPL_SS {

class SSParserConsumer : public SPL::BaseParserConsumer {
 public:
  SSParserConsumer() = default;
  SSParserConsumer(const SSParserConsumer&) = delete;
  SSParserConsumer& operator=(const SSParserConsumer&) = delete;

  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Reset() override { incomplete_ = false; }
  bool IsIncomplete() const override { return incomplete_; }

 private:
  SSHdrPack pack_;
  SSHdrPacket packet_;
  SPL_PS::PSSysPackHeader system_;
  SPL::BaseEventParser<SSHdrPack> packEvent_{&pack_};
  SPL::BaseEventParser<SSHdrPacket> packetEvent_{&packet_};
  SPL::BaseEventParser<SPL_PS::PSSysPackHeader> systemEvent_{&system_};
  bool incomplete_ = false;
};

}  // namespace SPL_SS

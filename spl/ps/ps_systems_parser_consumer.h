#pragma once
// Turns a unit found by PSProgramStreamParser into a pack header, system
// header or packet event: the consumer of program streams and of MPEG-1
// system streams, which differ in their pack and packet syntax. Headers and
// events are members, overwritten by the next unit.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/ps/ps_sys_pack_header.h"

namespace SPL_PS {

template <class Pack, class Packet>
class SystemsParserConsumer : public SPL::BaseParserConsumer {
 public:
  SystemsParserConsumer() = default;
  SystemsParserConsumer(const SystemsParserConsumer&) = delete;
  SystemsParserConsumer& operator=(const SystemsParserConsumer&) = delete;

  // The header at data by its start code; null for other start codes and
  // damaged headers. Always in line: the processor's unit loop calls it for
  // every pack and packet.
  [[gnu::always_inline]] SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override {
    incomplete_ = false;
    if (!data || size < 4) return nullptr;
    SPL::BaseEvent* event = nullptr;
    switch (data[3]) {
      case 0xBA:
        if (pack_.Parse(data, size, checkFields_)) event = &packEvent_;
        incomplete_ = pack_.IsTruncated();
        break;
      case 0xBB:
        if (system_.Parse(data, size, checkFields_)) event = &systemEvent_;
        incomplete_ = system_.IsTruncated();
        break;
      default:
        if (ParsePacket(data, size)) {
          if (!IsComplete(packet_) && !IsEndOfInput()) {
            incomplete_ = true;
            return nullptr;
          }
          event = &packetEvent_;
        }
        incomplete_ = packet_.IsTruncated();
        break;
    }
    if (event) event->Set(offset, data, size, false);
    return event;
  }
  void Reset() override { incomplete_ = false; }
  // Whether PES headers whose flagged fields are damaged (time stamp
  // markers) or do not fit the header or the packet are refused (the
  // default) or read as far as they go (PSPesPacket::Parse); read so, pack
  // and system headers are taken whatever their marker bits hold.
  void SetCheckHeaderFields(bool check) { checkFields_ = check; }
  bool IsIncomplete() const override { return incomplete_; }

 protected:
  // Whether a packet header that parsed has every byte its routing needs;
  // one that has not waits for more data unless the input ends.
  virtual bool IsComplete(const Packet& packet) const {
    (void)packet;
    return true;
  }

 private:
  bool ParsePacket(const uint8_t* data, uint32_t size) {
    if constexpr (requires { packet_.Parse(data, size, true, true); })
      return packet_.Parse(data, size, true, checkFields_);
    else
      return packet_.Parse(data, size, checkFields_);
  }

  Pack pack_;
  Packet packet_;
  PSSysPackHeader system_;
  SPL::BaseEventParser<Pack> packEvent_{&pack_};
  SPL::BaseEventParser<Packet> packetEvent_{&packet_};
  SPL::BaseEventParser<PSSysPackHeader> systemEvent_{&system_};
  bool incomplete_ = false;
  bool checkFields_ = true;
};

}  // namespace SPL_PS

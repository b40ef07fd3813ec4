// A PES stream's header sink: told each packet header by its call, after
// the listeners that hear headers through Notify and before the payload,
// which still comes through Notify.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/ps/packet_header_sink.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_pes_stream.h"

namespace {

class Logger : public SPL::BaseNotify {
 public:
  Logger(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void Notify(SPL::StreamStateHelper* source) override {
    log_.push_back(name_ + std::to_string(source->GetState()) + "@" + std::to_string(source->GetEvent()->GetOffset()));
  }

 protected:
  std::string name_;
  std::vector<std::string>& log_;
};

class HeaderSink : public Logger, public SPL_PS::PacketHeaderSink<SPL_PS::PSPesPacket> {
 public:
  using Logger::Logger;
  void OnPacketHeader(SPL::BaseStream& stream, const SPL::BaseEventParser<SPL_PS::PSPesPacket>& event) override {
    log_.push_back(name_ + "H@" + std::to_string(event.GetOffset()) + "/" + std::to_string(stream.GetStreamID().streamId));
  }
};

TEST(PacketHeaderSink, IsToldEachHeaderAfterTheListenersAndBeforeThePayload) {
  // A PES packet of stream 0xE0 with 4 payload bytes, 9 header bytes.
  const uint8_t bytes[] = {0, 0, 1, 0xE0, 0, 7, 0x80, 0, 0, 1, 2, 3, 4};
  SPL_PS::PSPesPacket header;
  ASSERT_TRUE(header.Parse(bytes, sizeof bytes, true));
  for (const bool removed : {false, true}) {
    std::vector<std::string> log;
    SPL_PS::PSPESStream stream(SPL::StreamID(0, 0xE0, 0, 0, false), nullptr);
    Logger first("a", log), last("c", log);
    HeaderSink sink("b", log);
    stream.AddListener(&first);
    stream.AddListener(&sink);
    stream.AddListener(&sink);
    stream.AddListener(&last);
    EXPECT_TRUE(stream.HearsState(SPL_PS::PESStream_Header));
    if (removed) stream.RemoveListener(&sink);
    SPL::BaseEventParser<SPL_PS::PSPesPacket> event(&header);
    event.Set(1000, bytes, sizeof bytes, false);
    SPL::EventResult result;
    stream.OnPesPacket(&event, &result);
    const std::vector<std::string> want =
        removed ? std::vector<std::string>{"a0@1000", "c0@1000", "a1@1009", "c1@1009"}
                : std::vector<std::string>{"a0@1000", "c0@1000", "bH@1000/224", "a1@1009", "b1@1009", "c1@1009"};
    EXPECT_EQ(log, want) << "removed " << removed;
  }
  // A sink alone hears headers, by its call only.
  std::vector<std::string> log;
  SPL_PS::PSPESStream stream(SPL::StreamID(0, 0xE0, 0, 0, false), nullptr);
  HeaderSink sink("b", log);
  stream.AddListener(&sink);
  EXPECT_TRUE(stream.HearsState(SPL_PS::PESStream_Header));
  stream.RemoveListener(&sink);
  EXPECT_FALSE(stream.HearsState(SPL_PS::PESStream_Header));
}

}  // namespace

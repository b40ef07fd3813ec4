#pragma once
// The index builder's listener on the parsing library's streams. It tells
// each announcement by its event's header tag and state (the stream's class
// only once those say the unit may be used), maps the unit's offset
// to the offset an entry should carry (the start of the packet the unit
// begins in, for multiplexes) and forwards the unit to the builder of its
// stream. An H.264 stream's units, most of them slices, and a PES
// stream's packet headers come by the stream's direct calls instead
// (H264UnitSink, PacketHeaderSink), already told apart. One run indexes one
// video stream: the first builder made is the only one.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "indexbuilder/indexator_base.h"
#include "indexbuilder/sequence_base.h"
#include "platform/com/hresult.h"
#include "indexbuilder/spl_variant/container_listener.h"
#include "spl/h264/h264_unit_sink.h"
#include "spl/ps/packet_header_sink.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/stream_id.h"

class CIndexFile;
namespace SPL {
class BaseStream;
class BaseStreamDetector;
class StreamStateHelper;
}  // namespace SPL
namespace SPL_SS {
class SSHdrPacket;
}
namespace SPL_PVA {
class PVAHdr;
class PVAEStream;
}  // namespace SPL_PVA
namespace SPL_TS {
class TSPacketHdr;
class TSStreamPID;
}  // namespace SPL_TS

class NotifyHandler : public SPL_INDEX::ContainerListener,
                      public SPL_H264::H264UnitSink,
                      public SPL_PS::PacketHeaderSink<SPL_PS::PSPesPacket> {
 public:
  explicit NotifyHandler(const IndexatorBase* analyzer) : analyzer_(analyzer) {}
  ~NotifyHandler() override = default;
  NotifyHandler(const NotifyHandler&) = delete;
  NotifyHandler& operator=(const NotifyHandler&) = delete;

  // 0 detection, 1 indexing: forwarded to every builder.
  void SetMode(int mode);
  // Makes the builder of the probe's video format for the stream, unless a
  // builder exists already. A probe of no video format makes none.
  void CreateBuilder(const SPL::StreamID& id, const SPL::BaseStreamDetector* probe);
  void DeleteBuilders();
  int GetBuilderCount() const { return builderCount_.load(std::memory_order_acquire); }
  // The count of the first builder that has counted any.
  int64_t GetAccessUnitsProcessed() const;
  // Every builder's descriptor and entries, in stream order; the first
  // failure ends the writing. S_INDEX_DAMAGED_STREAM when written but a
  // builder passed damaged picture headers over.
  HRESULT FinishAndWrite(CIndexFile& file);

  CSequenceBase* FindBuilder(const SPL::StreamID& id) const;
  // The stream the (only) builder indexes; none without a builder.
  std::optional<SPL::StreamID> GetIndexedStream() const;

  // The typed handlers (public so tests can drive them with synthetic units).
  void OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) override;
  void OnTsPackets(int64_t offset, const uint8_t* packets, uint32_t stride, uint32_t count,
                   SPL_TS::TSPacketHdr& header) override;
  void OnPsPesHeader(int64_t offset, const SPL_PS::PSPesPacket& header, const SPL::StreamID& id);
  void OnSsPacketHeader(int64_t offset, const SPL_SS::SSHdrPacket& header, const SPL::StreamID& id);
  void OnPvaHeader(int64_t offset, const SPL_PVA::PVAHdr& header, int64_t time, const SPL::StreamID& id);
  // An H.264 stream's units, told by the stream directly: each goes to the
  // stream's builder, a slice with the PES start it takes.
  void OnH264Slice(SPL_H264::H264Stream& stream, const SPL::BaseEventParser<SPL_H264::H264HdrSlice>& event) override;
  void OnH264AccessUD(SPL_H264::H264Stream& stream,
                      const SPL::BaseEventParser<SPL_H264::H264HdrAccessUD>& event) override;
  void OnH264SeqParSet(SPL_H264::H264Stream& stream,
                       const SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>& event) override;
  void OnH264PictParSet(SPL_H264::H264Stream& stream,
                        const SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>& event) override;
  void OnH264SEI(SPL_H264::H264Stream& stream, const SPL::BaseEventParser<SPL_H264::H264HdrSEI>& event) override;
  // A PES packet's header, told by its stream directly.
  void OnPacketHeader(SPL::BaseStream& stream, const SPL::BaseEventParser<SPL_PS::PSPesPacket>& event) override;

 private:
  // What a stream this sink listens to is, told once per stream: a
  // run-time type check per unit would compare type names across the
  // library boundary. Each flag is one stream class the units are checked
  // against.
  enum E_StreamClass : uint32_t {
    Class_SsEsStream = 1u << 1,
    Class_PvaEStream = 1u << 2,
    Class_Ves = 1u << 3,
    Class_Mpeg4 = 1u << 5,
    Class_Vc1 = 1u << 6,
    Class_H263 = 1u << 7,
    Class_Ac3 = 1u << 8,
    Class_Aes = 1u << 9,
    Class_Aac = 1u << 10,
    Class_Lpcm = 1u << 11,
  };
  struct Route {
    SPL::StreamStateHelper* source = nullptr;
    SPL::BaseStream* stream = nullptr;  // null when the source is no stream
    SPL_PVA::PVAEStream* pva = nullptr;  // the same source as a PVA stream
    uint32_t classes = 0;               // E_StreamClass flags
  };

  // Payload pieces carry no header: OnUnit passes them over.
  bool HearsPayload() const override { return false; }
  // Of a program stream's announcements only its new streams are of use:
  // its packs, system headers, its view of each PES packet (the child's
  // announcement is the one routed) and the change of child are not. Of a
  // transport stream's, only its new PID streams: its packets come by
  // OnTsPacket, and its tables are of no use here.
  uint64_t StatesHeard(const SPL::StreamStateHelper& source) const override;
  void OnNewStream(SPL::BaseStream* child) override;
  void OnNewPid(SPL_TS::TSStreamPID& pid) override;
  void OnUnit(SPL::StreamStateHelper* source, int32_t state, SPL::BaseEvent* event, const void* tag) override;
  void ListenTo(SPL::BaseStream* stream);
  // Listens to source, told anew: a stream made where an earlier one was
  // takes its place.
  void Listen(SPL::StreamStateHelper* source);
  // The index in routes_ of a source's route; one this sink did not
  // register itself (the analyzer's top stream) is told at its first unit.
  size_t RouteOf(SPL::StreamStateHelper* source);
  // What a unit of tag from source was told to be: its tag's class and, for
  // a class the index uses, its source's route.
  struct Heard {
    SPL::StreamStateHelper* source;
    const void* tag;
    uint32_t tagClass;
    size_t route;
  };
  // Told once per pair: the units come from a few streams (a PES packet's
  // and its codec's) of a few tags each.
  Heard HeardOf(SPL::StreamStateHelper* source, const void* tag);
  static Route Tell(SPL::StreamStateHelper* source);
  // The stream class whose units carry headers of this tag, 0 for a header
  // the index does not use; told once per tag (a stream announces a handful
  // of kinds, and most of its units are of no use here).
  uint32_t ClassOfTag(const void* tag);
  static uint32_t TellTag(const void* tag);
  // The builder of the id, remembered for the next unit; null when the
  // stream has none.
  CSequenceBase* Select(const SPL::StreamID& id);
  // OnTsPacket's other packets: a PID other than the last one's, or no
  // offset base to load.
  [[gnu::noinline]] void OnTsPacketAnyPid(int64_t offset, int32_t pid);
  int64_t Base(int64_t offset) const {
    return offset + (offsetBaseCell_ ? *offsetBaseCell_ : analyzer_->GetOffsetBase());
  }

  static SPL::StreamID IdOf(const Route& route);
  template <class Header, class Handler>
  void ForwardHeader(const Route& route, Handler handler);
  template <class Header, class Handler>
  void ForwardPicture(const Route& route, Handler handler);
  // An H.264 unit's header to the builder of stream, at its PES start.
  template <class Header, class Handler>
  void ForwardH264Header(SPL_H264::H264Stream& stream, const SPL::BaseEventParser<Header>& event, Handler handler);

  std::vector<Route> routes_;
  // Open addressing by the pair's hash, as tagClasses_; a null tag matches
  // no unit's. The route indexes hold while routes_ only grows (Listen
  // tells a source anew in its place), until DeleteBuilders clears both.
  std::array<Heard, 64> heard_{};
  size_t heardCount_ = 0;
  struct TagClass {
    const void* tag;
    uint32_t classes;
  };
  // Open addressing by the tag's address; kept at most three quarters
  // full, so a search always meets the tag or an empty slot.
  std::array<TagClass, 64> tagClasses_{};
  size_t tagClassCount_ = 0;
  CSequenceBase* current_ = nullptr;
  // The builder of the last transport packet's PID (-1: none yet; forgotten
  // when the builders change): packets of one PID come in runs, and each
  // needs its start recorded.
  int32_t lastPacketPid_ = -1;
  CSequenceBase* lastPacketBuilder_ = nullptr;
  std::map<SPL::StreamID, std::unique_ptr<CSequenceBase>> builders_;
  // Guards the map against client threads reading counts while another
  // client opens a file; units reach it only from the one parsing thread.
  mutable std::mutex mapLock_;
  std::atomic<int> builderCount_{0};
  const IndexatorBase* analyzer_;
  // The analyzer's offset base, asked for where the first builder is made
  // (the analyzer is whole by then); null: GetOffsetBase is called.
  const int64_t* offsetBaseCell_ = nullptr;
};

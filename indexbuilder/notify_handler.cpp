#include "indexbuilder/notify_handler.h"

#include <new>
#include <utility>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexbuilder/sequence_h263.h"
#include "indexbuilder/sequence_h264.h"
#include "indexbuilder/sequence_mpeg2.h"
#include "indexbuilder/sequence_mpeg4.h"
#include "indexbuilder/sequence_vc1.h"
#include "spl/h263/h263_stream_descriptor.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/aac/aac_stream.h"
#include "spl/ac3/ac3_stream.h"
#include "spl/aes/aes_stream.h"
#include "spl/base_event_parser.h"
#include "spl/h263/h263_stream.h"
#include "spl/h264/h264_stream.h"
#include "spl/lpcm/lpcm_stream.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/pva/pva_e_stream.h"
#include "spl/ss/ss_es_stream.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/ts/ts_transport_stream.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace {

// The event's header when it is a Header; told by the event's header tag,
// since a run-time type check across the library boundary compares type
// names and this runs for every unit.
template <class Header>
const Header* HeaderOf(SPL::StreamStateHelper* source) {
  auto* event = SPL::HeaderEventOf<Header>(source->GetEvent());
  return event ? event->GetHeader() : nullptr;
}

template <class Header>
const void* Tag() {
  return SPL::BaseEventParser<Header>::Tag();
}

template <class... Headers>
bool IsOneOf(const void* tag) {
  return ((tag == Tag<Headers>()) || ...);
}

bool IsVesTag(const void* tag) {
  return IsOneOf<SPL_VES::VESSeqHdr, SPL_VES::VESSeqExt, SPL_VES::VESGop, SPL_VES::VESPictureHdr,
                 SPL_VES::VESPictureCodingExt>(tag);
}

// Every header the MPEG-4 stream announces: units other than the VOL and
// VOP still move the builder's packet start along.
bool IsMpeg4Tag(const void* tag) {
  return IsOneOf<SPL_MPEG4::MPEG4HdrUD, SPL_MPEG4::MPEG4HdrGOV, SPL_MPEG4::MPEG4HdrVidObj,
                 SPL_MPEG4::MPEG4HdrVidObjLayer, SPL_MPEG4::MPEG4HdrVidObjPlane, SPL_MPEG4::MPEG4HdrVisObjStart,
                 SPL_MPEG4::MPEG4HdrVisObjSeqStart>(tag);
}

bool IsVc1Tag(const void* tag) {
  return IsOneOf<SPL_VC1::VC1HdrSequenceLayer, SPL_VC1::VC1HdrPictureLayer, SPL_VC1::VC1HdrEntryPoint>(tag);
}

}  // namespace

template <class Header, class Handler>
void NotifyHandler::ForwardHeader(const Route& route, Handler handler) {
  const Header* header = HeaderOf<Header>(route.source);
  if (!header) return;
  CSequenceBase* builder = Select(IdOf(route));
  if (!builder) return;
  const int64_t offset = builder->PesStartOf(Base(route.source->GetEvent()->GetOffset()));
  (builder->*handler)(offset, *header);
}

template <class Header, class Handler>
void NotifyHandler::ForwardPicture(const Route& route, Handler handler) {
  const Header* header = HeaderOf<Header>(route.source);
  if (!header) return;
  CSequenceBase* builder = Select(IdOf(route));
  if (!builder) return;
  const CStreamState::PesStart start = builder->TakePesStart(Base(route.source->GetEvent()->GetOffset()));
  (builder->*handler)(start.offset, *header, start.time);
}

template <class Header, class Handler>
void NotifyHandler::ForwardH264Header(SPL_H264::H264Stream& stream, const SPL::BaseEventParser<Header>& event,
                                      Handler handler) {
  const Header* header = event.GetHeader();
  if (!header) return;
  CSequenceBase* builder = Select(stream.GetStreamID());
  if (!builder) return;
  (builder->*handler)(builder->PesStartOf(Base(event.GetOffset())), *header);
}

SPL::StreamID NotifyHandler::IdOf(const Route& route) {
  return route.stream ? route.stream->GetStreamID() : SPL::StreamID{};
}

NotifyHandler::Route NotifyHandler::Tell(SPL::StreamStateHelper* source) {
  Route route;
  route.source = source;
  route.stream = dynamic_cast<SPL::BaseStream*>(source);
  route.pva = dynamic_cast<SPL_PVA::PVAEStream*>(source);
  const std::pair<bool, uint32_t> classes[] = {
      {dynamic_cast<SPL_SS::SSESStream*>(source) != nullptr, Class_SsEsStream},
      {route.pva != nullptr, Class_PvaEStream},
      {dynamic_cast<SPL_VES::VESStream*>(source) != nullptr, Class_Ves},
      {dynamic_cast<SPL_MPEG4::MPEG4Stream*>(source) != nullptr, Class_Mpeg4},
      {dynamic_cast<SPL_VC1::VC1Stream*>(source) != nullptr, Class_Vc1},
      {dynamic_cast<SPL_H263::H263Stream*>(source) != nullptr, Class_H263},
      {dynamic_cast<SPL_AC3::AC3Stream*>(source) != nullptr, Class_Ac3},
      {dynamic_cast<SPL_AES::AESStream*>(source) != nullptr, Class_Aes},
      {dynamic_cast<SPL_AAC::AACStream*>(source) != nullptr, Class_Aac},
      {dynamic_cast<SPL_LPCM::LPCMStream*>(source) != nullptr, Class_Lpcm},
  };
  for (const auto& [is, flag] : classes)
    if (is) route.classes |= flag;
  return route;
}

size_t NotifyHandler::RouteOf(SPL::StreamStateHelper* source) {
  for (size_t i = 0; i < routes_.size(); ++i)
    if (routes_[i].source == source) return i;
  routes_.push_back(Tell(source));
  return routes_.size() - 1;
}

NotifyHandler::Heard NotifyHandler::HeardOf(SPL::StreamStateHelper* source, const void* tag) {
  constexpr size_t kMask = std::tuple_size_v<decltype(heard_)> - 1;
  static_assert((kMask & (kMask + 1)) == 0, "a power of two slots");
  const auto key = reinterpret_cast<uintptr_t>(source) ^ reinterpret_cast<uintptr_t>(tag);
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 58) & kMask;
  for (;; i = (i + 1) & kMask) {
    if (heard_[i].source == source && heard_[i].tag == tag) return heard_[i];
    if (!heard_[i].tag) break;
  }
  Heard told{source, tag, ClassOfTag(tag), 0};
  // A unit of no use tells no route: its source is not followed.
  if (told.tagClass != 0) told.route = RouteOf(source);
  if (heardCount_ < (kMask + 1) * 3 / 4) {
    heard_[i] = told;
    ++heardCount_;
  }
  return told;
}

uint64_t NotifyHandler::StatesHeard(const SPL::StreamStateHelper& source) const {
  if (dynamic_cast<const SPL_PS::PSProgramStream*>(&source)) return SPL::StateBit(SPL_PS::ProgramStream_NewStream);
  if (dynamic_cast<const SPL_TS::TSTransportStream*>(&source))
    return SPL::StateBit(SPL_TS::TransportStream_NewPIDStream);
  return SPL::kAllStates;
}

void NotifyHandler::Listen(SPL::StreamStateHelper* source) {
  if (!source) return;
  bool known = false;
  for (Route& route : routes_) {
    if (route.source == source) {
      route = Tell(source);
      known = true;
    }
  }
  if (!known) routes_.push_back(Tell(source));
  source->AddListener(this);
}

uint32_t NotifyHandler::TellTag(const void* tag) {
  if (tag == Tag<SPL_SS::SSHdrPacket>()) return Class_SsEsStream;
  if (tag == Tag<SPL_PVA::PVAHdr>()) return Class_PvaEStream;
  if (IsVesTag(tag)) return Class_Ves;
  if (IsMpeg4Tag(tag)) return Class_Mpeg4;
  if (IsVc1Tag(tag)) return Class_Vc1;
  if (tag == Tag<SPL_H263::H263HdrPicture>()) return Class_H263;
  if (tag == Tag<SPL_AC3::AC3Hdr>()) return Class_Ac3;
  if (tag == Tag<SPL_AES::AESHdr>()) return Class_Aes;
  if (tag == Tag<SPL_AAC::AACHdr>()) return Class_Aac;
  if (tag == Tag<SPL_LPCM::LPCMHdr>()) return Class_Lpcm;
  return 0;
}

uint32_t NotifyHandler::ClassOfTag(const void* tag) {
  constexpr size_t kMask = std::tuple_size_v<decltype(tagClasses_)> - 1;
  static_assert((kMask & (kMask + 1)) == 0, "a power of two slots");
  // The tags are neighbouring bytes: Fibonacci hashing spreads them.
  size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(tag) * 0x9E3779B97F4A7C15ull) >> 58) & kMask;
  for (;; i = (i + 1) & kMask) {
    if (tagClasses_[i].tag == tag) return tagClasses_[i].classes;
    if (!tagClasses_[i].tag) break;
  }
  const uint32_t classes = TellTag(tag);
  if (tagClassCount_ < (kMask + 1) * 3 / 4) {
    tagClasses_[i] = {tag, classes};
    ++tagClassCount_;
  }
  return classes;
}

// A stream's route is looked up only for a header the index uses, and its
// id read only for a unit that goes to a builder. Flattened: the tag's class,
// the route and the builder are found in line, once per unit.
[[gnu::flatten]] void NotifyHandler::OnUnit(SPL::StreamStateHelper* source, int32_t state, SPL::BaseEvent* event, const void* tag) {
  // Payload bytes and units without a header: no stream followed here
  // announces one the index uses.
  if (!tag) return;
  const Heard heard = HeardOf(source, tag);
  const uint32_t tagClass = heard.tagClass;
  if (tagClass == 0) return;
  // A copy: the handlers below never add a route, but nothing here should
  // rely on that.
  const Route route = routes_[heard.route];
  if ((route.classes & tagClass) == 0) return;

  switch (tagClass) {
    // Multiplexes: the packet starts that entries point at (a PES
    // packet's come by OnPacketHeader).
    case Class_SsEsStream:
      if (const auto* header = HeaderOf<SPL_SS::SSHdrPacket>(source); header && state == SPL_SS::SSESStream_Header)
        OnSsPacketHeader(event->GetOffset(), *header, IdOf(route));
      return;
    case Class_PvaEStream:
      if (const auto* header = HeaderOf<SPL_PVA::PVAHdr>(source); header && state == SPL_PVA::PVAEStream_Header)
        OnPvaHeader(event->GetOffset(), *header, route.pva->audio_PTS, IdOf(route));
      return;

    // Elementary streams.
    case Class_Ves:
      switch (state) {
        case SPL_VES::SeqHdr: ForwardHeader<SPL_VES::VESSeqHdr>(route, &CSequenceBase::OnSequenceHeader); break;
        case SPL_VES::SeqExt: ForwardHeader<SPL_VES::VESSeqExt>(route, &CSequenceBase::OnSequenceExtension); break;
        case SPL_VES::Gop: ForwardHeader<SPL_VES::VESGop>(route, &CSequenceBase::OnGop); break;
        case SPL_VES::PictureHdr: ForwardPicture<SPL_VES::VESPictureHdr>(route, &CSequenceBase::OnPictureHeader); break;
        case SPL_VES::PictureCodingExt:
          ForwardHeader<SPL_VES::VESPictureCodingExt>(route, &CSequenceBase::OnPictureCodingExtension);
          break;
        default: break;
      }
      return;
    // H.264 units come by the stream's direct calls (OnH264Slice and the rest).
    case Class_Mpeg4:
      if (state == SPL_MPEG4::VidObjLayer) {
        ForwardHeader<SPL_MPEG4::MPEG4HdrVidObjLayer>(route, &CSequenceBase::OnMpeg4Vol);
      } else if (state == SPL_MPEG4::VidObjPlane) {
        ForwardPicture<SPL_MPEG4::MPEG4HdrVidObjPlane>(route, &CSequenceBase::OnMpeg4Vop);
      } else if (CSequenceBase* builder = Select(IdOf(route))) {
        builder->OnMpeg4OtherUnit(builder->PesStartOf(Base(event->GetOffset())));
      }
      return;
    case Class_Vc1:
      switch (state) {
        case SPL_VC1::SequenceLayer:
          ForwardHeader<SPL_VC1::VC1HdrSequenceLayer>(route, &CSequenceBase::OnVc1Sequence);
          break;
        case SPL_VC1::PictureLayer: ForwardHeader<SPL_VC1::VC1HdrPictureLayer>(route, &CSequenceBase::OnVc1Picture); break;
        case SPL_VC1::EntryPoint: ForwardHeader<SPL_VC1::VC1HdrEntryPoint>(route, &CSequenceBase::OnVc1EntryPoint); break;
        default: break;
      }
      return;
    case Class_H263:
      if (state == SPL_H263::PictureHdr) ForwardHeader<SPL_H263::H263HdrPicture>(route, &CSequenceBase::OnH263Picture);
      return;

    // Audio: the frame header is the unit's first state.
    case Class_Ac3:
      if (state == 0) ForwardPicture<SPL_AC3::AC3Hdr>(route, &CSequenceBase::OnAc3Header);
      return;
    case Class_Aes:
      if (state == 0) ForwardPicture<SPL_AES::AESHdr>(route, &CSequenceBase::OnMpegAudioHeader);
      return;
    case Class_Aac:
      if (state == 0) ForwardPicture<SPL_AAC::AACHdr>(route, &CSequenceBase::OnAacHeader);
      return;
    case Class_Lpcm:
      if (state == 0) ForwardPicture<SPL_LPCM::LPCMHdr>(route, &CSequenceBase::OnLpcmHeader);
      return;
    default: return;
  }
}

void NotifyHandler::OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) {
  const int32_t pid = header.GetPID();
  // The usual packet, of the last one's PID with the offset base at hand,
  // makes no call but the list's: nothing to save around one.
  if (pid == lastPacketPid_ && offsetBaseCell_) {
    if (lastPacketBuilder_) SPL_INDEX::AddTsPacketStart(*lastPacketBuilder_, offset + *offsetBaseCell_);
    return;
  }
  OnTsPacketAnyPid(offset, pid);
}

void NotifyHandler::OnTsPackets(int64_t offset, const uint8_t* packets, uint32_t stride, uint32_t count,
                                SPL_TS::TSPacketHdr& header) {
  // A run of the last packet's PID: its starts in one go.
  if (SPL_TS::TSPacketHdr::PIDOf(packets) == lastPacketPid_ && offsetBaseCell_) {
    if (lastPacketBuilder_) lastPacketBuilder_->AddPacketStarts(offset + *offsetBaseCell_, stride, count);
    return;
  }
  TSPacketSink::OnTsPackets(offset, packets, stride, count, header);
}

void NotifyHandler::OnTsPacketAnyPid(int64_t offset, int32_t pid) {
  if (pid != lastPacketPid_) {
    lastPacketBuilder_ = Select(SPL::StreamID(0, 0, 0, pid, true));
    lastPacketPid_ = pid;
  }
  if (lastPacketBuilder_) SPL_INDEX::AddTsPacketStart(*lastPacketBuilder_, Base(offset));
}

void NotifyHandler::OnPsPesHeader(int64_t offset, const SPL_PS::PSPesPacket& header, const SPL::StreamID& id) {
  if (CSequenceBase* builder = Select(id)) SPL_INDEX::AddPsPesStart(*builder, Base(offset), header);
}

void NotifyHandler::OnSsPacketHeader(int64_t offset, const SPL_SS::SSHdrPacket& header, const SPL::StreamID& id) {
  if (CSequenceBase* builder = Select(id)) SPL_INDEX::AddSsPacketStart(*builder, Base(offset), header);
}

void NotifyHandler::OnPvaHeader(int64_t offset, const SPL_PVA::PVAHdr& header, int64_t time,
                                const SPL::StreamID& id) {
  if (CSequenceBase* builder = Select(id)) SPL_INDEX::AddPvaStart(*builder, Base(offset), header, time);
}

// Flattened as OnUnit: every slice comes here, the builder mostly the one
// selected last.
[[gnu::flatten]] void NotifyHandler::OnH264Slice(SPL_H264::H264Stream& stream,
                                const SPL::BaseEventParser<SPL_H264::H264HdrSlice>& event) {
  const SPL_H264::H264HdrSlice* header = event.GetHeader();
  if (!header) return;
  CSequenceBase* builder = Select(stream.GetStreamID());
  if (!builder) return;
  const CStreamState::PesStart start = builder->TakePesStart(Base(event.GetOffset()));
  builder->OnH264Slice(start.offset, *header, start.time);
}

void NotifyHandler::OnH264AccessUD(SPL_H264::H264Stream& stream,
                                   const SPL::BaseEventParser<SPL_H264::H264HdrAccessUD>& event) {
  ForwardH264Header(stream, event, &CSequenceBase::OnH264AccessUnitDelimiter);
}

void NotifyHandler::OnH264SeqParSet(SPL_H264::H264Stream& stream,
                                    const SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>& event) {
  const SPL_H264::H264HdrSeqParSet* header = event.GetHeader();
  if (!header) return;
  CSequenceBase* builder = Select(stream.GetStreamID());
  if (!builder) return;
  builder->OnH264SpsUnit(builder->PesStartOf(Base(event.GetOffset())), *header, event.GetData(), event.GetSize());
}

void NotifyHandler::OnH264PictParSet(SPL_H264::H264Stream& stream,
                                     const SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>& event) {
  ForwardH264Header(stream, event, &CSequenceBase::OnH264Pps);
}

void NotifyHandler::OnH264SEI(SPL_H264::H264Stream& stream, const SPL::BaseEventParser<SPL_H264::H264HdrSEI>& event) {
  ForwardH264Header(stream, event, &CSequenceBase::OnH264Sei);
}

void NotifyHandler::OnPacketHeader(SPL::BaseStream& stream, const SPL::BaseEventParser<SPL_PS::PSPesPacket>& event) {
  if (const SPL_PS::PSPesPacket* header = event.GetHeader()) OnPsPesHeader(event.GetOffset(), *header, stream.GetStreamID());
}

void NotifyHandler::OnNewStream(SPL::BaseStream* child) {
  if (!child) return;
  CreateBuilder(child->GetStreamID(), child->GetProbe());
  // Only the indexed stream's own headers are of use: the payload of the
  // others (audio, later video streams) is passed over unparsed, and their
  // packets are not heard (a stream without a builder never gets one).
  // Their packet headers are still parsed, as the multiplex needs them.
  if (!FindBuilder(child->GetStreamID())) {
    child->SetInnerParsing(false);
    return;
  }
  ListenTo(child);
  if (SPL::BaseStream* inner = child->GetInnerStream()) ListenTo(inner);
}

void NotifyHandler::ListenTo(SPL::BaseStream* stream) { Listen(dynamic_cast<SPL::StreamStateHelper*>(stream)); }

void NotifyHandler::OnNewPid(SPL_TS::TSStreamPID& pid) { Listen(&pid.GetProgramStream()); }

CSequenceBase* NotifyHandler::Select(const SPL::StreamID& id) {
  // The builders' map finds ids by their order (a transport-stream id by
  // its PID alone), so an id the map would find under the selected builder
  // keeps it.
  if (current_) {
    if (!(id < current_->GetStreamID()) && !(current_->GetStreamID() < id)) return current_;
    // The only builder is the selected one: no other id has one. Units of
    // the other streams (audio, further PIDs) come between the indexed
    // stream's all the time.
    if (builders_.size() == 1) return nullptr;
  }
  auto it = builders_.find(id);
  current_ = it == builders_.end() ? nullptr : it->second.get();
  return current_;
}

CSequenceBase* NotifyHandler::FindBuilder(const SPL::StreamID& id) const {
  auto it = builders_.find(id);
  return it == builders_.end() ? nullptr : it->second.get();
}

std::optional<SPL::StreamID> NotifyHandler::GetIndexedStream() const {
  std::lock_guard guard(mapLock_);
  if (builders_.empty()) return std::nullopt;
  return builders_.begin()->first;
}

void NotifyHandler::SetMode(int mode) {
  for (auto& [id, builder] : builders_) builder->SetMode(mode);
}

void NotifyHandler::CreateBuilder(const SPL::StreamID& id, const SPL::BaseStreamDetector* probe) {
  std::lock_guard guard(mapLock_);
  if (!builders_.empty() || !probe) return;
  std::unique_ptr<CSequenceBase> builder;
  if (const auto* ves = dynamic_cast<const SPL_VES::VESStreamDetector*>(probe))
    builder.reset(new (std::nothrow) CSequenceMPEG2(id, ves));
  else if (const auto* h264 = dynamic_cast<const SPL_H264::H264StreamDescriptor*>(probe))
    builder.reset(new (std::nothrow) CSequenceH264(id, h264));
  else if (const auto* mpeg4 = dynamic_cast<const SPL_MPEG4::MPEG4StreamDescriptor*>(probe))
    builder.reset(new (std::nothrow) CSequenceMPEG4(id, mpeg4));
  else if (const auto* vc1 = dynamic_cast<const SPL_VC1::VC1StreamDescriptor*>(probe))
    builder.reset(new (std::nothrow) CSequenceVC1(id, vc1));
  else if (const auto* h263 = dynamic_cast<const SPL_H263::H263StreamDescriptor*>(probe))
    builder.reset(new (std::nothrow) CSequenceH263(id, h263));
  if (!builder) return;
  offsetBaseCell_ = analyzer_->GetOffsetBaseCell();
  builders_.emplace(id, std::move(builder));
  lastPacketPid_ = -1;
  builderCount_.store(static_cast<int>(builders_.size()), std::memory_order_release);
}

void NotifyHandler::DeleteBuilders() {
  std::lock_guard guard(mapLock_);
  current_ = nullptr;
  lastPacketPid_ = -1;
  // The streams go with their processor, which goes with the builders.
  routes_.clear();
  heard_ = {};
  heardCount_ = 0;
  builders_.clear();
  builderCount_.store(0, std::memory_order_release);
}

int64_t NotifyHandler::GetAccessUnitsProcessed() const {
  std::lock_guard guard(mapLock_);
  for (const auto& [id, builder] : builders_)
    if (int64_t count = builder->GetAccessUnitCount()) return count;
  return 0;
}

HRESULT NotifyHandler::FinishAndWrite(CIndexFile& file) {
  bool damaged = false;
  for (auto& [id, builder] : builders_) {
    HRESULT hr = builder->WriteIndex(file);
    if (FAILED(hr)) return hr;
    damaged |= builder->GetDamagedHeaderCount() > 0;
  }
  return damaged ? S_INDEX_DAMAGED_STREAM : S_OK;
}

#include "outside/quellmar/spl_demuxer.h"

#include <algorithm>
#include <new>

#include "indexbuilder/spl_variant/container_processors.h"
#include "indexbuilder/spl_variant/packet_starts.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/base_event_parser.h"
#include "spl/h263/h263_stream_descriptor.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/lpcm/lpcm_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/pva/pva_e_stream.h"
#include "spl/ss/ss_hdr_packet.h"
#include "spl/stream_state_helper.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ts/ts_stream_pid.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/ves/ves_stream_detector.h"

namespace quellmar {

using outside::AudioCodec;
using outside::VideoCodec;

namespace {

// The processor parses what it is given at once: pieces are gathered to
// this size first, so tiny reads do not cost a parse each.
constexpr size_t kParseChunk = 64 * 1024;
// Bytes held that the processor will not take (it waits for a unit that
// never completes): past this they are passed over, as the index builder
// does when its buffer fills.
constexpr size_t kMaxHeld = 4u << 20;

template <class Header>
const Header* HeaderOf(SPL::BaseEvent* event) {
  auto* e = SPL::HeaderEventOf<Header>(event);
  return e ? e->GetHeader() : nullptr;
}

// The class and codec of a final stream, from the probe that detected it.
DemuxStream Classify(const SPL::BaseStreamDetector* probe, int32_t tsStreamType) {
  DemuxStream s;
  auto video = [&](VideoCodec codec) {
    s.cls = StreamClass::Video;
    s.video = codec;
  };
  auto audio = [&](AudioCodec codec) {
    s.cls = StreamClass::Audio;
    s.audio = codec;
  };
  // MPEG-1 and MPEG-2 video are told apart by the headers the first
  // picture brings; both are cut into pictures alike.
  if (dynamic_cast<const SPL_VES::VESStreamDetector*>(probe))
    video(tsStreamType == 0x01 ? VideoCodec::Mpeg1 : VideoCodec::Mpeg2);
  else if (dynamic_cast<const SPL_H264::H264StreamDescriptor*>(probe))
    video(VideoCodec::H264);
  else if (dynamic_cast<const SPL_MPEG4::MPEG4StreamDescriptor*>(probe))
    video(VideoCodec::Mpeg4);
  else if (dynamic_cast<const SPL_VC1::VC1StreamDescriptor*>(probe))
    video(VideoCodec::Vc1);
  else if (dynamic_cast<const SPL_H263::H263StreamDescriptor*>(probe))
    video(VideoCodec::H263);
  else if (dynamic_cast<const SPL_AES::AESStreamDescriptor*>(probe))
    audio(tsStreamType == 0x04 ? AudioCodec::Mpeg2 : AudioCodec::Mpeg1);
  else if (dynamic_cast<const SPL_AC3::AC3StreamDescriptor*>(probe))
    audio(AudioCodec::Ac3);
  else if (dynamic_cast<const SPL_AAC::AACStreamDescriptor*>(probe))
    audio(AudioCodec::Aac);
  else if (dynamic_cast<const SPL_LPCM::LPCMStreamDescriptor*>(probe))
    audio(AudioCodec::Lpcm);
  return s;
}

SPL_INDEX::E_Container ToIndexContainer(Container container) {
  switch (container) {
    case Container::Program: return SPL_INDEX::E_Container::ProgramStream;
    case Container::System: return SPL_INDEX::E_Container::SystemStream;
    case Container::Pva: return SPL_INDEX::E_Container::PVA;
    default: return SPL_INDEX::E_Container::TransportStream;
  }
}

}  // namespace

// One stream that is delivered: its packet starts, and the PES packet its
// payload belongs to.
struct SplDemuxer::Stream {
  Stream(const SPL::StreamID& id, SPL::StreamStateHelper* helper) : starts(id), helper(helper) {}
  PesStarts starts;
  SPL::StreamStateHelper* helper;          // announces the packets
  SPL::StreamStateHelper* inner = nullptr;  // announces a video stream's units
  DemuxStream info;
  // Bytes of a DVD sub-stream header that open each PES payload of private
  // stream 1 (not part of the audio).
  uint32_t payloadSkip = 0;
  uint32_t skipLeft = 0;
  bool started = false;  // a PES header was seen since the last reset
  bool pesStart = false;
  int64_t packetOffset = 0;
  std::optional<int64_t> pts;
};

std::unique_ptr<SplDemuxer> SplDemuxer::Make(Container container, uint32_t packetSize, VideoCodec video, Sink sink) {
  std::unique_ptr<SplDemuxer> made(new (std::nothrow) SplDemuxer(container, std::move(sink)));
  if (!made) return nullptr;
  if (container == Container::Elementary) {
    made->video_ = video;
    made->elementary_ = MakeElementaryProcessor(video, made.get());
    return made->elementary_.processor ? std::move(made) : nullptr;
  }
  made->processor_ =
      SPL_INDEX::MakeContainerProcessor(ToIndexContainer(container), static_cast<uint8_t>(packetSize));
  if (!made->processor_) return nullptr;
  made->processor_->Listen(made.get());
  return made;
}

SplDemuxer::SplDemuxer(Container container, Sink sink) : container_(container), sink_(std::move(sink)) {}

SplDemuxer::~SplDemuxer() = default;

SPL::ParserProcessorBase& SplDemuxer::Processor() {
  return processor_ ? processor_->Processor() : *elementary_.processor;
}

// Beyond what the index builder waits for, every stream seen must be
// detected: audio streams get outputs too.
bool SplDemuxer::DetectionComplete() {
  return !processor_ || (processor_->IsPreScanComplete() && processor_->IsDetected(false));
}

bool SplDemuxer::AwaitsNamedVideo() { return processor_ && processor_->AwaitsNamedVideo(); }

bool SplDemuxer::EndDetection() {
  if (!processor_) {
    // The one stream of an elementary stream, known from the start.
    if (streams_.empty()) {
      auto stream = std::make_unique<Stream>(SPL::StreamID{}, nullptr);
      stream->inner = elementary_.stream;
      stream->info = DemuxStream{0, StreamClass::Video, video_, AudioCodec::Other};
      streams_.push_back(std::move(stream));
      if (sink_.stream) sink_.stream(streams_.back()->info);
    }
    return true;
  }
  if (!processor_->IsDetected(true)) return false;
  processor_->EndDetection();
  return !streams_.empty();
}

bool SplDemuxer::RestartLateDetection() { return processor_ && processor_->RestartLateDetection(); }

void SplDemuxer::Reset() {
  Processor().Reset();
  buffer_.clear();
  read_ = 0;
  any_ = false;
  skip_ = 0;
  for (auto& s : streams_) {
    s->starts.ClearStarts();
    s->started = s->pesStart = false;
    s->skipLeft = 0;
  }
}

void SplDemuxer::Feed(int64_t offset, const uint8_t* data, size_t size) {
  const int64_t next = bufferOffset_ + static_cast<int64_t>(buffer_.size() - read_) + static_cast<int64_t>(skip_);
  const bool restart = !any_ || offset != next;
  if (restart) {
    Reset();
    bufferOffset_ = offset;
    any_ = true;
  }
  // An elementary stream's bytes are its payload, handed on before the
  // units the parse finds in them.
  if (!processor_ && !streams_.empty() && size > 0 && sink_.payload)
    sink_.payload(DemuxPayload{0, data, size, offset, offset, restart, std::nullopt});
  if (skip_ > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(skip_, size));
    skip_ -= n;
    data += n;
    size -= n;
    bufferOffset_ += static_cast<int64_t>(n);
  }
  if (size == 0) return;
  buffer_.insert(buffer_.end(), data, data + size);
  Run(false);
}

void SplDemuxer::Finish() {
  if (any_) Run(true);
  Processor().Flush();
}

void SplDemuxer::Run(bool last) {
  SPL::ParserProcessorBase& processor = Processor();
  const size_t held = buffer_.size() - read_;
  const uint8_t* data = buffer_.data() + read_;
  if (last) {
    processor.ProcessLast(bufferOffset_, data, static_cast<uint32_t>(held));
    bufferOffset_ += static_cast<int64_t>(held);
    buffer_.clear();
    read_ = 0;
    return;
  }
  if (held < kParseChunk) return;
  processor.Process(bufferOffset_, data, static_cast<uint32_t>(held), false);
  if (const uint32_t pending = processor.GetPending(); pending > 0) {
    // The processor passes over a unit that runs past what it was given.
    bufferOffset_ += static_cast<int64_t>(held);
    skip_ = pending;
    buffer_.clear();
    read_ = 0;
    return;
  }
  size_t processed = std::min<size_t>(processor.GetProcessed(), held);
  if (processed == 0 && held > kMaxHeld) processed = held;
  read_ += processed;
  bufferOffset_ += static_cast<int64_t>(processed);
  // Keep only the tail the processor left, at the front.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(read_));
  read_ = 0;
}

// ---- listening ---------------------------------------------------------------

// Transport packet starts place the PES packets of the streams delivered.
void SplDemuxer::OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) {
  const uint16_t pid = header.GetPID();
  for (auto& s : streams_)
    if (s->starts.GetStreamID().pid == pid) SPL_INDEX::AddTsPacketStart(s->starts, offset);
}

void SplDemuxer::OnUnit(SPL::StreamStateHelper* source, int32_t state, SPL::BaseEvent* event, const void* tag) {
  bool inner = false;
  Stream* stream = Find(source, &inner);
  if (!stream) return;
  if (inner) {
    if (sink_.unit) sink_.unit(stream->info.key, source, processor_ ? &stream->starts : nullptr);
    return;
  }
  // Every packet stream announces its header as state 0 and its payload,
  // which carries no header, as state 1.
  if (state == 0 && tag)
    OnHeader(*stream, source, event);
  else if (state == 1 && !tag)
    OnPayload(*stream, *event);
}

SplDemuxer::Stream* SplDemuxer::Find(SPL::StreamStateHelper* source, bool* inner) {
  auto matches = [&](const Stream& s) {
    if (s.helper != source && s.inner != source) return false;
    if (inner) *inner = s.inner == source;
    return true;
  };
  if (last_ && matches(*last_)) return last_;
  for (auto& s : streams_)
    if (matches(*s)) return last_ = s.get();
  return nullptr;
}

void SplDemuxer::OnHeader(Stream& stream, SPL::StreamStateHelper* source, SPL::BaseEvent* event) {
  const int64_t offset = event->GetOffset();
  std::optional<int64_t> pts;
  if (const auto* pes = HeaderOf<SPL_PS::PSPesPacket>(event)) {
    SPL_INDEX::AddPsPesStart(stream.starts, offset, *pes);
    if (pes->has_PTS) pts = pes->PTS;
    if (pes->has_PTS && pes->has_DTS) stream.starts.AddDts(stream.starts.PesStartOf(offset), pes->DTS);
  } else if (const auto* ss = HeaderOf<SPL_SS::SSHdrPacket>(event)) {
    SPL_INDEX::AddSsPacketStart(stream.starts, offset, *ss);
    if (ss->has_PTS) pts = ss->PTS;
    if (ss->has_PTS && ss->has_DTS) stream.starts.AddDts(stream.starts.PesStartOf(offset), ss->DTS);
  } else if (const auto* pva = HeaderOf<SPL_PVA::PVAHdr>(event)) {
    auto* es = dynamic_cast<SPL_PVA::PVAEStream*>(source);
    const int64_t audioTime = es && es->audio_PTS != SPL_PVA::PVAEStream::kNoTime ? es->audio_PTS : kMissingTime;
    SPL_INDEX::AddPvaStart(stream.starts, offset, *pva, audioTime);
    if (pva->PTS_flag)
      pts = pva->PTS;
    else if (audioTime != kMissingTime)
      pts = audioTime;
  } else {
    return;
  }
  stream.packetOffset = stream.starts.PesStartOf(offset);
  stream.pts = pts;
  stream.pesStart = true;
  stream.started = true;
  stream.skipLeft = stream.payloadSkip;
}

void SplDemuxer::OnPayload(Stream& stream, const SPL::BaseEvent& event) {
  if (!stream.started) return;
  const uint8_t* data = event.GetData();
  size_t size = event.GetSize();
  const uint32_t skip = std::min<uint32_t>(stream.skipLeft, static_cast<uint32_t>(size));
  stream.skipLeft -= skip;
  data += skip;
  size -= skip;
  if (size == 0 && !stream.pesStart) return;
  if (sink_.payload)
    sink_.payload(DemuxPayload{stream.info.key, data, size, event.GetOffset() + skip, stream.packetOffset, stream.pesStart,
                               stream.pesStart ? stream.pts : std::nullopt});
  stream.pesStart = false;
}

void SplDemuxer::OnNewPid(SPL_TS::TSStreamPID& pid) {
  pidTypes_.emplace_back(pid.GetPID(), pid.GetStreamType());
  ContainerListener::OnNewPid(pid);
}

void SplDemuxer::OnNewStream(SPL::BaseStream* child) {
  auto* helper = dynamic_cast<SPL::StreamStateHelper*>(child);
  if (!helper || Find(helper)) return;
  const SPL::StreamID& id = child->GetStreamID();
  int32_t tsType = 0;
  for (const auto& [pid, type] : pidTypes_)
    if (id.isTS && pid == id.pid) tsType = type;
  DemuxStream info = Classify(child->GetProbe(), tsType);
  if (info.cls == StreamClass::Unknown) return;
  info.key = id.isTS ? id.pid : uint32_t{id.streamId} | uint32_t{id.subStreamId} << 8;
  auto stream = std::make_unique<Stream>(id, helper);
  stream->info = info;
  if (!id.isTS && SPL::IsPrivateStream1(id)) {
    if (info.audio == AudioCodec::Ac3) stream->payloadSkip = 4;  // sub-stream id, frame count, pointer
    if (info.audio == AudioCodec::Lpcm) stream->payloadSkip = 7;  // and the LPCM header
  }
  helper->AddListener(this);
  if (info.cls == StreamClass::Video) {
    stream->inner = dynamic_cast<SPL::StreamStateHelper*>(child->GetInnerStream());
    if (stream->inner) stream->inner->AddListener(this);
  }
  streams_.push_back(std::move(stream));
  last_ = nullptr;
  if (sink_.stream) sink_.stream(info);
}

}  // namespace quellmar

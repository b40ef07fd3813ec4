#include "outside/quellmar/demux_session.h"

#include <algorithm>

namespace quellmar {
namespace {

using outside::VideoCodec;

constexpr size_t kPrescanStep = 65'536;

// The bytes of a first picture before its picture data: what a decoder
// must see before anything else. For H.264, the parameter sets the unit
// holds, wherever they stand in it. For MPEG-1/2, from the sequence
// header on: a stream cut inside a picture brings that picture's tail in
// front of it.
std::vector<uint8_t> LeadingHeaders(VideoCodec codec, const std::vector<uint8_t>& unit) {
  std::vector<uint8_t> out;
  const bool mpeg = codec == VideoCodec::Mpeg1 || codec == VideoCodec::Mpeg2;
  std::optional<size_t> sequence;
  for (size_t i = 0; i + 4 <= unit.size(); ++i) {
    if (unit[i] != 0 || unit[i + 1] != 0 || unit[i + 2] != 1) continue;
    const uint8_t code = unit[i + 3];
    if (codec == VideoCodec::H264) {
      const uint8_t type = code & 0x1F;
      // A capture cut mid-stream lumps the slices before its first
      // parameter sets into its first unit: the sets after them still
      // count, so slices are stepped over rather than ending the search.
      if (type == 1 || type == 5) continue;
      if (type == 7 || type == 8) {
        size_t end = i + 3;
        while (end + 3 <= unit.size() && !(unit[end] == 0 && unit[end + 1] == 0 && unit[end + 2] == 1)) ++end;
        if (end + 3 > unit.size()) end = unit.size();
        while (end > i + 3 && unit[end - 1] == 0) --end;
        out.insert(out.end(), unit.begin() + static_cast<ptrdiff_t>(i), unit.begin() + static_cast<ptrdiff_t>(end));
      }
      continue;
    }
    if (mpeg && code == 0xB3 && !sequence) sequence = i;
    const bool picture = mpeg ? (code == 0x00 || code == 0xB8)
                         : codec == VideoCodec::Mpeg4 ? (code == 0xB6 || code == 0xB3)
                         : codec == VideoCodec::Vc1   ? code == 0x0D
                                                      : true;
    if (picture) {
      out.assign(unit.begin() + static_cast<ptrdiff_t>(sequence.value_or(0)), unit.begin() + static_cast<ptrdiff_t>(i));
      return out;
    }
  }
  return codec == VideoCodec::H264 ? out : std::vector<uint8_t>{};
}

// Whether the headers a picture brings are what a decoder needs to start:
// a stream cut mid-way has pictures before its first sequence header (or
// H.264 sequence parameter set), and those of the first picture that
// brings one are the stream's.
bool StartsDecoding(VideoCodec codec, const std::vector<uint8_t>& headers) {
  if (codec != VideoCodec::H264 && codec != VideoCodec::Mpeg1 && codec != VideoCodec::Mpeg2) return true;
  for (size_t i = 0; i + 3 < headers.size(); ++i) {
    if (headers[i] != 0 || headers[i + 1] != 0 || headers[i + 2] != 1) continue;
    if (codec == VideoCodec::H264 ? (headers[i + 3] & 0x1F) == 7 : headers[i + 3] == 0xB3) return true;
  }
  return false;
}

// MPEG-2 when the sequence header is followed by its extension.
VideoCodec MpegVersion(const std::vector<uint8_t>& headers) {
  for (size_t i = 4; i + 4 <= headers.size(); ++i)
    if (headers[i] == 0 && headers[i + 1] == 0 && headers[i + 2] == 1)
      return headers[i + 3] == 0xB5 ? VideoCodec::Mpeg2 : VideoCodec::Mpeg1;
  return VideoCodec::Mpeg1;
}

REFERENCE_TIME MpegFrameDuration(uint8_t code) {
  static constexpr REFERENCE_TIME kDurations[16] = {0,      417084, 416667, 400000, 333667, 333333,
                                                    200000, 166833, 166667, 0,      0,      0,
                                                    0,      0,      0,      0};
  return kDurations[code & 15];
}

}  // namespace

DemuxSession::DemuxSession(const ProbeResult& probe) : probe_(probe) {}

std::optional<size_t> DemuxSession::IndexOf(uint32_t key) const {
  for (size_t i = 0; i < outputs_.size(); ++i)
    if (outputs_[i].stream.key == key) return i;
  return std::nullopt;
}

void DemuxSession::OnStream(const DemuxStream& stream) {
  if (delivering_) return;
  found_.push_back(stream);
  if (stream.cls == StreamClass::Video) {
    OutputStream out;
    out.stream = stream;
    outputs_.push_back(out);
    firstHeaders_.emplace_back();
    origins_.emplace_back(*stream.video);
    const size_t index = outputs_.size() - 1;
    // The cutter and its rules live as long as the session: what they
    // learn of the stream (parameter sets, the layer) holds for every pass.
    cuts_.push_back(std::make_unique<VideoCut>(
        *stream.video, [this, index](PictureUnit&& unit) { OnPicture(index, std::move(unit)); }));
  }
}

void DemuxSession::OnPicture(size_t index, PictureUnit&& unit) {
  if (delivering_) {
    if (sink_.picture) sink_.picture(index, std::move(unit));
    return;
  }
  origins_[index].Push(unit);
  if (firstHeaders_[index]) return;
  const VideoCodec codec = *outputs_[index].stream.video;
  std::vector<uint8_t> headers = LeadingHeaders(codec, unit.bytes);
  if (StartsDecoding(codec, headers)) firstHeaders_[index] = std::move(headers);
}

void DemuxSession::OnUnit(uint32_t key, SPL::StreamStateHelper* source, PesStarts* starts) {
  const std::optional<size_t> index = IndexOf(key);
  if (index && *index < cuts_.size() && cuts_[*index]) cuts_[*index]->events.OnUnit(source, starts);
}

void DemuxSession::OnPayload(const DemuxPayload& payload) {
  const std::optional<size_t> index = IndexOf(payload.key);
  if (!index || *index >= cuts_.size()) return;
  if (VideoCut* cut = cuts_[*index].get()) {
    cut->cutter.Push(payload.fileOffset, payload.data, payload.size);
  } else if (delivering_) {
    AudioUnit& unit = audio_[*index];
    if (payload.pesStart) {
      FlushAudio(*index);
      unit.pts = payload.pts;
    }
    unit.bytes.insert(unit.bytes.end(), payload.data, payload.data + payload.size);
    if (unit.bytes.size() > kMaxAudioUnit) FlushAudio(*index);
  }
}

void DemuxSession::FlushAudio(size_t index) {
  AudioUnit& unit = audio_[index];
  if (!unit.bytes.empty() && sink_.audio) sink_.audio(index, std::move(unit));
  unit = AudioUnit{};
}

int64_t DemuxSession::FeedUntil(const Reader& read, int64_t offset, int64_t limit,
                                const std::function<bool()>& done) {
  std::vector<uint8_t> block(kPrescanStep);
  const int64_t bound = limit;
  while (true) {
    if (demuxer_->AwaitsNamedVideo()) limit = std::max(limit, offset + bound);
    if (offset >= limit) break;
    const size_t got = read(offset, block.data(), block.size());
    if (got == 0) {
      Finish();
      break;
    }
    Feed(offset, block.data(), got);
    offset += static_cast<int64_t>(got);
    if (done()) break;
  }
  return offset;
}

bool DemuxSession::HeadersKnown() const {
  return std::all_of(firstHeaders_.begin(), firstHeaders_.end(), [](auto& h) { return h.has_value(); }) &&
         std::all_of(origins_.begin(), origins_.end(), [](auto& o) { return o.Settled(); });
}

bool DemuxSession::Prescan(const Reader& read, int64_t limit) {
  outputs_.clear();
  cuts_.clear();
  found_.clear();
  firstHeaders_.clear();
  origins_.clear();
  audio_.clear();
  delivering_ = false;
  demuxer_ = SplDemuxer::Make(
      probe_.container, probe_.packetSize, probe_.video,
      {[this](const DemuxStream& s) { OnStream(s); }, [this](const DemuxPayload& p) { OnPayload(p); },
       [this](uint32_t key, SPL::StreamStateHelper* source, PesStarts* starts) { OnUnit(key, source, starts); }});
  if (!demuxer_) return false;
  // The index builder's pre-scan finds the streams (an elementary stream's
  // one is known at once); a second look from the start takes each video
  // stream's first picture for its headers, and as many as its time
  // origin needs (see TimeOrigin).
  // Video found past the bound has its headers looked for as far.
  int64_t headersLimit = limit;
  if (!demuxer_->DetectionComplete()) {
    int64_t reached = FeedUntil(read, 0, limit, [this] { return demuxer_->DetectionComplete(); });
    // As the index builder: a stream learned only after its first packets
    // and not detected since is read again from the file's start, once.
    if (demuxer_->RestartLateDetection()) {
      Reset();
      reached = FeedUntil(read, 0, limit, [this] { return demuxer_->DetectionComplete(); });
    }
    if (reached > limit) headersLimit = reached + limit;
  }
  if (!demuxer_->EndDetection() || outputs_.empty()) return false;
  Reset();
  FeedUntil(read, 0, headersLimit, [this] { return HeadersKnown(); });
  for (auto& cut : cuts_) cut->cutter.Finish();
  // Audio streams follow the video streams.
  for (const DemuxStream& s : found_) {
    if (s.cls != StreamClass::Audio) continue;
    OutputStream out;
    out.stream = s;
    outputs_.push_back(out);
    cuts_.push_back(nullptr);
  }
  for (size_t i = 0; i < firstHeaders_.size(); ++i) {
    OutputStream& out = outputs_[i];
    out.headers = firstHeaders_[i].value_or(std::vector<uint8_t>{});
    out.firstPts = origins_[i].Ticks();
    const std::vector<uint8_t>& h = out.headers;
    if ((out.stream.video == VideoCodec::Mpeg1 || out.stream.video == VideoCodec::Mpeg2) && h.size() >= 8 &&
        h[3] == 0xB3) {
      // Outside a transport stream's tables, MPEG-2 is told by the
      // extension that follows its sequence header.
      if (probe_.container != Container::Transport) out.stream.video = MpegVersion(h);
      out.width = uint32_t{h[4]} << 4 | h[5] >> 4;
      out.height = uint32_t(h[5] & 0x0F) << 8 | h[6];
      out.avgTimePerFrame = MpegFrameDuration(h[7]);
    }
    if (out.stream.video == VideoCodec::H263) {
      out.width = probe_.width;
      out.height = probe_.height;
    }
  }
  firstHeaders_.clear();
  origins_.clear();
  return !outputs_.empty() && outputs_[0].stream.cls == StreamClass::Video;
}

void DemuxSession::Start(Sink sink, bool midStream, bool pastFirstIntra) {
  sink_ = std::move(sink);
  delivering_ = true;
  audio_.assign(outputs_.size(), AudioUnit{});
  Reset(midStream, pastFirstIntra);
}

void DemuxSession::Feed(int64_t offset, const uint8_t* data, size_t size) {
  if (demuxer_) demuxer_->Feed(offset, data, size);
}

void DemuxSession::Finish() {
  if (demuxer_) demuxer_->Finish();
  for (auto& cut : cuts_)
    if (cut) cut->cutter.Finish();
  for (size_t i = 0; i < audio_.size(); ++i) FlushAudio(i);
}

void DemuxSession::Reset(bool midStream, bool pastFirstIntra) {
  if (demuxer_) demuxer_->Reset();
  for (auto& cut : cuts_) {
    if (!cut) continue;
    cut->cutter.Reset(midStream);
    cut->events.Reset(pastFirstIntra);
  }
  for (AudioUnit& unit : audio_) unit = AudioUnit{};
}

}  // namespace quellmar

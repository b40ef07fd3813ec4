#include "outside/quellmar/demux_session.h"

#include <algorithm>

namespace quellmar {
namespace {

using outside::VideoCodec;

constexpr size_t kPrescanStep = 65'536;

// The bytes of a first picture before its picture data: what a decoder
// must see before anything else.
std::vector<uint8_t> LeadingHeaders(VideoCodec codec, const std::vector<uint8_t>& unit) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 4 <= unit.size(); ++i) {
    if (unit[i] != 0 || unit[i + 1] != 0 || unit[i + 2] != 1) continue;
    const uint8_t code = unit[i + 3];
    if (codec == VideoCodec::H264) {
      const uint8_t type = code & 0x1F;
      if (type == 1 || type == 5) break;
      if (type == 7 || type == 8) {
        size_t end = i + 3;
        while (end + 3 <= unit.size() && !(unit[end] == 0 && unit[end + 1] == 0 && unit[end + 2] == 1)) ++end;
        if (end + 3 > unit.size()) end = unit.size();
        while (end > i + 3 && unit[end - 1] == 0) --end;
        out.insert(out.end(), unit.begin() + static_cast<ptrdiff_t>(i), unit.begin() + static_cast<ptrdiff_t>(end));
      }
      continue;
    }
    const bool picture = (codec == VideoCodec::Mpeg1 || codec == VideoCodec::Mpeg2)
                             ? (code == 0x00 || code == 0xB8)
                         : codec == VideoCodec::Mpeg4 ? (code == 0xB6 || code == 0xB3)
                         : codec == VideoCodec::Vc1   ? code == 0x0D
                                                      : true;
    if (picture) {
      out.assign(unit.begin(), unit.begin() + static_cast<ptrdiff_t>(i));
      return out;
    }
  }
  return codec == VideoCodec::H264 ? out : std::vector<uint8_t>{};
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
    firstUnits_.emplace_back();
    firstPts_.emplace_back();
    const size_t index = outputs_.size() - 1;
    cuts_.push_back(std::make_unique<VideoCut>(*stream.video, [this, index](PictureUnit&& unit) {
      if (!firstUnits_[index].empty()) return;
      firstUnits_[index] = std::move(unit.bytes);
      firstPts_[index] = unit.pts;
    }));
  }
}

void DemuxSession::MakeCutters(const std::function<void(size_t index, PictureUnit&&)>& sink) {
  cuts_.clear();
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].stream.cls != StreamClass::Video) {
      cuts_.push_back(nullptr);
      continue;
    }
    cuts_.push_back(
        std::make_unique<VideoCut>(*outputs_[i].stream.video, [sink, i](PictureUnit&& unit) { sink(i, std::move(unit)); }));
  }
}

void DemuxSession::OnUnit(uint32_t key, SPL::StreamStateHelper* source, CStreamState* starts) {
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
  while (offset < limit) {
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
  return std::all_of(firstUnits_.begin(), firstUnits_.end(), [](auto& u) { return !u.empty(); });
}

bool DemuxSession::Prescan(const Reader& read, int64_t limit) {
  outputs_.clear();
  cuts_.clear();
  found_.clear();
  firstUnits_.clear();
  firstPts_.clear();
  audio_.clear();
  delivering_ = false;
  demuxer_ = SplDemuxer::Make(
      probe_.container, probe_.packetSize, probe_.video,
      {[this](const DemuxStream& s) { OnStream(s); }, [this](const DemuxPayload& p) { OnPayload(p); },
       [this](uint32_t key, SPL::StreamStateHelper* source, CStreamState* starts) { OnUnit(key, source, starts); }});
  if (!demuxer_) return false;
  // The index builder's pre-scan finds the streams (an elementary stream's
  // one is known at once); a second look from the start takes each video
  // stream's first picture for its headers.
  if (!demuxer_->DetectionComplete()) FeedUntil(read, 0, limit, [this] { return demuxer_->DetectionComplete(); });
  if (!demuxer_->EndDetection()) return false;
  Reset();
  FeedUntil(read, 0, limit, [this] { return HeadersKnown(); });
  for (auto& cut : cuts_) cut->cutter.Finish();
  // Audio streams follow the video streams.
  for (const DemuxStream& s : found_) {
    if (s.cls != StreamClass::Audio) continue;
    OutputStream out;
    out.stream = s;
    outputs_.push_back(out);
  }
  for (size_t i = 0; i < firstUnits_.size(); ++i) {
    OutputStream& out = outputs_[i];
    out.headers = LeadingHeaders(*out.stream.video, firstUnits_[i]);
    out.firstPts = firstPts_[i];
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
  }
  firstUnits_.clear();
  firstPts_.clear();
  return !outputs_.empty() && outputs_[0].stream.cls == StreamClass::Video;
}

void DemuxSession::Start(Sink sink, bool midStream) {
  sink_ = std::move(sink);
  delivering_ = true;
  audio_.assign(outputs_.size(), AudioUnit{});
  MakeCutters([this](size_t i, PictureUnit&& unit) {
    if (sink_.picture) sink_.picture(i, std::move(unit));
  });
  Reset(midStream);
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

void DemuxSession::Reset(bool midStream) {
  if (demuxer_) demuxer_->Reset();
  for (auto& cut : cuts_) {
    if (!cut) continue;
    cut->cutter.Reset(midStream);
    cut->events.Reset();
  }
  for (AudioUnit& unit : audio_) unit = AudioUnit{};
}

}  // namespace quellmar

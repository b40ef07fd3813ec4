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
    splitters_.push_back(std::make_unique<PictureSplitter>(*stream.video, [this, index](PictureUnit&& unit) {
      if (!firstUnits_[index].empty()) return;
      firstUnits_[index] = std::move(unit.bytes);
      firstPts_[index] = unit.pts;
    }));
  }
}

void DemuxSession::OnPayload(const DemuxPayload& payload) {
  const std::optional<size_t> index = IndexOf(payload.key);
  if (!index) return;
  if (PictureSplitter* splitter = splitters_[*index].get()) {
    splitter->Push(payload.data, payload.size, payload.packetOffset, payload.pesStart, payload.pts);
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

bool DemuxSession::Prescan(const Reader& read, int64_t limit) {
  outputs_.clear();
  splitters_.clear();
  found_.clear();
  firstUnits_.clear();
  firstPts_.clear();
  delivering_ = false;
  if (probe_.container == Container::Elementary) {
    DemuxStream es{0, StreamClass::Video, probe_.video, outside::AudioCodec::Other};
    OnStream(es);
  }
  demuxer_ = std::make_unique<PacketDemuxer>(
      probe_.container, probe_.packetSize,
      PacketDemuxer::Sink{[this](const DemuxStream& s) { OnStream(s); }, [this](const DemuxPayload& p) { OnPayload(p); }});
  std::vector<uint8_t> block(kPrescanStep);
  int64_t offset = 0;
  const bool multiplex = probe_.container != Container::Elementary;
  while (offset < limit) {
    const size_t got = read(offset, block.data(), block.size());
    if (got == 0) break;
    demuxer_->Feed(offset, block.data(), got);
    offset += static_cast<int64_t>(got);
    const bool headersKnown = std::all_of(firstUnits_.begin(), firstUnits_.end(), [](auto& u) { return !u.empty(); });
    if (!outputs_.empty() && headersKnown && (!multiplex || demuxer_->TablesComplete())) break;
  }
  for (auto& splitter : splitters_) splitter->Finish();
  // Audio streams follow the video streams.
  for (const DemuxStream& s : found_) {
    if (s.cls != StreamClass::Audio) continue;
    OutputStream out;
    out.stream = s;
    outputs_.push_back(out);
  }
  for (size_t i = 0; i < firstUnits_.size(); ++i) {
    OutputStream& out = outputs_[i];
    const VideoCodec codec = *out.stream.video;
    out.headers = LeadingHeaders(codec, firstUnits_[i]);
    out.firstPts = firstPts_[i];
    const std::vector<uint8_t>& h = out.headers;
    if ((codec == VideoCodec::Mpeg1 || codec == VideoCodec::Mpeg2) && h.size() >= 8 && h[3] == 0xB3) {
      out.width = uint32_t{h[4]} << 4 | h[5] >> 4;
      out.height = uint32_t(h[5] & 0x0F) << 8 | h[6];
      out.avgTimePerFrame = MpegFrameDuration(h[7]);
    }
  }
  firstUnits_.clear();
  firstPts_.clear();
  demuxer_.reset();
  return !outputs_.empty() && outputs_[0].stream.cls == StreamClass::Video;
}

void DemuxSession::Start(Sink sink) {
  sink_ = std::move(sink);
  delivering_ = true;
  splitters_.clear();
  audio_.assign(outputs_.size(), AudioUnit{});
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (outputs_[i].stream.cls != StreamClass::Video) {
      splitters_.push_back(nullptr);
      continue;
    }
    splitters_.push_back(std::make_unique<PictureSplitter>(*outputs_[i].stream.video, [this, i](PictureUnit&& unit) {
      if (sink_.picture) sink_.picture(i, std::move(unit));
    }));
  }
  demuxer_ = std::make_unique<PacketDemuxer>(
      probe_.container, probe_.packetSize,
      PacketDemuxer::Sink{[this](const DemuxStream& s) { OnStream(s); }, [this](const DemuxPayload& p) { OnPayload(p); }});
  demuxer_->Preset(found_);
}

void DemuxSession::Feed(int64_t offset, const uint8_t* data, size_t size) {
  if (demuxer_) demuxer_->Feed(offset, data, size);
}

void DemuxSession::Finish() {
  for (auto& splitter : splitters_)
    if (splitter) splitter->Finish();
  for (size_t i = 0; i < audio_.size(); ++i) FlushAudio(i);
}

void DemuxSession::Reset() {
  if (demuxer_) demuxer_->Reset();
  for (auto& splitter : splitters_)
    if (splitter) splitter->Reset();
  for (AudioUnit& unit : audio_) unit = AudioUnit{};
}

}  // namespace quellmar

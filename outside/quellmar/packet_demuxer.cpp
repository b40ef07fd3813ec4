/*
 * Cuts whole packets out of a byte stream and passes each payload to the sink. Feed appends a
 * piece to buffer_, and the container's parser consumes packets from the front; bufferOffset_
 * moves in step, so every offset stays a file offset. In a transport stream the PAT names the PMT
 * PIDs, the PMTs announce streams, and payload on other PIDs is dropped. Program streams and PVA
 * announce a stream from its own packets. Payload pointers lead into buffer_ or the caller's data,
 * so the sink must use or copy them during the call and must not re-enter Feed or Reset.
 */
#include "outside/quellmar/packet_demuxer.h"

#include <algorithm>
#include <cstring>

namespace quellmar {
namespace {

using outside::AudioCodec;
using outside::VideoCodec;

constexpr size_t kTsPacket = 188;
// Bytes a program stream pack or PES packet can span at most.
constexpr size_t kMaxPsPacket = 6 + 65535;

// The 33 bits lie in groups of 3, 15 and 15 with marker bits between, which the shifts drop. Bytes
// 21 00 05 BF 21 (hex) give 2 << 15 = 65536, 191 << 7 = 24448 and 16, together 90000, one second.
int64_t ReadPts(const uint8_t* p) {
  return (int64_t{(p[0] >> 1) & 7} << 30) | (int64_t{p[1]} << 22) | (int64_t{p[2] >> 1} << 15) |
         (int64_t{p[3]} << 7) | (p[4] >> 1);
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The video codec of a stream's first payload, by the first start code that
// names one.
std::optional<VideoCodec> SniffVideo(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const uint8_t code = data[i + 3];
    // A sequence header alone does not tell MPEG-1 from MPEG-2: the next start code does, being an
    // extension (0xB5) in MPEG-2. With no further start code in this payload the answer is MPEG-1.
    if (code == 0xB3) {
      for (size_t j = i + 4; j + 4 <= size; ++j)
        if (data[j] == 0 && data[j + 1] == 0 && data[j + 2] == 1) return data[j + 3] == 0xB5 ? VideoCodec::Mpeg2 : VideoCodec::Mpeg1;
      return VideoCodec::Mpeg1;
    }
    if (code == 0xB0 || (code >= 0x20 && code <= 0x2F)) return VideoCodec::Mpeg4;
    if (code == 0x0F) return VideoCodec::Vc1;
    // The low five bits are the H.264 unit type, here a parameter set or a delimiter: 0x67 & 0x1F
    // is 7.
    if ((code & 0x80) == 0 && ((code & 0x1F) == 7 || (code & 0x1F) == 9)) return VideoCodec::H264;
  }
  return std::nullopt;
}

struct TsTypeRow {
  uint8_t type;
  StreamClass cls;
  VideoCodec video;
  AudioCodec audio;
};

// Audio rows hold a video codec only to fill the column; ParsePmt copies it for video rows alone.
// Type 0x06 has no row because its descriptors decide.
constexpr TsTypeRow kTsTypes[] = {
    {0x01, StreamClass::Video, VideoCodec::Mpeg1, AudioCodec::Other},
    {0x02, StreamClass::Video, VideoCodec::Mpeg2, AudioCodec::Other},
    {0x10, StreamClass::Video, VideoCodec::Mpeg4, AudioCodec::Other},
    {0x1B, StreamClass::Video, VideoCodec::H264, AudioCodec::Other},
    {0xEA, StreamClass::Video, VideoCodec::Vc1, AudioCodec::Other},
    {0x03, StreamClass::Audio, VideoCodec::Mpeg2, AudioCodec::Mpeg1},
    {0x04, StreamClass::Audio, VideoCodec::Mpeg2, AudioCodec::Mpeg2},
    {0x0F, StreamClass::Audio, VideoCodec::Mpeg2, AudioCodec::Aac},
    {0x81, StreamClass::Audio, VideoCodec::Mpeg2, AudioCodec::Ac3},
};

}  // namespace

PacketDemuxer::PacketDemuxer(Container container, uint32_t packetSize, Sink sink)
    : container_(container), packetSize_(packetSize), sink_(std::move(sink)) {
  // Any other size, zero included, becomes 188, so ParseTransport always moves forward.
  if (packetSize_ != 192 && packetSize_ != 204) packetSize_ = kTsPacket;
}

// Streams and table PIDs survive, so payload flows after a seek without new tables. Each PID still
// waits for its next PES start, and the next Feed sets a new base offset.
void PacketDemuxer::Reset() {
  buffer_.clear();
  any_ = false;
  for (PidState& s : pids_) {
    s.started = false;
    s.head.clear();
  }
  for (SectionState& s : sections_) s.data.clear();
}

bool PacketDemuxer::Known(uint32_t key) const {
  return std::any_of(streams_.begin(), streams_.end(), [&](const DemuxStream& s) { return s.key == key; });
}

void PacketDemuxer::Announce(const DemuxStream& stream) {
  // Tables repeat throughout a transport stream; the first description of a key stands and later
  // ones are ignored.
  if (Known(stream.key)) return;
  streams_.push_back(stream);
  if (sink_.stream) sink_.stream(stream);
}

void PacketDemuxer::Deliver(uint32_t key, const uint8_t* data, size_t size, int64_t offset, bool start,
                            std::optional<int64_t> pts) {
  // An empty payload still goes out at a PES start, since it may carry the time stamp.
  if (size == 0 && !start) return;
  if (sink_.payload) sink_.payload(DemuxPayload{key, data, size, offset, start, pts});
}

void PacketDemuxer::Feed(int64_t offset, const uint8_t* data, size_t size) {
  if (container_ == Container::Elementary) {
    // Nothing is buffered here and offsets are not compared: only the first piece after
    // construction or Reset is marked as a start.
    Deliver(0, data, size, offset, !any_, std::nullopt);
    any_ = true;
    return;
  }
  // With bufferOffset_ 1000 and 88 bytes left over, only a piece at 1088 continues the parse.
  if (!any_ || offset != bufferOffset_ + static_cast<int64_t>(buffer_.size())) {
    Reset();
    bufferOffset_ = offset;
    any_ = true;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  if (container_ == Container::Transport)
    ParseTransport();
  else
    ParseProgram(container_ == Container::Pva);
}

// ---- transport stream ----------------------------------------------------

void PacketDemuxer::ParseTransport() {
  const size_t n = packetSize_;
  const size_t lead = n == 192 ? 4 : 0;  // the time code before each packet
  size_t i = 0;
  while (i + n <= buffer_.size()) {
    if (buffer_[i + lead] != 0x47) {
      // Lost sync: the next place where two packets line up.
      ++i;
      // A sync byte counts when another follows one packet later, or when that place is beyond the
      // buffer and cannot be checked yet.
      while (i + n <= buffer_.size() &&
             !(buffer_[i + lead] == 0x47 && (i + n + lead >= buffer_.size() || buffer_[i + n + lead] == 0x47)))
        ++i;
      continue;
    }
    // A packet's offset is its sync byte's, after the time code of 192-byte packets.
    ParseTsPacket(buffer_.data() + i + lead, bufferOffset_ + static_cast<int64_t>(i + lead));
    // Only 188 bytes were parsed; this also steps over the 16 extra bytes of a 204-byte packet.
    i += n;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(i));
  bufferOffset_ += static_cast<int64_t>(i);
}

void PacketDemuxer::ParseTsPacket(const uint8_t* p, int64_t offset) {
  if (p[1] & 0x80) return;  // transport error
  const uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
  const bool start = (p[1] & 0x40) != 0;
  const uint8_t control = (p[3] >> 4) & 3;
  if (!(control & 1)) return;
  size_t at = 4;
  // The adaptation field's length byte does not count itself: a value of 7 puts the payload at 12
  // and leaves 176 bytes.
  if (control & 2) at += 1 + size_t{p[4]};
  if (at >= kTsPacket) return;
  const uint8_t* payload = p + at;
  const size_t size = kTsPacket - at;

  const bool isPmt = std::find(pmtPids_.begin(), pmtPids_.end(), pid) != pmtPids_.end();
  if (pid == 0 || isPmt) {
    if (!start) return;  // tables are read from sections that fit one packet
    // The pointer byte counts the bytes before the new section begins.
    const size_t pointer = payload[0];
    if (1 + pointer >= size) return;
    const uint8_t* section = payload + 1 + pointer;
    const size_t left = size - 1 - pointer;
    if (pid == 0)
      ParsePat(section, left);
    else
      ParsePmt(pid, section, left);
    return;
  }
  if (!Known(pid)) return;
  auto it = std::find_if(pids_.begin(), pids_.end(), [&](const PidState& s) { return s.pid == pid; });
  if (it == pids_.end()) {
    PidState state;
    state.pid = pid;
    pids_.push_back(state);
    it = pids_.end() - 1;
  }
  if (start) {
    std::optional<int64_t> pts;
    const size_t body = PesHeader(payload, size, &pts);
    // Without a readable header the PID's following packets are dropped too, until its next PES
    // start.
    if (body == 0) {
      it->started = false;
      return;
    }
    it->started = true;
    Deliver(pid, payload + body, size - body, offset, true, pts);
  } else if (it->started) {
    Deliver(pid, payload, size, offset, false, std::nullopt);
  }
}

void PacketDemuxer::ParsePat(const uint8_t* s, size_t size) {
  if (size < 8 || s[0] != 0x00) return;
  // The declared length is clamped to the bytes at hand. A length of 13 gives an end of 12, room
  // for the single entry at 8.
  const size_t length = std::min<size_t>((s[1] & 0x0F) << 8 | s[2], size - 3);
  if (length < 9) return;
  const size_t end = 3 + length - 4;  // before the CRC
  for (size_t i = 8; i + 4 <= end; i += 4) {
    const uint16_t program = Be16(s + i);
    const uint16_t pid = Be16(s + i + 2) & 0x1FFF;
    // Program 0 names the network table rather than a program map.
    if (program != 0 && std::find(pmtPids_.begin(), pmtPids_.end(), pid) == pmtPids_.end()) pmtPids_.push_back(pid);
  }
}

void PacketDemuxer::ParsePmt(uint16_t pmtPid, const uint8_t* s, size_t size) {
  if (size < 12 || s[0] != 0x02) return;
  const size_t length = std::min<size_t>((s[1] & 0x0F) << 8 | s[2], size - 3);
  if (length < 13) return;
  const size_t end = 3 + length - 4;
  size_t i = 12 + ((s[10] & 0x0F) << 8 | s[11]);
  while (i + 5 <= end) {
    const uint8_t type = s[i];
    const uint16_t pid = Be16(s + i + 1) & 0x1FFF;
    const size_t infoLength = (s[i + 3] & 0x0F) << 8 | s[i + 4];
    const uint8_t* info = s + i + 5;
    // The clamp keeps an overlong descriptor length from leading the loop below past the section.
    const size_t infoEnd = std::min(end, i + 5 + infoLength);
    DemuxStream stream;
    stream.key = pid;
    for (const TsTypeRow& row : kTsTypes) {
      if (row.type != type) continue;
      stream.cls = row.cls;
      if (row.cls == StreamClass::Video) stream.video = row.video;
      stream.audio = row.audio;
    }
    if (type == 0x06) {
      // Private data: AC-3 when a descriptor says so.
      for (size_t d = 0; i + 5 + d + 2 <= infoEnd; d += 2 + size_t{info[d + 1]}) {
        if (info[d] == 0x6A || info[d] == 0x7A) {
          stream.cls = StreamClass::Audio;
          stream.audio = AudioCodec::Ac3;
        }
      }
    }
    if (stream.cls != StreamClass::Unknown) Announce(stream);
    i += 5 + infoLength;
  }
  // Each PMT PID counts once however often its table repeats, so the sizes can be compared.
  if (std::find(pmtsRead_.begin(), pmtsRead_.end(), pmtPid) == pmtsRead_.end()) pmtsRead_.push_back(pmtPid);
  tablesComplete_ = !pmtPids_.empty() && pmtsRead_.size() >= pmtPids_.size();
}

// ---- PES packets -----------------------------------------------------------

size_t PacketDemuxer::PesHeader(const uint8_t* d, size_t size, std::optional<int64_t>* pts) const {
  // Returns the payload's distance from d, or 0 on failure; pts is written only when a time stamp
  // is present.
  if (size < 9 || d[0] != 0 || d[1] != 0 || d[2] != 1) return 0;
  if ((d[6] & 0xC0) == 0x80) {
    // d[8] counts the header bytes after the first nine: with 5, the time stamp fills bytes 9 to
    // 13 and the payload starts at 14.
    const size_t body = 9 + size_t{d[8]};
    if (body > size) return 0;
    if ((d[7] & 0x80) && d[8] >= 5) *pts = ReadPts(d + 9);
    return body;
  }
  // MPEG-1: stuffing, buffer size, then the time stamps.
  size_t i = 6;
  while (i < size && d[i] == 0xFF && i < 6 + 16) ++i;
  if (i + 2 <= size && (d[i] & 0xC0) == 0x40) i += 2;
  if (i >= size) return 0;
  if ((d[i] & 0xF0) == 0x20) {
    if (i + 5 > size) return 0;
    *pts = ReadPts(d + i);
    return i + 5;
  }
  // Presentation and decoding stamps, five bytes each; only the first is read.
  if ((d[i] & 0xF0) == 0x30) {
    if (i + 10 > size) return 0;
    *pts = ReadPts(d + i);
    return i + 10;
  }
  return d[i] == 0x0F ? i + 1 : 0;
}

// False means no PES header was found and the caller searches on from the next byte. True means
// the packet is used up, even if nothing was delivered. The caller must have all `total` bytes in
// buffer_.
bool PacketDemuxer::ParsePesPacket(size_t at, size_t total, int64_t packetOffset) {
  const uint8_t* d = buffer_.data() + at;
  const uint8_t id = d[3];
  std::optional<int64_t> pts;
  size_t body = PesHeader(d, total, &pts);
  if (body == 0) return false;
  uint32_t key = id;
  const uint8_t* payload = d + body;
  size_t size = total - body;
  DemuxStream stream;
  stream.key = key;
  if (id >= 0xE0 && id <= 0xEF) {
    stream.cls = StreamClass::Video;
  } else if (id >= 0xC0 && id <= 0xDF) {
    stream.cls = StreamClass::Audio;
    stream.audio = AudioCodec::Mpeg1;
  } else if (id == 0xBD) {
    if (size < 1) return true;
    const uint8_t sub = payload[0];
    // The bytes skipped include the sub-stream id itself.
    size_t skip = 0;
    if (sub >= 0x80 && sub <= 0x87) {
      stream.audio = AudioCodec::Ac3;
      skip = 4;
    } else if (sub >= 0xA0 && sub <= 0xAF) {
      stream.audio = AudioCodec::Lpcm;
      skip = 7;
    } else {
      return true;  // sub-pictures and others get no stream
    }
    if (size < skip) return true;
    stream.cls = StreamClass::Audio;
    // Sub-stream 0x80 gets key 0x80BD, so it cannot collide with a plain stream id.
    key = stream.key = 0xBD | uint32_t{sub} << 8;
    payload += skip;
    size -= skip;
  } else {
    return true;
  }
  if (!Known(key)) {
    if (stream.cls == StreamClass::Video) {
      stream.video = SniffVideo(payload, size);
      if (!stream.video) return true;  // waits for a payload that names its codec
    }
    Announce(stream);
  }
  Deliver(key, payload, size, packetOffset, true, pts);
  return true;
}

size_t PacketDemuxer::ParsePva(size_t at) {
  // 'A' 'V', stream, counter, 0x55, flags, length.
  const uint8_t* d = buffer_.data() + at;
  const size_t length = Be16(d + 6);
  // Zero asks the caller to wait for more bytes; a complete packet uses at least 8.
  if (at + 8 + length > buffer_.size()) return 0;
  const int64_t offset = bufferOffset_ + static_cast<int64_t>(at);
  const uint8_t* payload = d + 8;
  size_t size = length;
  if (d[2] == 1) {
    std::optional<int64_t> pts;
    if ((d[5] & 0x10) && size >= 4) {
      pts = int64_t{d[8]} << 24 | int64_t{d[9]} << 16 | int64_t{d[10]} << 8 | d[11];
      payload += 4;
      size -= 4;
    }
    if (!Known(0xE0)) {
      DemuxStream stream{0xE0, StreamClass::Video, SniffVideo(payload, size), AudioCodec::Other};
      // Unlike a program stream, PVA does not wait for a payload that names the codec.
      if (!stream.video) stream.video = VideoCodec::Mpeg2;
      Announce(stream);
    }
    Deliver(0xE0, payload, size, offset, pts.has_value(), pts);
  } else if (d[2] == 2) {
    std::optional<int64_t> pts;
    // A PES packet may run over several PVA packets, so one without a readable header is delivered
    // whole as a continuation.
    const size_t body = size >= 9 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1
                            ? PesHeader(payload, size, &pts)
                            : 0;
    if (!Known(0xC0)) Announce({0xC0, StreamClass::Audio, std::nullopt, AudioCodec::Mpeg1});
    Deliver(0xC0, payload + body, size - body, offset, body != 0, pts);
  }
  return 8 + length;
}

void PacketDemuxer::ParseProgram(bool pva) {
  size_t i = 0;
  const size_t n = buffer_.size();
  // Eight bytes cover a PVA header and the length fields read below; each break leaves the rest
  // for the next Feed.
  while (i + 8 <= n) {
    const uint8_t* d = buffer_.data() + i;
    if (pva) {
      if (d[0] != 'A' || d[1] != 'V' || d[4] != 0x55) {
        ++i;
        continue;
      }
      const size_t used = ParsePva(i);
      if (used == 0) break;
      i += used;
      continue;
    }
    if (d[0] != 0 || d[1] != 0 || d[2] != 1) {
      ++i;
      continue;
    }
    const uint8_t id = d[3];
    if (id == 0xBA) {
      size_t pack = 0;
      if ((d[4] & 0xC0) == 0x40) {
        if (i + 14 > n) break;
        // An MPEG-2 pack header ends in up to 7 stuffing bytes: 0xFB & 7 is 3, so 17 bytes in all.
        pack = 14 + (d[13] & 7);
      } else {
        pack = 12;
      }
      if (i + pack > n) break;
      i += pack;
      continue;
    }
    if (id == 0xB9) {
      i += 4;
      continue;
    }
    // Lower codes belong to the video data and carry no packet length to skip by.
    if (id < 0xBB) {
      ++i;
      continue;
    }
    const size_t total = 6 + size_t{Be16(d + 4)};
    if (i + total > n) break;
    // The ids excluded here have no PES header to parse, so they are stepped over by length.
    if (id != 0xBB && id != 0xBC && id != 0xBE && id != 0xBF && total > 6)
      if (!ParsePesPacket(i, total, bufferOffset_ + static_cast<int64_t>(i))) {
        ++i;
        continue;
      }
    i += total;
  }
  // Keep at most one packet's worth when no packet could be cut: garbage
  // must not grow the buffer.
  if (i == 0 && n > 2 * kMaxPsPacket) i = n - kMaxPsPacket;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(i));
  bufferOffset_ += static_cast<int64_t>(i);
}

}  // namespace quellmar

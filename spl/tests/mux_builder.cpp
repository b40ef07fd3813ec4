/*
 * Writes multiplex units field by field in wire order and returns them as byte vectors. Packets
 * whose header size depends on the options get a zero length first, patched once all bytes are
 * there. PvaFile stacks the builders: an audio frame goes into a PES packet and that into a PVA
 * packet, while video chunks go into PVA packets directly. Arguments are not checked, so keeping
 * them within their fields is up to the caller.
 */
#include "spl/tests/mux_builder.h"

#include <algorithm>
#include <cstddef>

#include "tests/support/bit_writer.h"

namespace spl_test {

using test_support::BitWriter;

namespace {

// prefix, [32..30], marker, [29..15], marker, [14..0], marker.
void TimeStamp(BitWriter& w, uint8_t prefix, int64_t value) {
  // Five bytes in all. For 90000 the three parts are 0, 2 and 24464; the shifted values can still
  // hold higher bits, so this relies on Bits writing just the low ones.
  w.Bits(prefix, 4).Bits(value >> 30, 3).Bit(true).Bits(value >> 15, 15).Bit(true).Bits(value, 15).Bit(true);
}

// Patches the big-endian length behind the four-byte start code: 300 becomes 1, 44. Lengths above
// 65535 lose their upper bits.
void Length(std::vector<uint8_t>& unit, uint32_t length) {
  unit[4] = static_cast<uint8_t>(length >> 8);
  unit[5] = static_cast<uint8_t>(length);
}

}  // namespace

PesOptions WithPts(int64_t pts) {
  PesOptions options;
  options.pts = pts;
  return options;
}

PesOptions WithPtsDts(int64_t pts, int64_t dts) {
  PesOptions options = WithPts(pts);
  options.dts = dts;
  return options;
}

std::vector<uint8_t> PesPacket(uint8_t streamId, const std::vector<uint8_t>& payload, const PesOptions& options) {
  BitWriter w;
  w.StartCode(streamId).Bits(0, 16);
  // A DTS needs a PTS as well: code 3 writes both, and the PTS is read without a check.
  const uint8_t ptsDts = options.dts ? 3 : options.pts ? 2 : 0;
  // Counts the bytes after the header length byte, so it must match the writes below: PTS, DTS,
  // copy information and two stuffing bytes give 10 + 1 + 2 = 13. With all fields on, stuffing can
  // be 238 at most.
  uint8_t headerLength = options.stuffing + (ptsDts == 3 ? 10 : ptsDts == 2 ? 5 : 0);
  if (options.escr) headerLength += 6;
  if (options.copyInfo) headerLength += 1;
  w.Bits(2, 2).Bits(0, 2).Bit(false).Bit(true).Bit(false).Bit(false);  // data_alignment_indicator
  w.Bits(ptsDts, 2).Bit(options.escr).Bit(false).Bit(false).Bit(options.copyInfo).Bit(false).Bit(false);
  w.Bits(headerLength, 8);
  if (ptsDts >= 2) TimeStamp(w, options.ptsPrefix ? options.ptsPrefix : ptsDts, *options.pts);
  if (ptsDts == 3) TimeStamp(w, options.dtsPrefix, *options.dts);
  if (options.escr) w.Bits(0x04000400, 32).Bits(0x0401, 16);  // reserved, ESCR with its markers
  if (options.copyInfo) w.Bits(options.copyInfoMarker, 1).Bits(0x15, 7);
  for (int i = 0; i < options.stuffing; ++i) w.Bits(0xFF, 8);
  w.Bytes(payload);
  std::vector<uint8_t> unit = w.Take();
  // The start code and the length itself are not counted: 100 payload bytes with just a PTS give 3
  // + 5 + 100 = 108.
  Length(unit, options.unbounded ? 0 : static_cast<uint32_t>(unit.size() - 6));
  return unit;
}

std::vector<uint8_t> ShortPesPacket(uint8_t streamId, const std::vector<uint8_t>& payload) {
  BitWriter w;
  w.StartCode(streamId).Bits(payload.size(), 16).Bytes(payload);
  return w.Take();
}

std::vector<uint8_t> PackHeader(int64_t scr, uint16_t scrExtension, uint32_t muxRate) {
  BitWriter w;
  // The leading bits 01 take the place of TimeStamp's four-bit prefix, so the clock is written out
  // here.
  w.StartCode(0xBA).Bits(1, 2).Bits(scr >> 30, 3).Bit(true).Bits(scr >> 15, 15).Bit(true).Bits(scr, 15).Bit(true);
  w.Bits(scrExtension, 9).Bit(true).Bits(muxRate, 22).Bit(true).Bit(true).Bits(0x1F, 5).Bits(0, 3);
  return w.Take();
}

std::vector<uint8_t> SystemHeader(const std::vector<uint8_t>& streamIds) {
  BitWriter w;
  // Six fixed bytes and three per stream: two ids give 12.
  w.StartCode(0xBB).Bits(6 + 3 * streamIds.size(), 16);
  w.Bit(true).Bits(0x4000, 22).Bit(true).Bits(1, 6).Bit(false).Bit(false).Bit(true).Bit(true).Bit(true);
  w.Bits(1, 5).Bit(false).Bits(0x7F, 7);
  for (uint8_t id : streamIds) w.Bits(id, 8).Bits(3, 2).Bit(true).Bits(232, 13);
  return w.Take();
}

std::vector<uint8_t> Mpeg1Pack(int64_t scr, uint32_t muxRate) {
  BitWriter w;
  w.StartCode(0xBA);
  TimeStamp(w, 2, scr);
  w.Bit(true).Bits(muxRate, 22).Bit(true);
  return w.Take();
}

std::vector<uint8_t> Mpeg1Packet(uint8_t streamId, const std::vector<uint8_t>& payload, const Mpeg1Options& options) {
  BitWriter w;
  w.StartCode(streamId).Bits(0, 16);
  // Stuffing comes ahead of the time stamps here, and no header length is written; 0x0F closes a
  // header without time stamps.
  for (int i = 0; i < options.stuffing; ++i) w.Bits(0xFF, 8);
  if (options.std) w.Bits(1, 2).Bit(true).Bits(46, 13);
  if (options.dts) {
    TimeStamp(w, 3, *options.pts);
    TimeStamp(w, 1, *options.dts);
  } else if (options.pts) {
    TimeStamp(w, 2, *options.pts);
  } else {
    w.Bits(0x0F, 8);
  }
  w.Bytes(payload);
  std::vector<uint8_t> unit = w.Take();
  Length(unit, options.lengthZero ? 0 : static_cast<uint32_t>(unit.size() - 6));
  return unit;
}

std::vector<uint8_t> PvaPacket(uint8_t streamId, uint8_t counter, const std::vector<uint8_t>& payload,
                               std::optional<uint32_t> pts) {
  BitWriter w;
  const bool withPts = pts.has_value();
  w.Bytes({'A', 'V', streamId, counter, 0x55}).Bits(withPts ? 0x10 : 0, 8);
  // The flag above is set for any stream with a pts, but the four PTS bytes are written, and
  // counted here, only for stream 1: 100 payload bytes then give 104.
  w.Bits(payload.size() + (withPts && streamId == 1 ? 4 : 0), 16);
  if (withPts && streamId == 1) w.Bits(*pts, 32);
  w.Bytes(payload);
  return w.Take();
}

std::vector<uint8_t> LpcmHeader(uint8_t subStreamId, uint8_t frames, uint8_t quantization, uint8_t frequency,
                                uint8_t channelsMinusOne) {
  BitWriter w;
  w.Bits(subStreamId, 8).Bits(frames, 8).Bits(1, 16);
  w.Bit(false).Bit(false).Bit(false).Bits(0, 5);
  w.Bits(quantization, 2).Bits(frequency, 2).Bit(false).Bits(channelsMinusOne, 3).Bits(0x80, 8);
  return w.Take();
}

std::vector<uint8_t> SubPictureUnit(uint16_t pixelBytes) {
  // SP_DCSQT at 4 + pixelBytes: date 0, offset of itself (last sequence),
  // start display (01), end (FF).
  const uint16_t control = static_cast<uint16_t>(4 + pixelBytes);
  // The control sequence takes six bytes: with 10 pixel bytes, control is 14 and size 20.
  const uint16_t size = static_cast<uint16_t>(control + 6);
  BitWriter w;
  w.Bits(size, 16).Bits(control, 16);
  for (uint16_t i = 0; i < pixelBytes; ++i) w.Bits(0x11 * (i % 15 + 1), 8);
  w.Bits(0, 16).Bits(control, 16).Bits(0x01, 8).Bits(0xFF, 8);
  return w.Take();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace spl_test

namespace spl_test {

std::vector<uint8_t> PvaFile(const std::vector<uint8_t>& video, const std::vector<uint8_t>& audio, uint32_t frameSize,
                             uint32_t videoChunk) {
  std::vector<uint8_t> file;
  size_t v = 0;
  size_t a = 0;
  uint8_t videoCounter = 0;
  uint8_t audioCounter = 0;
  // Runs until the video is used up and less than a whole audio frame is left; that tail is
  // dropped. frameSize and videoChunk must be above 0, as they are the steps that move the loop
  // on.
  for (int packet = 0; v < video.size() || a + frameSize <= audio.size(); ++packet) {
    // Once the video ends, each packet is audio; when no whole frame is left, video takes the
    // audio slot.
    if ((packet % 4 == 3 || v >= video.size()) && a + frameSize <= audio.size()) {
      const std::vector<uint8_t> frame(audio.begin() + static_cast<std::ptrdiff_t>(a),
                                       audio.begin() + static_cast<std::ptrdiff_t>(a + frameSize));
      // The third frame gets 3600 + 2 * 2160 = 7920.
      const int64_t pts = 3600 + static_cast<int64_t>(a / frameSize) * 2160;
      const auto pva = PvaPacket(2, audioCounter++, PesPacket(0xC0, frame, WithPts(pts)));
      file.insert(file.end(), pva.begin(), pva.end());
      a += frameSize;
      continue;
    }
    if (v >= video.size()) continue;
    const size_t n = std::min<size_t>(videoChunk, video.size() - v);
    const std::vector<uint8_t> chunk(video.begin() + static_cast<std::ptrdiff_t>(v),
                                     video.begin() + static_cast<std::ptrdiff_t>(v + n));
    const auto pva = PvaPacket(1, videoCounter, chunk, 7200 + 3600 * uint32_t{videoCounter});
    ++videoCounter;
    file.insert(file.end(), pva.begin(), pva.end());
    v += n;
  }
  return file;
}

}  // namespace spl_test

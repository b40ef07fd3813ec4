/*
 * Builds a small MPEG-2 transport stream in memory whose H.264 video is carried in MPEG-4 SL
 * packets. The descriptors are made from the inside out, each helper wrapping the bytes of the one
 * below it. BuildSLTransportStream writes the PAT, then the PMT with the initial object
 * descriptor, then the object descriptor updates, and last one PES packet per access unit. A
 * reader has to follow that chain to learn what the video is, and the SL layout in the descriptors
 * must be the one used to write the packet headers.
 */
#include "spl/tests/sl_ts_builder.h"

#include <algorithm>
#include <cstddef>

#include "spl/tests/ts_builder.h"
#include "tests/support/bit_writer.h"

namespace spl_test {

using test_support::BitWriter;

namespace {

constexpr uint16_t kPMTPID = 0x100;
constexpr uint16_t kODPID = 0x200;
constexpr uint16_t kVideoPID = 0x201;
// Names the object descriptor stream in the PMT and again in the initial object descriptor; a
// reader joins the two by this number.
constexpr uint16_t kODESID = 1;
// Given to the video PID in the PMT. The video gets its decoder configuration only through an
// update that lists this id.
constexpr uint16_t kVideoESID = 2;
constexpr uint8_t kSLStreamId = 0xFA;  // ISO/IEC 14496-1 SL-packetized stream

void Append(SLBytes& to, const SLBytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// The object descriptor stream's own SL layout: access unit start only.
SLLayout ODLayout() { return SLLayout{}; }

// What the video's SL packets carry: whole access units, time stamps wider
// than 32 bits, a sequence number.
SLLayout VideoLayout() {
  SLLayout layout;
  layout.accessUnitEnd = true;
  layout.randomAccessPoint = true;
  layout.timeStamps = true;
  // The composition times start at 2^32, which needs the 33rd bit.
  layout.timeStampLength = 33;
  layout.auSeqNumLength = 5;
  return layout;
}

SLBytes PesOf(const SLBytes& payload) {
  SLBytes pes = {0x00, 0x00, 0x01, kSLStreamId, 0, 0, 0x80, 0x00, 0x00};
  // The PES length also counts the three header bytes behind the length field, so 100 bytes of
  // payload give 103. Above 65532 bytes of payload the field cannot hold the sum and stays 0,
  // which means that no length is stated.
  const size_t length = payload.size() + 3;
  if (length <= 0xFFFF) {
    pes[4] = static_cast<uint8_t>(length >> 8);
    pes[5] = static_cast<uint8_t>(length);
  }
  Append(pes, payload);
  return pes;
}

}  // namespace

// The size is written as a single byte. In the MPEG-4 size coding the top bit of that byte
// announces another one, so a body has to stay below 128 bytes.
SLBytes Mpeg4Descriptor(uint8_t tag, const SLBytes& body) {
  SLBytes d = {tag, static_cast<uint8_t>(body.size())};
  Append(d, body);
  return d;
}

// Predefined 0 means that every field is spelled out. With time stamps the fields add up to 128
// bits, a body of 16 bytes.
SLBytes SLConfigDescriptor(const SLLayout& l) {
  BitWriter w;
  w.Bits(0, 8);  // predefined
  w.Flag(l.accessUnitStart).Flag(l.accessUnitEnd).Flag(l.randomAccessPoint).Flag(false).Flag(false);
  w.Flag(l.timeStamps).Flag(false).Flag(false);
  w.Bits(l.timeStampResolution, 32).Bits(0, 32);
  w.Bits(l.timeStampLength, 8).Bits(0, 8).Bits(0, 8).Bits(0, 8);
  w.Bits(0, 4).Bits(l.auSeqNumLength, 5).Bits(0, 5).Bits(3, 2);
  // The start times exist only in a layout without time stamps, and they use the length given
  // above.
  if (!l.timeStamps) w.Bits(0, l.timeStampLength).Bits(0, l.timeStampLength);
  w.AlignZero();
  return Mpeg4Descriptor(0x06, w.Take());
}

// The header does not describe itself: a reader knows which fields are present and how wide they
// are only from the SLConfigDescriptor of the same layout. The video layout gives 3 flags, 5 bits
// of sequence number, 2 time stamp flags and 33 bits of time, 43 bits padded to 6 bytes. Start and
// end are written as set, so each packet has to hold a whole access unit.
SLBytes SLPacketHeader(const SLLayout& l, bool randomAccess, uint32_t seqNum, uint64_t cts) {
  BitWriter w;
  if (l.accessUnitStart) w.Bit(true);
  if (l.accessUnitEnd) w.Bit(true);
  if (l.randomAccessPoint) w.Flag(randomAccess);
  if (l.auSeqNumLength) w.Bits(seqNum, l.auSeqNumLength);
  if (l.timeStamps) w.Bit(false).Bit(true);  // composition time stamp only
  if (l.timeStamps) w.Bits(cts, l.timeStampLength);
  w.AlignZero();
  return w.Take();
}

// The low two bits of the 0xFF byte hold the NAL length size minus one: 3 stands for the four-byte
// lengths that LengthPrefixed writes. The count of sequence parameter sets shares its byte with
// three set bits, so at most 31 fit.
SLBytes AvcConfigurationRecord(const std::vector<SLBytes>& sps, const std::vector<SLBytes>& pps) {
  // Profile, compatibility and level from the first sequence parameter set.
  SLBytes r = {1, 66, 0, 30, 0xFF, static_cast<uint8_t>(0xE0 | sps.size())};
  // Byte 0 of the set is the NAL header, so the three values are bytes 1 to 3. A missing or
  // shorter set leaves the defaults 66, 0 and 30.
  if (!sps.empty() && sps[0].size() >= 4) std::copy(sps[0].begin() + 1, sps[0].begin() + 4, r.begin() + 1);
  for (const SLBytes& set : sps) {
    r.push_back(static_cast<uint8_t>(set.size() >> 8));
    r.push_back(static_cast<uint8_t>(set.size()));
    Append(r, set);
  }
  r.push_back(static_cast<uint8_t>(pps.size()));
  for (const SLBytes& set : pps) {
    r.push_back(static_cast<uint8_t>(set.size() >> 8));
    r.push_back(static_cast<uint8_t>(set.size()));
    Append(r, set);
  }
  return r;
}

SLBytes ESDescriptorOf(uint16_t esId, uint8_t objectType, uint8_t streamType, const SLBytes& specificInfo,
                       const SLLayout& layout) {
  BitWriter dc;
  // These fields add up to 104 bits, exactly 13 bytes, so no alignment is needed before the
  // specific info is appended.
  dc.Bits(objectType, 8).Bits(streamType, 6).Bit(false).Bit(true).Bits(0, 24).Bits(0, 32).Bits(0, 32);
  SLBytes decoderConfig = dc.Take();
  if (!specificInfo.empty()) Append(decoderConfig, Mpeg4Descriptor(0x05, specificInfo));
  SLBytes body = {static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId), 0x00};
  Append(body, Mpeg4Descriptor(0x04, decoderConfig));
  Append(body, SLConfigDescriptor(layout));
  return Mpeg4Descriptor(0x03, body);
}

SLBytes IODDescriptor(uint16_t odId, const std::vector<SLBytes>& esDescriptors) {
  // The id has 10 bits: the upper eight fill the first byte and the lower two the top of the
  // second, so id 1 gives 0x00 0x4F. The five 0xFF bytes are the profile levels, stating that no
  // capability is required.
  SLBytes iod = {static_cast<uint8_t>(odId >> 2), static_cast<uint8_t>((odId & 3) << 6 | 0x0F), 0xFF, 0xFF,
                 0xFF,                            0xFF,                                          0xFF};
  for (const SLBytes& es : esDescriptors) Append(iod, es);
  SLBytes body = {0x10, 0x01};  // Scope_of_IOD_label, IOD_label
  Append(body, Mpeg4Descriptor(0x02, iod));
  return Mpeg4Descriptor(0x1D, body);
}

// The id is packed as in the initial descriptor, but five set bits follow the URL flag instead of
// four, so id 1 gives 0x00 0x5F.
SLBytes ObjectDescriptorOf(uint16_t odId, const std::vector<SLBytes>& esDescriptors) {
  SLBytes od = {static_cast<uint8_t>(odId >> 2), static_cast<uint8_t>((odId & 3) << 6 | 0x1F)};
  for (const SLBytes& es : esDescriptors) Append(od, es);
  return Mpeg4Descriptor(0x01, od);
}

SLBytes SLDescriptorOf(uint16_t esId) {
  return {0x1E, 0x02, static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId)};
}

SLBytes ODUpdateSection(const SLLayout& layout, const std::vector<SLBytes>& objectDescriptors) {
  // The section carries an SL packet, so the header comes before the descriptors. With the start
  // flag as its only field it is the single byte 0x80.
  SLBytes body = SLPacketHeader(layout, false, 0, 0);
  SLBytes update;
  for (const SLBytes& od : objectDescriptors) Append(update, od);
  Append(body, Mpeg4Descriptor(0x01, update));  // ObjectDescriptorUpdate
  return Section(0x05, 0, body);
}

// Bytes before the first start code are dropped. Two start codes in a row give an empty unit, so
// callers test for that before they read the NAL header.
std::vector<SLBytes> NalUnitsOf(const SLBytes& annexB) {
  std::vector<SLBytes> units;
  const size_t n = annexB.size();
  // SIZE_MAX means that no start code has been seen yet.
  size_t begin = SIZE_MAX;
  size_t i = 0;
  while (i + 3 <= n) {
    if (annexB[i] == 0 && annexB[i + 1] == 0 && annexB[i + 2] == 1) {
      if (begin != SIZE_MAX) {
        size_t end = i;
        while (end > begin && annexB[end - 1] == 0) --end;  // zero_byte and trailing zeros
        units.emplace_back(annexB.begin() + static_cast<std::ptrdiff_t>(begin),
                           annexB.begin() + static_cast<std::ptrdiff_t>(end));
      }
      begin = i + 3;
      i += 3;
      continue;
    }
    ++i;
  }
  // The last unit runs to the end of the input and keeps its trailing zeros. A start code with
  // nothing behind it adds no unit.
  if (begin != SIZE_MAX && begin < n) units.emplace_back(annexB.begin() + static_cast<std::ptrdiff_t>(begin), annexB.end());
  return units;
}

// The last element is the unit still being filled, and a slice (type 1 or 5) closes it. Parameter
// sets therefore join the slice after them: SPS, PPS, IDR, P gives two units. This holds only for
// pictures of one slice.
std::vector<SLBytes> AccessUnitsOf(const SLBytes& annexB) {
  std::vector<SLBytes> units(1);
  for (const SLBytes& nal : NalUnitsOf(annexB)) {
    units.back().insert(units.back().end(), {0, 0, 0, 1});
    units.back().insert(units.back().end(), nal.begin(), nal.end());
    const uint8_t type = nal.empty() ? 0 : nal[0] & 0x1F;
    if (type == 1 || type == 5) units.emplace_back();
  }
  // Drops the open unit, which is empty or holds NAL units that no slice followed.
  units.pop_back();
  return units;
}

SLBytes LengthPrefixed(const std::vector<SLBytes>& units) {
  SLBytes out;
  for (const SLBytes& u : units) {
    const auto n = static_cast<uint32_t>(u.size());
    Append(out, {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n)});
    Append(out, u);
  }
  return out;
}

SLTransportStream BuildSLTransportStream(const std::vector<SLBytes>& annexBAccessUnits, const SLStreamOptions& o) {
  // The parameter sets of the stream go into the decoder configuration.
  std::vector<SLBytes> sps, pps;
  std::vector<std::vector<SLBytes>> units;
  for (const SLBytes& au : annexBAccessUnits) {
    units.push_back({});
    for (SLBytes& nal : NalUnitsOf(au)) {
      const uint8_t type = nal.empty() ? 0 : nal[0] & 0x1F;
      // Only the first set of each kind goes into the configuration. It is copied here because the
      // unit may be moved away below.
      if (type == 7 && sps.empty()) sps.push_back(nal);
      if (type == 8 && pps.empty()) pps.push_back(nal);
      if ((type == 7 || type == 8) && !o.inBandParameterSets) continue;
      units.back().push_back(std::move(nal));
    }
  }
  const SLLayout odLayout = ODLayout();
  const SLLayout videoLayout = VideoLayout();
  const SLBytes avc = AvcConfigurationRecord(sps, pps);

  SLTransportStream out;
  // Continuity is counted separately for each PID, so each has its own counter.
  uint8_t patCounter = 0, pmtCounter = 0, odCounter = 0, videoCounter = 0;
  Append(out.ts, SectionPackets(0, PatSection({{1, kPMTPID}}), patCounter));
  // Describes only the object descriptor stream itself; the video is announced later, in that
  // stream.
  const SLBytes iod = IODDescriptor(1, {ESDescriptorOf(kODESID, 0x01, 1, {}, odLayout)});
  Append(out.ts, SectionPackets(kPMTPID,
                                PmtSection(1, kVideoPID,
                                           {{0x13, kODPID, SLDescriptorOf(kODESID)},
                                            {0x12, kVideoPID, SLDescriptorOf(kVideoESID)}},
                                           iod),
                                pmtCounter));
  // Each pair is an object descriptor id with its elementary stream ids and becomes a section of
  // its own, ahead of all video. Ids other than the video's are described as MPEG-4 audio, but no
  // packets are written for them.
  for (const auto& [odId, esIds] : o.updates) {
    std::vector<SLBytes> es;
    for (uint16_t id : esIds) {
      if (id == kVideoESID) es.push_back(ESDescriptorOf(id, 0x21, o.videoStreamType, avc, videoLayout));
      else es.push_back(ESDescriptorOf(id, 0x40, 5, {0x12, 0x10}, videoLayout));
    }
    Append(out.ts, SectionPackets(kODPID, ODUpdateSection(odLayout, {ObjectDescriptorOf(odId, es)}), odCounter));
  }
  for (size_t i = 0; i < units.size(); ++i) {
    bool idr = false;
    for (const SLBytes& u : units[i]) idr |= !u.empty() && (u[0] & 0x1F) == 5;
    // The time of unit 2 is 4294967296 + 7200, so a reader that keeps only 32 bits would see 7200.
    SLBytes payload = SLPacketHeader(videoLayout, idr, static_cast<uint32_t>(i), (uint64_t{1} << 32) + i * 3600);
    Append(payload, LengthPrefixed(units[i]));
    // Taken before the packets are appended, so it is the byte offset of the first transport
    // packet of this access unit.
    out.accessUnitPackets.push_back(static_cast<int64_t>(out.ts.size()));
    Append(out.ts, PesPackets(kVideoPID, PesOf(payload), videoCounter, o.maxPayload));
  }
  return out;
}

}  // namespace spl_test

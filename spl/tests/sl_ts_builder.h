#pragma once
// Transport streams that carry MPEG-4 systems content (stream_type 0x12 and
// 0x13), which no muxer at hand writes: an initial object descriptor in the
// PMT, an object descriptor stream in ISO/IEC 14496 sections, and H.264 in
// SL packets with 4-byte NAL unit lengths. The parts are exposed for cases
// that build a broken one.

#include <cstdint>
#include <vector>

namespace spl_test {

using SLBytes = std::vector<uint8_t>;

// A descriptor with a one-byte size.
SLBytes Mpeg4Descriptor(uint8_t tag, const SLBytes& body);

// The SL packet header layout an SLConfigDescriptor announces.
struct SLLayout {
  bool accessUnitStart = true;
  bool accessUnitEnd = false;
  bool randomAccessPoint = false;
  bool timeStamps = false;
  uint32_t timeStampResolution = 90000;
  uint8_t timeStampLength = 0;
  uint8_t auSeqNumLength = 0;
};
SLBytes SLConfigDescriptor(const SLLayout& layout);
// An SL packet header of that layout for one whole access unit, with a
// composition time stamp when the layout has time stamps.
SLBytes SLPacketHeader(const SLLayout& layout, bool randomAccess, uint32_t seqNum, uint64_t cts);

// AVCDecoderConfigurationRecord (ISO/IEC 14496-15) with 4-byte lengths.
SLBytes AvcConfigurationRecord(const std::vector<SLBytes>& sps, const std::vector<SLBytes>& pps);
// ES_Descriptor with a DecoderConfigDescriptor (decoder-specific bytes
// after it when not empty) and an SLConfigDescriptor.
SLBytes ESDescriptorOf(uint16_t esId, uint8_t objectType, uint8_t streamType, const SLBytes& specificInfo,
                       const SLLayout& layout);
// The 13818-1 IOD_descriptor holding an InitialObjectDescriptor.
SLBytes IODDescriptor(uint16_t odId, const std::vector<SLBytes>& esDescriptors);
SLBytes ObjectDescriptorOf(uint16_t odId, const std::vector<SLBytes>& esDescriptors);
// The SL descriptor (tag 0x1E) of a PMT entry.
SLBytes SLDescriptorOf(uint16_t esId);
// A table_id 0x05 section: an SL packet header of layout, then an
// ObjectDescriptorUpdate of the object descriptors.
SLBytes ODUpdateSection(const SLLayout& layout, const std::vector<SLBytes>& objectDescriptors);

// The NAL units of an Annex B byte stream, without start codes.
std::vector<SLBytes> NalUnitsOf(const SLBytes& annexB);
// The access units of an Annex B byte stream (the units up to and with
// each slice), each unit behind a 4-byte start code.
std::vector<SLBytes> AccessUnitsOf(const SLBytes& annexB);
// NAL units each behind its 4-byte big-endian length.
SLBytes LengthPrefixed(const std::vector<SLBytes>& units);

struct SLStreamOptions {
  uint8_t videoStreamType = 4;  // the video ES descriptor's streamType
  uint32_t maxPayload = 184;    // PES bytes per transport packet
  // The sequence and picture parameter sets stay in the access units too
  // (else only the decoder configuration has them).
  bool inBandParameterSets = true;
  // The object descriptors: (ObjectDescriptorID, ES_IDs) per section, in
  // order; ES_ID 2 is the video stream, any other an audio stream.
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> updates = {{1, {2}}};
};

struct SLTransportStream {
  SLBytes ts;
  // File offset of the transport packet that starts each access unit's
  // PES packet.
  std::vector<int64_t> accessUnitPackets;
};

// Program 1 (PMT PID 0x100): the object descriptor stream on PID 0x200
// (ES_ID 1) and the video on PID 0x201 (ES_ID 2), one access unit per PES
// packet with PES stream_id 0xFA.
SLTransportStream BuildSLTransportStream(const std::vector<SLBytes>& annexBAccessUnits,
                                         const SLStreamOptions& options = {});

}  // namespace spl_test

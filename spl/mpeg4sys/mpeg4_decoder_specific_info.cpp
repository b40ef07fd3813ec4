/*
 * Turns the payload of a DecoderSpecificInfo descriptor into an audio or an AVC configuration,
 * chosen by the object type and stream type the caller passes in. Each configuration clears itself
 * first and keeps raw bytes beside the fields it reads. A descriptor that parses says nothing
 * about the configuration inside it: audio.parsed and avc.complete tell that.
 */
#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"

#include <algorithm>
#include <iterator>

#include "spl/bitstream_reader.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"

namespace SPL_MPEG4 {

namespace {

constexpr uint8_t kObjectTypeMPEG4Audio = 0x40;
constexpr uint8_t kObjectTypeAVC = 0x21;
constexpr uint8_t kStreamTypeVisual = 4;
constexpr uint8_t kStreamTypeAudio = 5;

// Reads `count` parameter sets (16-bit length, then the set) from
// data[*at..size), keeping the first few, cut, in `kept` and every one
// whole in `all`. False when one does not fit.
bool ReadParameterSets(const uint8_t* data, uint32_t size, uint32_t* at, uint32_t count,
                       std::vector<std::vector<uint8_t>>& kept, std::vector<std::vector<uint8_t>>& all) {
  using AVC = MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific;
  for (uint32_t i = 0; i < count; ++i) {
    // *at never passes size, so this unsigned subtraction cannot wrap.
    if (size - *at < 2) return false;
    // Big-endian: bytes 00 19 give a length of 25.
    const uint32_t length = uint32_t{data[*at]} << 8 | data[*at + 1];
    *at += 2;
    if (size - *at < length) return false;
    if (kept.size() < AVC::kKeptSets)
      kept.emplace_back(data + *at, data + *at + std::min(length, AVC::kMaxSetBytes));
    all.emplace_back(data + *at, data + *at + length);
    *at += length;
  }
  return true;
}

}  // namespace

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific::Parse(const uint8_t* data, uint32_t size) {
  *this = MPEG4ConfigAudioSpecific();
  if (!data) return;
  SPL::BitstreamReader r(data, size);
  ParseFields(r);
  // The bytes are kept even when the fields ran past the data and parsed is 0.
  bytes_.assign(data, data + std::min(size, kMaxKeptBytes));
}

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific::ParseFields(SPL::BitstreamReader& r) {
  // Bytes 12 10 start with the bits 00010 0100 0010: object type 2, index 4 (44100 Hz) and channel
  // configuration 2.
  audioObjectType = static_cast<uint8_t>(r.ReadBits(5));
  samplingFrequencyIndex = static_cast<uint8_t>(r.ReadBits(4));
  samplingFrequency = 0;
  if (samplingFrequencyIndex == 15) samplingFrequency = static_cast<int32_t>(r.ReadBits(24));
  else if (samplingFrequencyIndex < std::size(kMPEG4SamplingFrequencies))
    samplingFrequency = kMPEG4SamplingFrequencies[samplingFrequencyIndex];
  channelConfiguration = static_cast<uint8_t>(r.ReadBits(4));
  // One check at the end covers all the reads above, so after an overrun the fields are set but
  // mean nothing.
  parsed = r.Overrun() ? 0 : 1;
}

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific::Parse(const uint8_t* data, uint32_t size) {
  *this = MPEG4ConfigAVCSpecific();
  if (!data || size < 6) {
    if (data) bytes_.assign(data, data + size);
    return;
  }
  bytes_.assign(data, data + size);
  configurationVersion = data[0];
  AVCProfileIndication = data[1];
  profile_compatibility = data[2];
  AVCLevelIndication = data[3];
  // The upper six bits must all be ones: FF passes and gives lengthSizeMinusOne 3. On a mismatch
  // the fields already read stay set and complete stays 0.
  if ((data[4] >> 2) != 0x3F) return;
  lengthSizeMinusOne = data[4] & 3;
  if ((data[5] >> 5) != 7) return;
  // E1 passes the check above and announces one set.
  numOfSequenceParameterSets = data[5] & 0x1F;
  uint32_t at = 6;
  if (!ReadParameterSets(data, size, &at, numOfSequenceParameterSets, sequenceParameterSets,
                         allSequenceParameterSets)) return;
  // A record that ends right after the sequence parameter sets still counts as complete, with no
  // picture parameter sets.
  if (at < size) {
    numOfPictureParameterSets = data[at++];
    if (!ReadParameterSets(data, size, &at, numOfPictureParameterSets, pictureParameterSets,
                           allPictureParameterSets)) return;
  }
  complete = 1;
}

bool MPEG4DescriptorDecoderSpecificInfo::Parse(const uint8_t* data, int32_t size, int32_t* used,
                                               uint8_t objectTypeIndication, uint8_t streamType) {
  Reset();
  if (!data || size < 2 || data[0] != MPEG4Tag_DecoderSpecificInfo) return false;
  const int32_t length = DescriptorLength(data, size);
  *used = length;
  // size is at least 2 here, and so is length, so n cannot wrap; it is 0 for an empty payload.
  const auto n = static_cast<uint32_t>(length - 2);
  if (streamType == kStreamTypeAudio && objectTypeIndication == kObjectTypeMPEG4Audio) audio.Parse(data + 2, n);
  else if (streamType == kStreamTypeVisual && objectTypeIndication == kObjectTypeAVC) avc.Parse(data + 2, n);
  parsed = true;
  return true;
}

}  // namespace SPL_MPEG4

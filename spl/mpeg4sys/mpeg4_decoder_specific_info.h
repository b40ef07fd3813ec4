#pragma once
// DecoderSpecificInfo (ISO/IEC 14496-1 7.2.6.7) for the two kinds a
// transport stream's MPEG-4 content uses: the MPEG-4 audio
// AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1) and the
// AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.2.4.1).

#include <cstdint>
#include <vector>

namespace SPL {
class BitstreamReader;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorDecoderSpecificInfo {
 public:
  // A configuration and a copy of the bytes it was read from.
  class BaseConfig {
   public:
    virtual ~BaseConfig() = default;
    const std::vector<uint8_t>& GetBytes() const { return bytes_; }

   protected:
    std::vector<uint8_t> bytes_;
  };

  class MPEG4ConfigAudioSpecific : public BaseConfig {
   public:
    static constexpr uint32_t kMaxKeptBytes = 1024;
    // Keeps the first bytes (up to kMaxKeptBytes); parsed once the fields
    // have been read from within the data.
    void Parse(const uint8_t* data, uint32_t size);
    // Reads audioObjectType, the sampling frequency and channelConfiguration
    // where r stands (an AudioSpecificConfig inside a larger syntax, such as
    // LATM's StreamMuxConfig), leaving r after them. Keeps no bytes; parsed
    // tells whether the fields were inside r's data.
    void ParseFields(SPL::BitstreamReader& r);

    uint8_t audioObjectType = 0;
    uint8_t samplingFrequencyIndex = 0;
    int32_t samplingFrequency = 0;  // Hz; 0 for the reserved indices 13 and 14
    uint8_t channelConfiguration = 0;
    int32_t parsed = 0;
  };

  class MPEG4ConfigAVCSpecific : public BaseConfig {
   public:
    // Parameter sets of each kind that are kept, and the bytes kept of each.
    static constexpr uint32_t kKeptSets = 3;
    static constexpr uint32_t kMaxSetBytes = 256;
    // Keeps all the bytes and reads the record up to the first parameter set
    // that does not fit (complete stays 0 then).
    void Parse(const uint8_t* data, uint32_t size);

    uint8_t configurationVersion = 0;
    uint8_t AVCProfileIndication = 0;
    uint8_t profile_compatibility = 0;
    uint8_t AVCLevelIndication = 0;
    uint8_t lengthSizeMinusOne = 0;
    uint8_t numOfSequenceParameterSets = 0;
    uint8_t numOfPictureParameterSets = 0;
    int32_t complete = 0;  // every parameter set was there
    // The first kKeptSets sets of each kind, each cut to kMaxSetBytes.
    std::vector<std::vector<uint8_t>> sequenceParameterSets;
    std::vector<std::vector<uint8_t>> pictureParameterSets;
    // Every parameter set of the record, each whole (up to 65535 bytes):
    // what a decoder must be given.
    std::vector<std::vector<uint8_t>> allSequenceParameterSets;
    std::vector<std::vector<uint8_t>> allPictureParameterSets;
  };

  virtual ~MPEG4DescriptorDecoderSpecificInfo() = default;
  virtual void Reset() { *this = MPEG4DescriptorDecoderSpecificInfo(); }
  virtual bool IsParsed() const { return parsed; }

  // The descriptor at data (tag 0x05), read as the configuration of the
  // stream that objectTypeIndication and streamType name: MPEG-4 audio
  // (0x40, stream type 5) or AVC (0x21, stream type 4); other streams parse
  // nothing. used: its whole length, cut to size.
  bool Parse(const uint8_t* data, int32_t size, int32_t* used, uint8_t objectTypeIndication, uint8_t streamType);

  MPEG4ConfigAudioSpecific audio;
  MPEG4ConfigAVCSpecific avc;
  bool parsed = false;
};

// The sampling frequencies of samplingFrequencyIndex 0 to 12 (13 and 14
// are reserved, 15 gives the frequency explicitly).
inline constexpr int32_t kMPEG4SamplingFrequencies[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                         22050, 16000, 12000, 11025, 8000,  7350};

}  // namespace SPL_MPEG4

#pragma once
// 'esds': the MPEG-4 elementary stream descriptor (ISO/IEC 14496-1) with
// its decoder configuration and decoder-specific information, and what
// that information says: the MPEG-4 Part 2 video object layer (size,
// aspect, interlacing), an H.264 sequence parameter set in start-code form,
// or the AAC AudioSpecificConfig (rate and channels).

#include <memory>
#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ESDAtom : public CMP4FullAtom {
 public:
  CMP4ESDAtom() : CMP4FullAtom(FourCC("esds")) {}
  explicit CMP4ESDAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;
  // The descriptor of an MPEG-4 Visual stream whose headers came without
  // one (a QuickTime entry with an AVI code keeps them in 'glbl', or only
  // in its first sample): object type 0x20 and `headers` as the
  // decoder-specific information.
  static std::unique_ptr<CMP4ESDAtom> ForVisualHeaders(std::vector<uint8_t> headers);

  // Descriptor lengths as written: four bytes with continuation bits.
  static HRESULT WriteDescriptorLength(CMP4BaseStream& s, uint32_t length);

  const std::vector<uint8_t>& GetDecoderSpecificInfo() const { return decoderSpecificInfo_; }
  void SetDecoderSpecificInfo(std::vector<uint8_t> info) { decoderSpecificInfo_ = std::move(info); }
  void SetMediaKind(uint32_t kind) { mediaKind_ = kind; }
  uint16_t GetESID() const { return esID_; }
  uint8_t GetObjectTypeIndication() const { return objectTypeIndication_; }
  void SetObjectTypeIndication(uint8_t oti) { objectTypeIndication_ = oti; }
  uint8_t GetStreamType() const { return streamType_; }
  uint32_t GetBufferSizeDB() const { return bufferSizeDB_; }
  uint32_t GetMaxBitrate() const { return maxBitrate_; }
  uint32_t GetAvgBitrate() const { return avgBitrate_; }
  void SetAvgBitrate(uint32_t v) { avgBitrate_ = v; }

  uint8_t GetAvcProfile() const { return avcProfile_; }
  uint8_t GetAvcLevel() const { return avcLevel_; }
  const int32_t* GetSourceRect() const { return rect_; }
  uint32_t GetVideoWidth() const { return videoWidth_; }
  uint32_t GetVideoHeight() const { return videoHeight_; }
  uint16_t GetPixelAspectX() const { return pixelAspectX_; }
  uint16_t GetPixelAspectY() const { return pixelAspectY_; }
  uint32_t GetInterlaced() const { return interlaced_; }
  uint32_t GetSamplingFrequency() const { return samplingFrequency_; }
  uint8_t GetChannelConfiguration() const { return channelConfiguration_; }

 protected:
  uint64_t PayloadSize() override;
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  void ParseAvcConfig();
  HRESULT ParseVisualConfig();
  void ParseAudioConfig();

  std::vector<uint8_t> decoderSpecificInfo_;
  uint32_t mediaKind_ = 0;
  uint16_t esID_ = 0;
  uint16_t ocrESID_ = 0;
  uint8_t streamPriority_ = 0;
  uint16_t dependsOnESID_ = 0;
  uint8_t objectTypeIndication_ = 0;
  uint8_t streamType_ = 0;
  uint8_t upStream_ = 0;
  uint32_t bufferSizeDB_ = 0;
  uint32_t maxBitrate_ = 0;
  uint32_t avgBitrate_ = 0;

  uint8_t avcProfile_ = 0;
  uint8_t avcLevel_ = 0;
  int32_t rect_[4] = {};
  uint32_t videoWidth_ = 0;
  uint32_t videoHeight_ = 0;
  uint16_t pixelAspectX_ = 0;
  uint16_t pixelAspectY_ = 0;
  uint32_t interlaced_ = 0;
  uint32_t samplingFrequency_ = 0;
  uint8_t channelConfiguration_ = 0;
};

}  // namespace mp4demux

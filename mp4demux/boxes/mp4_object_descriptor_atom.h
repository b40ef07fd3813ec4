#pragma once
// 'iods': the initial object descriptor. Reading keeps the audio and visual
// profile levels; writing puts out a descriptor with one ES_ID_Inc per
// track ID.

#include <list>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ObjectDescriptorAtom : public CMP4FullAtom {
 public:
  CMP4ObjectDescriptorAtom() : CMP4FullAtom(FourCC("iods")) {}
  explicit CMP4ObjectDescriptorAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  uint8_t GetODProfileLevel() const { return odProfileLevel_; }
  uint8_t GetSceneProfileLevel() const { return sceneProfileLevel_; }
  uint8_t GetAudioProfileLevel() const { return audioProfileLevel_; }
  uint8_t GetVisualProfileLevel() const { return visualProfileLevel_; }
  uint8_t GetGraphicsProfileLevel() const { return graphicsProfileLevel_; }
  void SetAudioProfileLevel(uint8_t v) { audioProfileLevel_ = v; }
  void SetVisualProfileLevel(uint8_t v) { visualProfileLevel_ = v; }
  void AddTrackID(uint32_t id) { trackIDs_.push_back(id); }

 protected:
  uint64_t PayloadSize() override { return 4 + 2 + 7 + 6 * trackIDs_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  uint8_t odProfileLevel_ = 255;
  uint8_t sceneProfileLevel_ = 255;
  uint8_t audioProfileLevel_ = 255;
  uint8_t visualProfileLevel_ = 255;
  uint8_t graphicsProfileLevel_ = 255;
  std::list<uint32_t> trackIDs_;
};

}  // namespace mp4demux

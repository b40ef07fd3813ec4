#pragma once
// 'stsd': the sample descriptions of a track. Reading keeps the payload;
// the entries are parsed once the media kind is known (from 'minf'), into
// one MP4SampleDescription each and the configuration boxes the entries
// carry ('avcC', 'esds', 'd263', 'damr', 'jp2h').

#include <list>
#include <memory>
#include <vector>

#include "mp4demux/boxes/h264_specific_box_atom.h"
#include "mp4demux/boxes/mj2_specific_box_atom.h"
#include "mp4demux/boxes/mp4_base_atom.h"
#include "mp4demux/boxes/mp4_config_payload_atom.h"
#include "mp4demux/boxes/mp4_esd_atom.h"
#include "mp4demux/boxes/mp4_sample_description.h"

namespace mp4demux {

class CMP4SampleDescriptionAtom : public CMP4FullAtom {
 public:
  CMP4SampleDescriptionAtom() : CMP4FullAtom(FourCC("stsd")) {}
  explicit CMP4SampleDescriptionAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  // Parses the entries for the kind 'vide', 'soun' or another. An entry
  // without a configuration box is kept without one; E_FAIL when an entry
  // or a configuration box it holds is damaged.
  HRESULT ParseSampleDescriptions(uint32_t mediaKind);
  // The n-th description, from 1; null when there is none.
  const MP4SampleDescription* GetSampleDescription(uint32_t n) const;
  uint32_t GetDescriptionCount() const { return static_cast<uint32_t>(descriptions_.size()); }
  uint32_t GetMediaKind() const { return mediaKind_; }

  const CMP4ESDAtom* GetESD() const { return esd_.get(); }
  const CH264SpecificBoxAtom* GetAvcConfig() const { return avc_.get(); }
  const CH263SpecificBoxAtom* GetH263Config() const { return h263_.get(); }
  const CAMRSpecificBoxAtom* GetAmrConfig() const { return amr_.get(); }
  const CMJ2SpecificBoxAtom* GetMJ2Config() const { return mj2_.get(); }

 protected:
  // A new box (no payload read) writes an entry count of 0.
  uint64_t PayloadSize() override { return 4 + (payload_.empty() ? 4 : payload_.size()); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  HRESULT ParseEntries();
  HRESULT ParseEntry(CMP4BaseStream& s, uint64_t entryEnd, MP4SampleDescription& d);
  HRESULT ReadConfigBox(CMP4BaseStream& s, uint64_t entryEnd, MP4SampleDescription& d, bool* found);
  void TakeESD(std::unique_ptr<CMP4ESDAtom> esd, MP4SampleDescription& d);

  uint32_t entryCount_ = 0;
  std::vector<uint8_t> payload_;  // everything after version and flags
  uint32_t mediaKind_ = 0;
  std::unique_ptr<CMP4ESDAtom> esd_;
  std::unique_ptr<CH263SpecificBoxAtom> h263_;
  std::unique_ptr<CAMRSpecificBoxAtom> amr_;
  std::unique_ptr<CH264SpecificBoxAtom> avc_;
  std::unique_ptr<CMJ2SpecificBoxAtom> mj2_;
  std::list<MP4SampleDescription> descriptions_;
};

}  // namespace mp4demux

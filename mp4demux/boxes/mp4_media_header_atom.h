#pragma once
// 'mdhd': the media's time scale, duration and language.

#include "mp4demux/boxes/mp4_base_atom.h"
#include "mp4demux/boxes/mp4_time_fields.h"

namespace mp4demux {

class CMP4MediaHeaderAtom : public CMP4FullAtom {
 public:
  CMP4MediaHeaderAtom();
  explicit CMP4MediaHeaderAtom(const CMP4BaseAtom& header) : CMP4FullAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t GetTimescale() const { return timescale_; }
  uint64_t GetDuration() const { return times_.Duration(version_); }
  uint16_t GetLanguage() const { return language_; }

 protected:
  uint64_t PayloadSize() override { return 4 + (version_ ? 32 : 20); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  MP4TimeFields times_;
  uint32_t timescale_ = 0;
  uint16_t language_ = 0;
  uint16_t preDefined_ = 0;
};

}  // namespace mp4demux

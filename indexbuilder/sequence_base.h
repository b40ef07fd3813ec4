#pragma once
// Base of the per-codec builders: one indexes one video stream. The sink
// (NotifyHandler) calls the handler of each unit with the offset the entry
// should carry; the builder turns pictures into numbered, timed entries
// group by group and finally writes its descriptor and entries.
//
// Handlers a codec does not override do nothing, so a stream without a
// builder of its own codec collects nothing.

#include <atomic>
#include <cstdint>
#include <vector>

#include "indexbuilder/entry_list.h"
#include "indexbuilder/gop_base.h"
#include "indexbuilder/mix_format.h"
#include "indexbuilder/stamp_times.h"
#include "indexbuilder/spl_variant/packet_starts.h"
#include "indexbuilder/unit_entry.h"
#include "platform/com/hresult.h"

class CIndexFile;
namespace SPL_VES {
class VESSeqHdr;
class VESSeqExt;
class VESGop;
class VESPictureHdr;
class VESPictureCodingExt;
}  // namespace SPL_VES
namespace SPL_H264 {
class H264HdrSeqParSet;
class H264HdrPictParSet;
class H264HdrSEI;
class H264HdrAccessUD;
class H264HdrSlice;
}  // namespace SPL_H264
namespace SPL_MPEG4 {
class MPEG4HdrVidObjLayer;
class MPEG4HdrVidObjPlane;
}  // namespace SPL_MPEG4
namespace SPL_VC1 {
class VC1HdrEntryPoint;
class VC1HdrPictureLayer;
class VC1HdrSequenceLayer;
}  // namespace SPL_VC1
namespace SPL_H263 {
class H263HdrPicture;
}
namespace SPL_LPCM {
class LPCMHdr;
}
namespace SPL_AAC {
class AACHdr;
}
namespace SPL_AC3 {
class AC3Hdr;
}
namespace SPL_AES {
class AESHdr;
}

// The stream descriptor a builder writes: identification from its stream.
class CIndexHeader : public MpegMIX::MIX_INDEX_HEADER {
 public:
  explicit CIndexHeader(const SPL::StreamID& id);
  virtual ~CIndexHeader() = default;
};

class CSequenceBase : public CStreamState {
 public:
  explicit CSequenceBase(const SPL::StreamID& id);
  ~CSequenceBase() override = default;

  virtual void ResetState();
  virtual bool IsEnabled() const { return true; }
  virtual void ClearEntries();
  virtual void SetTime(int64_t time) { time_ = RunningTime(time); }
  virtual int64_t GetAccessUnitCount() const { return 0; }
  // 0 detection (nothing collected), 1 indexing.
  virtual void SetMode(int mode) { indexing_ = mode != 0; }
  // Closes the last group and writes the descriptor and the entries.
  virtual HRESULT WriteIndex(CIndexFile& file) { (void)file; return S_OK; }
  virtual bool IsVideo() const { return false; }

  virtual void OnSequenceHeader(int64_t, const SPL_VES::VESSeqHdr&) {}
  virtual void OnSequenceExtension(int64_t, const SPL_VES::VESSeqExt&) {}
  virtual void OnGop(int64_t, const SPL_VES::VESGop&) {}
  virtual void OnPictureHeader(int64_t, const SPL_VES::VESPictureHdr&, int64_t) {}
  virtual void OnPictureCodingExtension(int64_t, const SPL_VES::VESPictureCodingExt&) {}
  virtual void OnH264Sps(int64_t, const SPL_H264::H264HdrSeqParSet&) {}
  // The same, with the bytes the set was read from: data starts at its
  // start code (at its NAL header when it was read without one) and holds
  // size bytes, the unit and whatever follows it.
  virtual void OnH264SpsUnit(int64_t offset, const SPL_H264::H264HdrSeqParSet& sps, const uint8_t* data,
                             uint32_t size) {
    (void)data, (void)size;
    OnH264Sps(offset, sps);
  }
  virtual void OnH264Pps(int64_t, const SPL_H264::H264HdrPictParSet&) {}
  virtual void OnH264Sei(int64_t, const SPL_H264::H264HdrSEI&) {}
  virtual void OnH264AccessUnitDelimiter(int64_t, const SPL_H264::H264HdrAccessUD&) {}
  virtual void OnH264Slice(int64_t, const SPL_H264::H264HdrSlice&, int64_t) {}
  virtual void OnH263Picture(int64_t, const SPL_H263::H263HdrPicture&) {}
  virtual void OnMpeg4OtherUnit(int64_t) {}
  virtual void OnSpareHook(int64_t) {}
  virtual void OnMpeg4Vol(int64_t, const SPL_MPEG4::MPEG4HdrVidObjLayer&) {}
  virtual void OnMpeg4Vop(int64_t, const SPL_MPEG4::MPEG4HdrVidObjPlane&, int64_t) {}
  virtual void OnVc1EntryPoint(int64_t, const SPL_VC1::VC1HdrEntryPoint&) {}
  virtual void OnVc1Picture(int64_t, const SPL_VC1::VC1HdrPictureLayer&) {}
  virtual void OnVc1Sequence(int64_t, const SPL_VC1::VC1HdrSequenceLayer&) {}
  virtual void OnLpcmHeader(int64_t, const SPL_LPCM::LPCMHdr&, int64_t) {}
  virtual void OnAacHeader(int64_t, const SPL_AAC::AACHdr&, int64_t) {}
  virtual void OnAc3Header(int64_t, const SPL_AC3::AC3Hdr&, int64_t) {}
  virtual void OnMpegAudioHeader(int64_t, const SPL_AES::AESHdr&, int64_t) {}

  // A copy of the entries so far (their presentation times are not kept).
  std::vector<UnitEntry> GetEntries() const { return entries_.ToUnitEntries(); }
  const CIndexHeader& GetHeader() const { return header_; }
  // Picture headers passed over because they could not be read (damage in
  // the stream); the pictures around them are indexed.
  int64_t GetDamagedHeaderCount() const { return damagedHeaders_.load(std::memory_order_relaxed); }

 protected:
  void CountDamagedHeader() { damagedHeaders_.fetch_add(1, std::memory_order_relaxed); }
  // Writes the descriptor with the entry count, then every entry.
  HRESULT WriteEntries(CIndexFile& file);
  // Appends the group's entries (typeOf as for GOPBase::Emit), counts all its
  // pictures into the number base and empties it.
  template <class TypeOf>
  void EmitGop(GOPBase& gop, TypeOf typeOf) {
    gop.Emit(numberBase_, entries_, typeOf);
    numberBase_ += static_cast<int64_t>(gop.GetCount());
    gop.Clear();
  }
  // Times the group from the running time on and emits it; the running time
  // moves past the group's last picture in display order (which, unlike
  // the sum of the durations, holds when numbers left gaps below the
  // window).
  template <class TypeOf>
  void TimeAndEmitGop(GOPBase& gop, TypeOf typeOf) {
    if (gop.IsEmpty()) return;
    gop.ComputeTimes(gop.GetMinNumber(), time_, &stamps_);
    const PictureBase* last = gop.LastInDisplayOrder();
    time_ = last->exactDisplayTime;
    time_.Add(last->duration);
    EmitGop(gop, typeOf);
  }

  EntryList entries_;
  int64_t numberBase_ = 0;
  // Read by client threads while the worker counts.
  std::atomic<int64_t> accessUnits_{0};
  std::atomic<int64_t> damagedHeaders_{0};
  bool indexing_ = false;
  // The display time of the next group's first picture.
  RunningTime time_;
  // Keeps the times on the PES time stamps of a multiplex.
  StampTimes stamps_;
  CIndexHeader header_;
};

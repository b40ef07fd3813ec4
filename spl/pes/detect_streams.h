#pragma once
// Finds out which format the payload of one PES stream carries. The stream's
// payload pieces are fed in; the probes that the container's hint (or, with
// no hint, the stream id's class) selects run over the collected bytes
// whenever the buffer is full, when the container asks (IsDetected), and,
// during the parse, as the payload grows (DetectAsPayloadGrows).
//
// Private stream 1 is split by the first payload byte of each packet into
// DVD sub-streams (AC-3 0x80-0x9F, LPCM 0xA0-0xBF, sub-pictures 0x20-0x3F,
// or the narrower ranges of the container's DetectionRules), each with a
// DetectStreamsSub of its own.
//
// Each format found is told to the format-found hooks, which do nothing
// here: a container user that wants the probe that recognised a stream
// overrides them.

#include <cstdint>
#include <map>
#include <memory>

#include "spl/es_kind.h"
#include "spl/lpcm/lpcm_stream_descriptor.h"
#include "spl/pes/detection_rules.h"
#include "spl/pes/detection_buffer.h"
#include "spl/pes/pes_format_slots.h"
#include "spl/stream_id.h"
#include "spl/subp/subp_stream_descriptor.h"

namespace SPL {

class DetectStreamsSub;

class DetectStreams {
 public:
  static constexpr uint32_t kBufferCapacity = 0x1FFFF;
  static constexpr uint32_t kAudioBufferCapacity = 0x7FFF;  // MPEG audio, AC-3, AAC hints

  DetectStreams(const StreamID& id, int32_t hint, const DetectionRules& rules = DetectionRules());
  virtual ~DetectStreams();
  DetectStreams(const DetectStreams&) = delete;
  DetectStreams& operator=(const DetectStreams&) = delete;

  // One payload piece; packetStart for the first piece of a packet.
  void Feed(const uint8_t* data, uint32_t size, bool packetStart);
  // Runs the probes over the collected payload unless a format is known.
  void Detect();
  // Whether a format is known, probing first when none is. For private
  // stream 1 every sub-stream seen so far must have its format too. (The
  // flag is the container's any/all question; each stream answers for
  // itself.)
  virtual bool IsDetected(bool any);
  // The same question during the parse: probes only once the payload has
  // grown enough since the last attempt, and is content with one detected
  // sub-stream of private stream 1.
  bool DetectAsPayloadGrows();

  // 0 until a format is found, then its E_ESKind (ESKind_Private1 once a
  // sub-stream of private stream 1 is found).
  int32_t GetDetectedFormat() const { return detected_; }
  int32_t GetHint() const { return hint_; }
  const StreamID& GetDetectorID() const { return id_; }
  // The sub-streams of private stream 1, by sub-stream id.
  const std::map<uint8_t, std::unique_ptr<DetectStreamsSub>>& GetSubDetectors() const { return subs_; }

  const MPEGVideoSlot::Probe& GetMPEGVideoProbe() const { return mpegVideo_; }
  const MPEGAudioSlot::Probe& GetMPEGAudioProbe() const { return mpegAudio_; }
  const AACSlot::Probe& GetAACProbe() const { return aac_; }
  const AC3Slot::Probe& GetAC3Probe() const { return ac3_; }
  const H264Slot::Probe& GetH264Probe() const { return h264_; }
  const MPEG4Slot::Probe& GetMPEG4Probe() const { return mpeg4_; }
  const VC1Slot::Probe& GetVC1Probe() const { return vc1_; }
  const AES3Slot::Probe& GetAES3Probe() const { return aes3_; }
  const DetectionRules& GetDetectionRules() const { return rules_; }

 protected:
  // Format-found hooks: called once a probe recognises the stream (every
  // video probe that succeeds in one attempt is told, the last one counts),
  // and for a sub-stream of private stream 1 with the sub-stream's id.
  virtual void OnMPEGVideoFound(const MPEGVideoSlot::Probe& probe) { (void)probe; }
  virtual void OnMPEGAudioFound(const MPEGAudioSlot::Probe& probe) { (void)probe; }
  virtual void OnAACFound(const AACSlot::Probe& probe) { (void)probe; }
  virtual void OnAES3Found(const AES3Slot::Probe& probe) { (void)probe; }
  virtual void OnSubAC3Found(const AC3Slot::Probe& probe, const StreamID& id) { (void)probe, (void)id; }
  virtual void OnAC3Found(const AC3Slot::Probe& probe) { (void)probe; }
  virtual void OnSubLPCMFound(const SPL_LPCM::LPCMStreamDescriptor& probe, const StreamID& id) {
    (void)probe, (void)id;
  }
  virtual void OnH264Found(const H264Slot::Probe& probe) { (void)probe; }
  virtual void OnMPEG4Found(const MPEG4Slot::Probe& probe) { (void)probe; }
  virtual void OnVC1Found(const VC1Slot::Probe& probe) { (void)probe; }
  virtual void OnSubSUBPFound(const SPL_SUBP::SUBPStreamDescriptor& probe, const StreamID& id) {
    (void)probe, (void)id;
  }
  virtual void OnPrivateStream2Found() {}

 private:
  friend class DetectStreamsSub;

  // What the hint and the stream id select.
  enum class Plan { None, Private1, Marked, Audio, AAC, AC3, Video, H264, MPEG4, VC1, AES3, LATM };
  static Plan PlanFor(int32_t hint, uint8_t streamId);
  bool Collects() const;
  void FeedSubStream(const uint8_t* data, uint32_t size, bool packetStart);
  void RunProbes();
  template <class Slot>
  bool Probe(typename Slot::Probe& probe, int32_t format, const uint8_t** keep);
  void Found(int32_t format);
  // Tells the hook of a format one of this detector's probes recognised.
  void TellFound(int32_t format);

  StreamID id_;
  DetectionRules rules_;
  DetectionBuffer buffer_;
  int32_t detected_ = ESKind_None;
  int32_t hint_;
  Plan plan_;
  bool seen_ = false;  // any payload arrived
  MPEGVideoSlot::Probe mpegVideo_;
  MPEGAudioSlot::Probe mpegAudio_;
  AACSlot::Probe aac_;
  AC3Slot::Probe ac3_;
  H264Slot::Probe h264_;
  MPEG4Slot::Probe mpeg4_;
  VC1Slot::Probe vc1_;
  AES3Slot::Probe aes3_;
  uint8_t currentSub_ = 0xFF;
  bool subStreamsEnded_ = false;  // an unknown sub-stream id was met (DetectionRules)
  std::map<uint8_t, std::unique_ptr<DetectStreamsSub>> subs_;
};

}  // namespace SPL

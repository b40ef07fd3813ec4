#pragma once
// The detection side of a container (program stream, MPEG-1 system stream,
// PVA stream, the PES layer of a transport-stream PID): the detecting
// children, one per stream id, the final children they turned into, and
// the child that receives the current packet.
//
// Until ResetDetection the detecting children only collect; the caller
// (the analysis session after its pre-scan) asks IsDetected and then
// ResetDetection, which turns every detecting child into the final streams
// of its format and releases it. From then on a stream id that appears
// later gets a detecting child that converts itself as soon as its format
// is found (IsLateDetection).

#include <cstdint>
#include <map>
#include <set>

#include "spl/base_relation.h"
#include "spl/stream_id.h"

namespace SPL {

template <class Detector, class ES>
class BaseDetect {
 public:
  BaseDetect() = default;
  BaseDetect(const BaseDetect&) = delete;
  BaseDetect& operator=(const BaseDetect&) = delete;
  virtual ~BaseDetect() = default;

  // With any: at least one detecting child knows its format. Without: every
  // detecting child does (and there is at least one). Each child probes
  // what it has collected first.
  virtual bool IsDetected(bool any) {
    bool one = false;
    bool all = true;
    for (auto& [key, child] : detectors_) {
      const bool detected = child->IsFormatDetected(any);
      one |= detected;
      all &= detected;
    }
    return any ? one : (one && all);
  }
  // Makes, announces and adopts the final streams of every detecting child
  // (in stream id order), releases the detecting children and switches to
  // late detection. The final streams stay.
  virtual void ResetDetection() {
    for (auto& [key, child] : detectors_) MadeOrUnused(key, *child);
    std::map<StreamID, Detector*> detecting;
    detecting.swap(detectors_);
    Changed();
    for (auto& [key, child] : detecting) ReleaseStream(child);
    lateDetection_ = true;
  }
  // Forgets the detecting children and what they collected, so that the
  // input read again from an earlier point is detected afresh; the final
  // streams stay.
  void RestartDetection() {
    std::map<StreamID, Detector*> detecting;
    detecting.swap(detectors_);
    Changed();
    for (auto& [key, child] : detecting) ReleaseStream(child);
  }
  // The final child with exactly this id, else the detecting child of its
  // stream id (sub-stream id cleared), else null. Packets come in runs of
  // one stream, or of two taking turns (video and audio): the last two ids
  // found are answered without the maps.
  virtual ES* FindStream(const StreamID& id) const {
    if (lastFound_[0].stream && id == lastFound_[0].id) return lastFound_[0].stream;
    if (lastFound_[1].stream && id == lastFound_[1].id) return lastFound_[1].stream;
    return FindInMaps(id);
  }
  // Adopts a final stream, makes it current and announces it (null is
  // ignored).
  virtual void OnNewStream(ES* stream) {
    if (!stream) return;
    AdoptStream(stream);
    announced_[stream->GetStreamID()] = stream;
    Changed();
    current_ = stream;
    AnnounceNewStream();
  }
  // Enters a detecting child under its stream id (sub-stream id cleared).
  virtual void AddStream(Detector* child) {
    if (!child) return;
    detectors_[DetectorKey(child->GetStreamID())] = child;
    Changed();
  }

  // The current child; after a new-stream announcement, the stream just
  // announced.
  ES* GetNewStream() const { return current_; }
  // Detecting children made from now on convert themselves once their
  // format is found. ResetDetection turns this on; a container made after
  // its owner's detection phase (a transport-stream PID that appears late)
  // is switched on by its owner.
  void SetLateDetection(bool late) { lateDetection_ = late; }
  bool IsLateDetection() const { return lateDetection_; }

  // The final children by full id, and the detecting ones by stream id.
  const std::map<StreamID, ES*>& GetAnnouncedStreams() const { return announced_; }
  const std::map<StreamID, Detector*>& GetDetectingStreams() const { return detectors_; }
  // Stream ids (sub-stream id cleared) whose format is known but gets no
  // stream under the detection rules: their packets are passed over.
  bool IsUnusedStream(const StreamID& id) const { return !unused_.empty() && unused_.count(DetectorKey(id)) != 0; }

 protected:
  static StreamID DetectorKey(StreamID id) {
    id.subStreamId = 0;
    return id;
  }
  // The container takes ownership of a final stream.
  virtual void AdoptStream(ES* stream) = 0;
  // The container announces its new-stream state.
  virtual void AnnounceNewStream() = 0;
  // Releases a child; the container then forgets every pointer to it.
  virtual void ReleaseStream(ES* stream) = 0;

  // Forgets a child that is being released.
  void ForgetStream(const BaseRelation* stream) {
    auto same = [stream](const auto& entry) { return static_cast<const BaseRelation*>(entry.second) == stream; };
    std::erase_if(announced_, same);
    std::erase_if(detectors_, same);
    Changed();
    if (current_ && static_cast<const BaseRelation*>(current_) == stream) current_ = nullptr;
  }
  // A detecting child of late detection whose format is now known: its
  // final streams are announced and it is released. Returns whether it was.
  bool ConvertIfDetected(ES* child) {
    auto it = detectors_.find(DetectorKey(child->GetStreamID()));
    if (it == detectors_.end() || static_cast<ES*>(it->second) != child) return false;
    if (!it->second->DetectAsPayloadGrows()) return false;
    Convert(it);
    return true;
  }
  // The end of the input during late detection: every detecting child whose
  // payload shows its format still becomes its final streams, so they parse
  // what it kept.
  void ConvertDetectedAtEnd() {
    for (auto it = detectors_.begin(); it != detectors_.end();) {
      Detector* detector = it->second;
      detector->IsFormatDetected(true);
      if (detector->GetDetectedFormat() == 0) {
        ++it;
        continue;
      }
      it = Convert(it);
    }
  }

  // Every change of the two maps below goes through here: the last id
  // found may now find another child, or one that is gone.
  void Changed() {
    lastFound_[0].stream = lastFound_[1].stream = nullptr;
    ++changes_;
  }
  // How many times they changed: a choice made from them holds while this
  // stays.
  uint64_t Changes() const { return changes_; }
  // Whether child is a detecting child, which late detection may convert
  // (else a final one, which stays what it is).
  bool IsDetecting(const ES* child) const {
    auto it = detectors_.find(DetectorKey(child->GetStreamID()));
    return it != detectors_.end() && static_cast<const ES*>(it->second) == child;
  }

  std::map<StreamID, Detector*> detectors_;
  std::map<StreamID, ES*> announced_;
  ES* current_ = nullptr;
  bool lateDetection_ = false;
  std::set<StreamID> unused_;

 private:
  struct Found {
    StreamID id;
    ES* stream = nullptr;  // null: no entry
  };
  mutable Found lastFound_[2];
  uint64_t changes_ = 0;

  // FindStream's lookup in the maps, out of line so that an id found last
  // costs a few compares.
  [[gnu::noinline]] ES* FindInMaps(const StreamID& id) const {
    ES* found = nullptr;
    if (auto it = announced_.find(id); it != announced_.end()) found = it->second;
    else if (auto it = detectors_.find(DetectorKey(id)); it != detectors_.end()) found = it->second;
    lastFound_[1] = lastFound_[0];
    lastFound_[0] = {id, found};
    return found;
  }

  // Makes the final streams of a detecting child; a known format that gets
  // none marks the stream id unused, so no detector is made for it again.
  void MadeOrUnused(const StreamID& key, Detector& detector) {
    if (!detector.CreateDetectedStream() && detector.GetDetectedFormat() != 0) unused_.insert(key);
  }
  // Announces the final streams of a detecting child and releases it;
  // returns the entry after it.
  typename std::map<StreamID, Detector*>::iterator Convert(typename std::map<StreamID, Detector*>::iterator it) {
    Detector* detector = it->second;
    MadeOrUnused(it->first, *detector);
    it = detectors_.erase(it);
    Changed();
    ReleaseStream(detector);
    return it;
  }
};

}  // namespace SPL

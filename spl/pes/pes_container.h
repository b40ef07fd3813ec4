#pragma once
// What the program stream, the MPEG-1 system stream and the PVA stream have
// in common: a container that routes each packet to one child per stream
// id, makes a detecting child (CommonStreamDetector) for every stream id it
// has not seen, owns its children, and takes the continuation of the
// current packet in later buffers on their behalf.
//
// The container, not the child, is the processor's tap (EventResult::tap):
// children are released while the parse goes on (when detection ends, or
// when a late stream converts), and the processor must never call one that
// is gone. A continuation whose child is gone is not claimed.
//
// Self is the container class, ES its elementary stream class, E its state
// enumeration with the values it announces for a new final stream and for
// a change of the current child.

#include <cstdint>
#include <vector>

#include "spl/base_event.h"
#include "spl/base_event_consumer.h"
#include "spl/base_relation.h"
#include "spl/event_result.h"
#include "spl/pes/base_detect.h"
#include "spl/pes/common_stream_detector.h"
#include "spl/pes/detection_rules.h"
#include "spl/stream_id.h"
#include "spl/stream_state.h"

namespace SPL {

template <class Self, class ES, class E, E kNewStream, E kStreamChanged>
class PESContainer : public BaseRelation,
                     public BaseEventConsumer,
                     public StreamState<E>,
                     public BaseDetect<CommonStreamDetector<Self, ES>, ES> {
 public:
  using Detector = CommonStreamDetector<Self, ES>;

  PESContainer() = default;
  // Releases the children still linked (a container that is not released
  // itself, such as a member or a local).
  ~PESContainer() override {
    std::vector<ES*> children;
    for (auto& [id, stream] : this->announced_) children.push_back(stream);
    for (auto& [id, stream] : this->detectors_) children.push_back(stream);
    for (ES* child : children) child->Release();
  }

  // A child being released: every map entry, the current child and the tap
  // that point at it go.
  void RemoveChild(BaseRelation* child) override {
    this->ForgetStream(child);
    if (tap_ && static_cast<BaseRelation*>(tap_) == child) tap_ = nullptr;
    BaseRelation::RemoveChild(child);
  }

  // The rules the detecting children made from now on follow.
  void SetDetectionRules(const DetectionRules& rules) { rules_ = rules; }
  const DetectionRules& GetDetectionRules() const { return rules_; }

  // Gives target a fresh stream of the same format for every final child
  // that has a format probe (same id, no probe, no payload skip): a second
  // container can so parse the streams this one detected, without its own
  // detection phase. Children of other formats give nothing.
  virtual void CloneDetectedStreams(Self* target) const {
    if (!target) return;
    for (const auto& [id, stream] : this->announced_)
      if (ES* clone = Detector::MakeClone(id, stream->GetProbe())) target->OnNewStream(clone);
  }

  // End of input: late streams whose format is now known are made, and the
  // final children finish what they hold.
  virtual void Flush() {
    if (this->lateDetection_) this->ConvertDetectedAtEnd();
    for (auto& [id, stream] : this->announced_) stream->Flush();
  }

  // The continuation of the current packet, for the child it belongs to.
  bool OnData(int64_t offset, const uint8_t* data, uint32_t size, EventResult* result, bool first) override {
    if (!tap_) {
      result->consumed = 0;
      result->remaining = 0;
      return true;
    }
    return tap_->OnData(offset, data, size, result, first);
  }
  // The child the current packet's continuation goes to (null: none).
  const ES* GetTap() const { return tap_; }
  ES* GetTap() { return tap_; }
  // Forgets every partly seen packet; children, maps and listeners stay.
  void Reset() override {
    for (auto& [id, stream] : this->announced_) stream->Reset();
    for (auto& [id, stream] : this->detectors_) stream->Reset();
    this->current_ = nullptr;
    tap_ = nullptr;
  }

 protected:
  // Hands one packet to the child of id, making a detecting child for a new
  // stream id (current at once when currentOnCreate). The caller has
  // announced the packet.
  bool Route(const StreamID& id, BaseEvent* event, EventResult* result, bool currentOnCreate) {
    if (ES* child = Choose(id, result, currentOnCreate)) HandOff(child, event, result);
    return true;
  }
  // Route's choice: the child of id, made (current when currentOnCreate) or
  // converted as needed; null, with consumed set, when the packet is passed
  // over.
  ES* Choose(const StreamID& id, EventResult* result, bool currentOnCreate) {
    if (this->IsUnusedStream(id)) {
      result->consumed = 1;
      return nullptr;
    }
    ES* child = this->FindStream(id);
    if (child && this->lateDetection_ && this->ConvertIfDetected(child)) child = this->FindStream(id);
    if (child != this->current_) {
      this->current_ = child;
      this->Announce(kStreamChanged, nullptr);
    }
    if (!child) {
      Detector* made = CreateStream(id);
      if (!made) {
        // Not routed: the search goes on after the start code.
        result->consumed = 1;
        return nullptr;
      }
      this->AddStream(made);
      if (this->lateDetection_) made->KeepPayload();
      child = made;
      if (currentOnCreate) this->current_ = child;
    }
    return child;
  }
  // Route's hand-off of the packet to the child chosen.
  void HandOff(ES* child, BaseEvent* event, EventResult* result) {
    // What a packet before this one asked for is over.
    result->remaining = 0;
    result->tap = nullptr;
    child->OnEvent(event, result);
    TapIfAsked(child, result);
  }
  // The child asked for the bytes that follow the packet: the container
  // takes them on its behalf.
  void TapIfAsked(ES* child, EventResult* result) {
    if (result->tap == static_cast<BaseEventConsumer*>(child)) {
      tap_ = child;
      result->tap = this;
    }
  }

  // Announces a unit that is not routed (a pack or system header); the
  // search goes on after its start code.
  bool AnnounceUnit(E state, BaseEvent* event, EventResult* result) {
    result->consumed = 1;
    this->Announce(state, event);
    return true;
  }

  // The stream id under which a packet is looked up: a stream announced
  // without sub-stream id takes every packet of its stream id.
  void NormaliseByAnnounced(StreamID& id) const {
    for (auto& [key, stream] : this->announced_) {
      if (key.streamId != id.streamId) continue;
      if (key.subStreamId == 0) id.subStreamId = 0;
      return;
    }
  }

  // A detecting child for a stream id seen for the first time, adopted; or
  // null when this container gives that stream id none.
  virtual Detector* CreateStream(const StreamID& id) = 0;
  virtual Detector* NewDetector(const StreamID& id, int32_t hint) {
    return new Detector(id, static_cast<Self*>(this), hint);
  }
  // Makes and adopts the detecting child.
  Detector* AdoptDetector(const StreamID& id, int32_t hint) {
    Detector* child = NewDetector(id, hint);
    if (child) BaseRelation::AddChild(child);
    return child;
  }

  void AdoptStream(ES* stream) override { BaseRelation::AddChild(stream); }
  void AnnounceNewStream() override { this->Announce(kNewStream, nullptr); }
  void ReleaseStream(ES* stream) override {
    RemoveChild(stream);
    stream->Release();
  }

 private:
  ES* tap_ = nullptr;
  DetectionRules rules_;
};

}  // namespace SPL

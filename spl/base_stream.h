#pragma once
// Base of every stream: a node of the ownership graph with an identity and,
// possibly, the format probe that recognised it (owned).

#include <memory>

#include "spl/base_relation.h"
#include "spl/base_stream_detector.h"
#include "spl/stream_id.h"

namespace SPL {

class BaseStream : public BaseRelation {
 public:
  BaseStream() = default;
  BaseStream(const StreamID& id, std::unique_ptr<BaseStreamDetector> probe) : id_(id), probe_(std::move(probe)) {}

  // A container elementary stream that feeds an embedded processor returns
  // that processor's stream, whose events listeners want.
  virtual BaseStream* GetInnerStream() { return nullptr; }
  // Whether such a stream hands its payload to the embedded processor (on
  // at construction). A reader that follows other streams only may turn it
  // off: the inner stream then announces nothing. Others ignore it.
  virtual void SetInnerParsing(bool on) { (void)on; }
  // End of input: streams that hold buffered work finish it here.
  virtual void Flush() {}

  const StreamID& GetStreamID() const { return id_; }
  void SetStreamID(const StreamID& id) { id_ = id; }
  BaseStreamDetector* GetProbe() const { return probe_.get(); }

 private:
  StreamID id_;
  std::unique_ptr<BaseStreamDetector> probe_;
};

}  // namespace SPL

#pragma once
// Recognises the video format of the delivered bytes (MPEG-1/2 video, then
// VC-1, then H.264), runs the matching parsing processor over them and
// lets the format's collector fill the HeaderItemStore.
//
// Called on the streaming thread; Bind and Reset also from the client's
// thread while nothing is delivered.

#include <atomic>
#include <cstdint>
#include <memory>

#include "bufferanalysis/model/header_item_store.h"
#include "platform/com/hresult.h"

namespace SPL {
class ParserProcessorBase;
class BaseNotify;
}  // namespace SPL

namespace vessrin {

class StreamProcessorHolder {
 public:
  StreamProcessorHolder();
  ~StreamProcessorHolder();
  StreamProcessorHolder(const StreamProcessorHolder&) = delete;
  StreamProcessorHolder& operator=(const StreamProcessorHolder&) = delete;

  // Sets the store and the file size and forgets any processor. S_OK.
  HRESULT Bind(HeaderItemStore* store, int64_t fileSize);
  // Forgets the processor, the pending bytes and the detection.
  void Reset();

  // Tries the detectors on data (stream offset `offset`), first match wins.
  // S_OK when a format was found (the data is not consumed: the next Feed
  // parses it from its start); E_FAIL when a processor exists already or
  // nothing matched. A failure is remembered (DetectionFailed) so the
  // caller reports it once and stops feeding.
  HRESULT Detect(int64_t offset, const uint8_t* data, uint32_t size);

  // Hands the buffered bytes [data, data + size) at stream offset `offset`
  // to the processor. Bytes the processor already holds from an earlier
  // call (at the front of the buffer) are not given again. *consumed: how
  // many bytes from the front the caller may drop. Without a processor
  // *consumed is 0.
  void Feed(int64_t offset, const uint8_t* data, uint32_t size, uint32_t* consumed);

  // End of stream: parses whatever of [data, data + size) is still unparsed
  // and flushes the processor, so the last units are collected too; the
  // store then marks the stream's end (offset + size), where the last
  // picture ends.
  void Flush(int64_t offset, const uint8_t* data, uint32_t size);

  bool IsDetected() const { return detected_.load(); }
  bool DetectionFailed() const { return detectionFailed_.load(); }
  StreamKind Kind() const { return kind_.load(); }
  int64_t FileSize() const { return fileSize_; }
  uint32_t Pending() const { return pending_.load(); }

 private:
  template <class Processor, class Collector>
  HRESULT Install(StreamKind kind);

  HeaderItemStore* store_ = nullptr;
  int64_t fileSize_ = 0;
  std::unique_ptr<SPL::ParserProcessorBase> processor_;
  std::unique_ptr<SPL::BaseNotify> collector_;
  std::atomic<bool> detected_{false};
  std::atomic<bool> detectionFailed_{false};
  std::atomic<StreamKind> kind_{kStreamNone};
  std::atomic<uint32_t> pending_{0};
};

}  // namespace vessrin

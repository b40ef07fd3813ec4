/*
 * Copies payload pieces into a queue and drops the oldest once their bytes exceed the capacity.
 */
#include "spl/pes/payload_log.h"

#include <new>
#include <utility>

namespace SPL {

void PayloadLog::Add(const BaseEvent& payload, bool packetStart, uint8_t subStreamId) {
  if (failed_) return;
  try {
    Piece piece;
    piece.offset = payload.GetOffset();
    piece.first = payload.IsFirst();
    piece.packetStart = packetStart;
    piece.subStreamId = subStreamId;
    if (payload.GetSize() > 0) piece.bytes.assign(payload.GetData(), payload.GetData() + payload.GetSize());
    bytes_ += piece.bytes.size();
    pieces_.push_back(std::move(piece));
  } catch (const std::bad_alloc&) {
    // Also resets bytes_, which may already count a piece that push_back could not store. failed_
    // outlives Clear, so later calls return at once.
    Clear();
    failed_ = true;
    return;
  }
  if (bytes_ <= kCapacity) return;
  // The newest piece stays even when it alone exceeds kCapacity, which keeps front() valid below.
  while (bytes_ > kCapacity && pieces_.size() > 1) {
    bytes_ -= pieces_.front().bytes.size();
    pieces_.pop_front();
  }
  // What follows no longer continues what came before.
  pieces_.front().first = true;
}

void PayloadLog::Clear() {
  pieces_.clear();
  bytes_ = 0;
}

}  // namespace SPL

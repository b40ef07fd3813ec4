#pragma once
// A processor runs a finder, a parser consumer and a stream over the data it
// is given. The caller's contract:
//
//   Process(offset, data, size, first) with the unconsumed bytes of its
//   buffer and the file offset of the first of them; then drop GetProcessed()
//   bytes from the front and keep the rest for the next call together with
//   new data. When GetPending() is nonzero, drop the whole buffer instead and
//   skip GetPending() further bytes of the source.
//
//   At the end of the input, ProcessLast(offset, data, size) with whatever is
//   left (possibly nothing): units the finder's minimum tail held back and
//   units waiting for more data are parsed as they are, and the stream is
//   flushed.

#include <cstdint>
#include <memory>

namespace SPL {

class ParserProcessorBase {
 public:
  virtual ~ParserProcessorBase() = default;
  // first marks data as the start of something: the first event of the call
  // carries the flag. unitStart tells processors that cut their input by
  // length prefixes that data begins a unit; start-code processors ignore it.
  virtual bool Process(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool unitStart = false) = 0;
  // The last call of the input.
  virtual bool ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) = 0;
  // Ready for input from another position; listeners and stream state stay.
  virtual void Reset() = 0;
  // End of input for the stream (containers pass it to their streams).
  virtual void Flush() = 0;
  // After Process: bytes at the start of the last data the caller may drop.
  virtual uint32_t GetProcessed() const = 0;
  // After Process: bytes after the end of the last data the caller must skip.
  virtual uint32_t GetPending() const = 0;
  // As Reset, without resetting the stream.
  virtual void ResetParser() = 0;
  // A new processor of the same kind (a plain one for an in-place processor).
  virtual std::unique_ptr<ParserProcessorBase> CreateInstance() const = 0;
};

}  // namespace SPL

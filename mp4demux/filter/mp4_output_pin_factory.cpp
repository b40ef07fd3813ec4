// The output pin the filter makes for each track: a queued pin that hands
// samples downstream as wrappers over the input ring, seeking through the
// filter's seek manager.

#include <memory>
#include <new>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mp4demux/filter/mp4_splitter_output.h"
#include "mp4demux/output/mp4_output_pin.h"
#include "mp4demux/seek/mp4_stream_info.h"

namespace mp4demux {
namespace {

// Owns the pin and forwards the filter's calls to it. The pointers and the reference from Pin,
// Cursor and Stream lead into that pin, so they must not be used after this object is gone.
class CSplitterOutput final : public IMP4SplitterOutput {
 public:
  explicit CSplitterOutput(std::unique_ptr<CSplitterOutputPin> pin) : pin_(std::move(pin)) {}
  CBaseOutputPin* Pin() override { return pin_.get(); }
  MP4StreamCursor& Cursor() override { return pin_->Stream().Cursor(); }
  CStreamInfoBase* Stream() override { return &pin_->Stream(); }
  HRESULT DeliverEndOfStream() override { return pin_->DeliverEndOfStream(); }
  HRESULT DeliverBeginFlush() override { return pin_->DeliverBeginFlush(); }
  HRESULT DeliverEndFlush() override { return pin_->DeliverEndFlush(); }

 private:
  std::unique_ptr<CSplitterOutputPin> pin_;
};

}  // namespace

std::unique_ptr<IMP4SplitterOutput> CreateMP4OutputPin(CMP4SplitterFilter* filter, CCritSec* lock,
                                                       const MP4OutputTrack& track, HRESULT* phr) {
  *phr = S_OK;
  IMP4RingSamples* ring = filter->InputPin() ? filter->InputPin()->Ring() : nullptr;
  // The constructor reports its own failure through phr, which is why *phr is set to S_OK
  // beforehand and tested again afterwards. A null pointer here means only that the memory ran
  // out.
  std::unique_ptr<CSplitterOutputPin> pin(
      new (std::nothrow) CSplitterOutputPin(filter, lock, phr, track, ring, filter->SeekManager()));
  if (!pin) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  // The pin exists but failed to set itself up; leaving the function destroys it.
  if (FAILED(*phr)) return nullptr;
  pin->Stream().SetPullRestart(filter->InputPin());
  return std::make_unique<CSplitterOutput>(std::move(pin));
}

}  // namespace mp4demux

// The output pin the filter makes for each track: for now a pin that
// hands every sample downstream as a copy on the pull thread.

#include <cstring>
#include <vector>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mp4demux/filter/mp4_splitter_output.h"
#include "platform/dshow/errors.h"
#include "platform/text/utf.h"

namespace mp4demux {
namespace {

// A sample over bytes of its own.
class OwnedSample : public CMediaSample {
 public:
  OwnedSample(const uint8_t* data, uint32_t size, HRESULT* phr)
      : CMediaSample("OwnedSample", nullptr, phr), bytes_(data, data + size) {
    SetPointer(bytes_.data(), static_cast<LONG>(bytes_.size()));
  }

 private:
  std::vector<uint8_t> bytes_;
};

class CMP4CopyingOutputPin : public CBaseOutputPin, public IMP4SampleOutput, public IMP4SplitterOutput {
 public:
  CMP4CopyingOutputPin(CMP4SplitterFilter* filter, CCritSec* lock, const MP4OutputTrack& track, HRESULT* phr)
      : CBaseOutputPin("CMP4CopyingOutputPin", filter, lock, phr, Utf8ToUtf16(track.name).c_str()),
        type_(track.mediaType) {
    cursor_.trackID = track.trackID;
    cursor_.output = this;
    cursor_.tag = track.tag;
    cursor_.nalLengthSize = track.nalLengthSize;
  }

  // CBasePin
  HRESULT CheckMediaType(const CMediaType* mt) override { return mt && *mt == type_ ? S_OK : S_FALSE; }
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = type_;
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override {
    ALLOCATOR_PROPERTIES wanted{1, std::max<LONG>(props->cbBuffer, 1), 1, 0}, actual{};
    return allocator->SetProperties(&wanted, &actual);
  }

  // IMP4SampleOutput
  bool IsConnected() const override { return CBaseOutputPin::IsConnected(); }
  HRESULT Deliver(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop, double,
                  MP4Delivery) override {
    HRESULT hr = S_OK;
    auto* sample = new OwnedSample(data, size, &hr);
    sample->AddRef();
    sample->SetTime(&start, &stop);
    hr = CBaseOutputPin::Deliver(sample);
    sample->Release();
    return hr;
  }

  // IMP4SplitterOutput
  CBaseOutputPin* Pin() override { return this; }
  MP4StreamCursor& Cursor() override { return cursor_; }
  HRESULT DeliverEndOfStream() override { return CBaseOutputPin::DeliverEndOfStream(); }
  HRESULT DeliverBeginFlush() override { return CBaseOutputPin::DeliverBeginFlush(); }
  HRESULT DeliverEndFlush() override { return CBaseOutputPin::DeliverEndFlush(); }

 private:
  CMediaType type_;
  MP4StreamCursor cursor_;
};

}  // namespace

std::unique_ptr<IMP4SplitterOutput> CreateMP4OutputPin(CMP4SplitterFilter* filter, CCritSec* lock,
                                                       const MP4OutputTrack& track, HRESULT* phr) {
  *phr = S_OK;
  auto pin = std::make_unique<CMP4CopyingOutputPin>(filter, lock, track, phr);
  if (FAILED(*phr)) return nullptr;
  return pin;
}

}  // namespace mp4demux

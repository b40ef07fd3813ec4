#pragma once
// The two pins of an outside decoder: the input takes compressed samples on
// its upstream's thread and hands them to the filter; the output offers
// uncompressed pictures and passes seeking through to the input's peer.

#include "platform/com/com_ptr.h"
#include "platform/dshow/pins.h"

namespace outside {

class COutsideDecoder;

class CDecoderInputPin : public CBaseInputPin {
 public:
  CDecoderInputPin(COutsideDecoder* filter, CCritSec* lock, HRESULT* phr);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;

  void RaiseRunTimeError() { m_bRunTimeError = true; }

 private:
  COutsideDecoder* decoder_;
};

class CDecoderOutputPin : public CBaseOutputPin {
 public:
  CDecoderOutputPin(COutsideDecoder* filter, CCritSec* lock, HRESULT* phr);
  ~CDecoderOutputPin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;

  // Takes `mt` as the connection type while streaming, after the peer
  // accepted it; the allocator grows when the pictures do.
  HRESULT ChangeMediaType(const CMediaType& mt);

 private:
  COutsideDecoder* decoder_;
  ComPtr<IUnknown> passThru_;
};

}  // namespace outside

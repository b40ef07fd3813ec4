#pragma once
// A push source feeding one of the outside decoders, which delivers into a
// capture sink: real pins, allocators and streaming thread.

#include <string>
#include <vector>

#include "outside/common/outside_decoder.h"
#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/push_source.h"

namespace outside_test {

// A new decoder with one reference: Caldrith for H.264, else Ostrevin.
outside::COutsideDecoder* NewDecoder(bool h264);

struct DecoderChain {
  ComPtr<dshow_test::PushSource> source;
  ComPtr<outside::COutsideDecoder> decoder;
  ComPtr<dshow_test::CaptureSink> sink;
  HRESULT connected = E_FAIL;

  // `sinkAllocator`, when given, is the one the sink offers the decoder.
  DecoderChain(const CMediaType& input, bool h264, std::vector<dshow_test::ScriptedSample> samples,
               IMemAllocator* sinkAllocator = nullptr);
  ~DecoderChain();
  HRESULT Play();
  void Stop();
  // Plays to the end of stream; false on a time-out, the chain stopped.
  bool PlayToEnd(int ms = 20000);
  // Width and height of the connected output type.
  int Width() const;
  int Height() const;
  GUID Subtype() const;
};

}  // namespace outside_test

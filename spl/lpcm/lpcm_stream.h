#pragma once
// A DVD LPCM sub-stream: announces the private header at the start of each
// of its packets (the samples are not parsed).

#include <cstdint>
#include <memory>

#include "spl/lpcm/lpcm_hdr.h"
#include "spl/pes/sub_stream_header_stream.h"

namespace SPL_LPCM {

enum E_LPCMStreamState : int32_t {
  LPCMStream_Header = 0,  // BaseEventParser<LPCMHdr>
};

class LPCMStream : public SPL::SubStreamHeaderStream<LPCMStream, LPCMHdr, E_LPCMStreamState> {
 public:
  using SubStreamHeaderStream::SubStreamHeaderStream;

  virtual bool OnLPCMHdr(SPL::BaseEventParser<LPCMHdr>* event) { return SubStreamHeaderStream::OnHeader(event); }

 protected:
  bool OnHeader(SPL::BaseEventParser<LPCMHdr>* event) override { return OnLPCMHdr(event); }
};

}  // namespace SPL_LPCM

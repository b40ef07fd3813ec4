#pragma once
// A DVD sub-picture sub-stream: announces the first 16 bits of each of its
// packets (the sub-picture units are not parsed).

#include <cstdint>
#include <memory>

#include "spl/pes/sub_stream_header_stream.h"
#include "spl/subp/subp_hdr.h"

namespace SPL_SUBP {

enum E_SUBPStreamState : int32_t {
  SUBPStream_Header = 0,  // BaseEventParser<SUBPHdr>
};

class SUBPStream : public SPL::SubStreamHeaderStream<SUBPStream, SUBPHdr, E_SUBPStreamState> {
 public:
  using SubStreamHeaderStream::SubStreamHeaderStream;

  virtual bool OnSUBPHdr(SPL::BaseEventParser<SUBPHdr>* event) { return SubStreamHeaderStream::OnHeader(event); }

 protected:
  bool OnHeader(SPL::BaseEventParser<SUBPHdr>* event) override { return OnSUBPHdr(event); }
};

}  // namespace SPL_SUBP

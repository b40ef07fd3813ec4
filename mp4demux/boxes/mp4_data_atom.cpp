/*
 * Steps over the payload, whose size the constructor took from the header.
 */
#include "mp4demux/boxes/mp4_data_atom.h"

namespace mp4demux {

HRESULT CMP4AtomWithData::Read(CMP4BaseStream& stream) {
  return FAILED(Skip(stream, dataSize_)) ? E_FAIL : S_OK;
}

}  // namespace mp4demux

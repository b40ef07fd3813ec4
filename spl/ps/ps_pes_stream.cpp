#include "spl/ps/ps_pes_stream.h"

#include "spl/ps/ps_start_code.h"

namespace SPL_PS {

// Transport-stream PES packets come one per unit start: nothing is searched
// for their end.
PacketEndSearch PSPESStream::EndSearch() const { return GetStreamID().isTS ? nullptr : &FindNextPESStart; }

}  // namespace SPL_PS

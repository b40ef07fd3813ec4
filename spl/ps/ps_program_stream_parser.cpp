#include "spl/ps/ps_program_stream_parser.h"

#include "spl/ps/ps_start_code.h"

namespace SPL_PS {

const uint8_t* PSProgramStreamParser::Scan(const uint8_t* from, const uint8_t* last) const {
  if (last < from) return nullptr;
  // Positions up to last are tested; each test may read four bytes.
  const int64_t at = ScanStartCodes(from, static_cast<uint32_t>(last - from) + 4,
                                    [](const uint8_t*, uint32_t) { return true; });
  return at < 0 ? nullptr : from + at;
}

}  // namespace SPL_PS

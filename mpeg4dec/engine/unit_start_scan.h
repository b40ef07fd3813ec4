#pragma once
// Where the driver cuts pushed bytes into units: the next MPEG-4 start code
// (00 00 01), or the short video start code (00 00 8x) while no MPEG-4 one
// has been seen.

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// The first i >= from with i + 3 < size (the code's value byte has arrived)
// where a start code begins, the short video one only with `shortCodes`;
// -1 when there is none. Reads no byte at or past `size`.
int64_t FindUnitStart(const uint8_t* data, size_t size, size_t from, bool shortCodes);

}  // namespace mpeg4dec

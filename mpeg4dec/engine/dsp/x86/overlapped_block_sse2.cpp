#include "mpeg4dec/engine/dsp/overlapped_block.h"

namespace mpeg4dec {

void ObmcBlock8x8Rounding0Sse2(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  ObmcBlock8x8Rounding0Plain(dst, dstPitch, sources, stride);
}
void ObmcBlock8x8Rounding1Sse2(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  ObmcBlock8x8Rounding1Plain(dst, dstPitch, sources, stride);
}

}  // namespace mpeg4dec

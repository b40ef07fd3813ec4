/*
 * Writes the opening headers of a test stream, then one picture header per call, into a caller's
 * bit writer. WriteStreamStart comes first, and the caller appends the macroblock data after each
 * picture header.
 */
#include "mpeg4dec/engine/tests/vop_stream_writer.h"

namespace mpeg4dec_test {

void WriteStreamStart(test_support::BitWriter& w, const spl_test::Mpeg4VolFields& vol) {
  w.Bytes(spl_test::Mpeg4VosBytes(0x03));
  w.Bytes(spl_test::Mpeg4VoBytes());
  w.Bytes(spl_test::Mpeg4VideoObjectBytes(0));
  w.Bytes(spl_test::Mpeg4VolBytes(vol));
}

void WriteVopHeader(test_support::BitWriter& w, bool predicted, int index, int quant) {
  w.StartCode(0xB6);
  w.Bits(predicted ? 1u : 0u, 2).Bit(false).Bit(true);  // modulo time base 0, marker
  // With modulo time base 0, index must stay below the resolution of 25.
  w.Bits(static_cast<uint64_t>(index), kVopTimeIncrementBits).Bit(true).Bit(true);  // marker, vop_coded
  if (predicted) w.Bit(false);                                                         // rounding
  w.Bits(0, 3).Bits(static_cast<uint64_t>(quant), 5);                                 // intra_dc_vlc_thr 0
  if (predicted) w.Bits(1, 3);                                                         // f_code 1
}

}  // namespace mpeg4dec_test

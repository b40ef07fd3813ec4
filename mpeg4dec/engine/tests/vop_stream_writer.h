#pragma once
// Test-only start of a hand-built rectangular stream and the headers of its
// VOPs: a 25 Hz time base (five bits of vop_time_increment), intra DC
// always coded with the DC tables, f_code 1 in P-VOPs.

#include "spl/tests/mpeg4_builder.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

constexpr int kVopTimeIncrementBits = 5;  // resolution 25

// The visual object sequence (profile and level 0x03), the visual object,
// the video object and the layer `vol`.
void WriteStreamStart(test_support::BitWriter& w, const spl_test::Mpeg4VolFields& vol);
// An I- or P-VOP header (rounding 0) at time index `index`, of quantiser
// `quant`.
void WriteVopHeader(test_support::BitWriter& w, bool predicted, int index, int quant);

}  // namespace mpeg4dec_test

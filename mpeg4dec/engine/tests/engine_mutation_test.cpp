// Every decoder fixture, damaged in seeded replayable ways, pushed in random
// pieces through the engine's stream with the filter's calling order, with
// pictures going through the frame stores and converted into an output
// buffer of a random type and size: no crash, no read outside the input or
// the stores and no write outside the buffer (the guard page and the
// sanitizer build check), no hang, and every push makes progress. The
// pictures go through the engine's own macroblock loops.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "spl/tests/mutation.h"
#include "tests/support/guarded_buffer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using spl_test::ParserMutation;

// Runs one damaged stream through a fresh engine. All random choices come from rng, so a seed
// replays the whole run; adding, removing or moving a draw gives every later choice in that run a
// different value.
void RunEngine(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  DecoderStream* s = CreateDecoderStream();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Control(s, 0, DECODER_CMD_RESET, nullptr, 0), 0);
  DecoderOptions options{};
  // The remainder fixes each option's range, both ends included: skipMode is 0 to 2, bDropRate 0
  // to 1000 and deblockingStrength 0 to 200.
  options.errorMode = rng() % 2;
  options.skipMode = rng() % 3;
  options.bDropRate = rng() % 1001;
  options.postProcessing = rng() % 2;
  options.deblockingStrength = static_cast<int32_t>(rng() % 201);
  options.onScreenDisplay = rng() % 2;
  options.deinterlaceMode = rng() % 5;
  options.brightness = static_cast<int32_t>(rng() % 256);
  options.contrast = static_cast<int32_t>(rng() % 256);
  // The result is not checked, so the run goes on whether or not the engine accepts this mix of
  // options.
  s->Control(s, 0, DECODER_CMD_SET_OPTIONS, &options, sizeof options);
  static const char* const kFourccs[] = {"I420", "YV12", "YUY2", "YUYV", "UYVY", "BGR4", "BGR3", "R555", "R565"};
  // The 9 must stay equal to the number of entries in kFourccs; a larger one would index past the
  // table and a smaller one would leave formats untested.
  const char* fourcc = kFourccs[rng() % 9];
  DecoderOutputDesc desc{};
  desc.width = 1 + rng() % 400;
  desc.height = static_cast<int32_t>(1 + rng() % 300);
  desc.fourcc = MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
  // The buffer is exactly as large as the picture, with no spare bytes, so a write just past the
  // end is caught. The product is taken in 64 bits and rounded up to whole bytes: 3 x 1 pixels at
  // 12 bits are 36 bits, so 5 bytes.
  const uint64_t bits = uint64_t{desc.width} * uint64_t(desc.height) * uint64_t(OutputTypeOf(desc.fourcc).bitsPerPixel);
  test_support::GuardedBuffer output((bits + 7) / 8);
  desc.buffer = output.data();
  desc.bufferSize = output.size();
  s->Control(s, 0, DECODER_CMD_OPEN, &desc, sizeof desc);
  size_t pos = 0;
  while (pos < mutant.size()) {
    // The draw is made for every piece and then cut to what is left: 100000 bytes with draws of
    // 70000 and 50000 give pieces of 70000 and 30000. A piece is never empty, since a size of 0 is
    // what the drain below uses.
    const size_t n = std::min(mutant.size() - pos, std::uniform_int_distribution<size_t>(1, 70000)(rng));
    // The same data again while Push returns 0; bounded so a stuck engine fails.
    int tries = 0;
    while (s->Push(s, mutant.data() + pos, static_cast<int32_t>(n)) == 0) ASSERT_LT(++tries, 100);
    // About one accepted piece in 64 is followed by this command; pos still moves on, so the next
    // piece arrives as if nothing had been cleared.
    if (rng() % 64 == 0) s->Control(s, 0, DECODER_CMD_CLEAR_INPUT, nullptr, 0);
    pos += n;
  }
  // The return value reads the other way round here: nonzero means call again and 0 ends the
  // drain. More than mutant.size() + 1 nonzero returns fail the test, which also bounds an empty
  // mutant.
  for (size_t i = 0; s->Push(s, nullptr, 0) != 0; ++i) ASSERT_LE(i, mutant.size());
  // The stream is closed and freed before output leaves scope, so the buffer whose address the
  // engine was given outlives it.
  s->Done(s, 1);
  s->Free(s);
}

// The rows differ only in the file, so the test names, which GoogleTest requires to be unique,
// depend on it: a fixture can be listed once.
INSTANTIATE_TEST_SUITE_P(
    Engine, ParserMutation,
    testing::Values(spl_test::MutationTarget{"m4d_intra_q31.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_sp_ip.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_packets.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_fast_motion.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_mpeg_quant.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_partitioned.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_rvlc.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_partitioned_b2.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_h263_obmc.263", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_bframes_packets.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_qpel.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_interlaced.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_ilace_top1.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_ilace_altscan.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_ilace_bf2.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_ilace_qpel.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_ilace_qpel_bf2.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_ilace_nvop.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_xvid_gmc.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_gmc_p.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_gmc_b2.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_gmc_qpel.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_xvid_nvop.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_b2_mv4.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_qpel_b2.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_xvid_b2.m4v", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_h263_qcif_gob.263", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_h263_sqcif.263", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_h263_cif_2_gob.263", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_h263p_custom.263", "Engine", &RunEngine},
                    spl_test::MutationTarget{"m4d_h263p_aic_mq.263", "Engine", &RunEngine}),
    spl_test::MutationTargetName);

}  // namespace
}  // namespace mpeg4dec_test

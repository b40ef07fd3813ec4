// Writes the data-partitioned reversible-VLC streams of the engine's
// fixtures: m4v_rvlc_stream_writer FILE [seed [pictures [packet macroblocks]]].
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mpeg4dec/engine/tests/rvlc_stream.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [seed [pictures [packet-macroblocks]]]\n", argv[0]);
    return 2;
  }
  mpeg4dec_test::RvlcStreamPlan plan;
  if (argc > 2) plan.seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  if (argc > 3) plan.pictures = std::atoi(argv[3]);
  if (argc > 4) plan.packetMacroblocks = std::atoi(argv[4]);
  // atoi gives 0 for text that is not a number, so "abc" as a picture count ends here with status
  // 2, before the output file is created or truncated.
  if (plan.pictures < 1 || plan.packetMacroblocks < 1) return 2;
  const std::vector<uint8_t> stream = mpeg4dec_test::MakeRvlcStream(plan);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(stream.data(), 1, stream.size(), f) == stream.size();
  // fclose stands on the left of && so that it runs even after a short write; it also flushes, so
  // a full disk may only show up here.
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

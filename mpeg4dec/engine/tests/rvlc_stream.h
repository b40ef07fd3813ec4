#pragma once
// Data-partitioned MPEG-4 streams with reversible VLC texture and header
// extension codes in their video packets, written from the engine's own
// code tables. No encoder at hand writes reversible VLCs; the recipe turns
// these streams into fixtures whose oracle is libavcodec's decode, and the
// tests build damaged variants of them.

#include <cstdint>
#include <vector>

namespace mpeg4dec_test {

struct RvlcStreamPlan {
  uint32_t seed = 1;
  int mbWidth = 11, mbHeight = 9;
  int pictures = 4;  // an I-VOP, then P-VOPs
  int packetMacroblocks = 17;
  int quant = 8;
  bool headerExtension = true;
  // Damage: the macroblock_number of the second packet of the first VOP
  // goes back by this much (0: none).
  int packetNumberBack = 0;
  // Damage: the first coded block of the first VOP gets an escaped event
  // whose run reaches past coefficient 63.
  bool runPast63 = false;
  // Damage: the last packet of the first VOP loses its DC marker.
  bool dropLastDcMarker = false;
};

// The whole stream: visual object sequence, visual object, layer, VOPs.
std::vector<uint8_t> MakeRvlcStream(const RvlcStreamPlan& plan);

}  // namespace mpeg4dec_test

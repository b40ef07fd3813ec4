#pragma once
// The MD5 of a video stream's bytes as the oracles print it, and the
// committed oracle of a fixture (FILE.video.md5).

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include "tests/support/test_data.h"

namespace quellmar::testing {

// Hex MD5 of the pieces' bytes in order; `bytes` gives each piece's vector.
template <class Piece, class Bytes>
std::string Md5Hex(const std::vector<Piece>& pieces, Bytes bytes) {
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  for (const Piece& p : pieces) {
    const std::vector<uint8_t>& b = bytes(p);
    av_md5_update(md5, b.data(), b.size());
  }
  uint8_t digest[16];
  av_md5_final(md5, digest);
  av_free(md5);
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

inline std::string OracleVideoMd5(const std::string& fixture) {
  std::ifstream in(test_support::TestDataPath(fixture + ".video.md5"));
  std::string hash;
  in >> hash;
  return hash;
}

}  // namespace quellmar::testing

#pragma once
// Cuts an elementary stream into samples where FFmpeg's parsers cut it: an
// MPEG-4 Part 2 sample runs up to the first start code after its VOP start
// code (headers before a VOP travel with it); an H.263 sample runs up to the
// next picture start code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dshow_test {

enum class EsKind { Mpeg4Part2, H263 };

struct EsPiece {
  size_t offset = 0;
  size_t size = 0;
};

std::vector<EsPiece> CutElementaryStream(std::span<const uint8_t> data, EsKind kind);

}  // namespace dshow_test

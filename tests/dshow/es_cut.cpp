/*
 * Scans for start codes and returns back-to-back offset and size pairs that cover the whole input;
 * empty input gives no pieces.
 */
#include "tests/dshow/es_cut.h"

namespace dshow_test {

namespace {

// Offset of the next 00 00 01 at or after `from`, or `end`.
size_t NextStartCode(std::span<const uint8_t> d, size_t from) {
  for (size_t i = from; i + 3 <= d.size(); ++i)
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  return d.size();
}

size_t NextVopEnd(std::span<const uint8_t> d, size_t from) {
  for (size_t i = NextStartCode(d, from); i < d.size(); i = NextStartCode(d, i + 3)) {
    // Searching on from i + 4 skips this VOP's own code. With a VOP at 20 and the next start code
    // at 90, the result is 90.
    if (i + 3 < d.size() && d[i + 3] == 0xB6) return NextStartCode(d, i + 4);
  }
  return d.size();
}

// Byte-aligned picture start code: 22 bits 0000 0000 0000 0000 1000 00.
size_t NextPictureStart(std::span<const uint8_t> d, size_t from) {
  for (size_t i = from; i + 3 <= d.size(); ++i)
    if (d[i] == 0 && d[i + 1] == 0 && (d[i + 2] & 0xFC) == 0x80) return i;
  return d.size();
}

}  // namespace

std::vector<EsPiece> CutElementaryStream(std::span<const uint8_t> data, EsKind kind) {
  std::vector<EsPiece> pieces;
  size_t pos = 0;
  while (pos < data.size()) {
    // The H.263 search skips the start code at pos; finding it again would give an empty piece and
    // loop forever.
    size_t end = kind == EsKind::Mpeg4Part2 ? NextVopEnd(data, pos) : NextPictureStart(data, pos + 3);
    pieces.push_back({pos, end - pos});
    pos = end;
  }
  return pieces;
}

}  // namespace dshow_test

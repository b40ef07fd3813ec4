#include "spl/ves/ves_parser.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "spl/prefix_scan.h"

namespace SPL_VES {

namespace {
constexpr bool IsSliceStartCode(uint8_t code) { return code >= 0x01 && code <= 0xAF; }
}  // namespace

// A test at p reads up to p + 2; a position up to last has at least the
// four bytes of a start code behind it, so p[3] is there too.
const uint8_t* VESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* end = last + 3;
  const uint8_t* p = SPL::FindStartCodePrefix(from, end, 0xFF, 0x01);
  if (!passOverSlices_) return p <= last ? p : nullptr;
  bool passed = false;
  for (; p <= last && IsSliceStartCode(p[3]); p = SPL::FindStartCodePrefix(p + 1, end, 0xFF, 0x01)) passed = true;
  if (p <= last) return p;
  passedOver_ = passed;
  return nullptr;
}

bool VESParser::FindsNoUnitAfter(const uint8_t* tail, const uint8_t* piece, uint32_t size) const {
  const uint32_t tailSize = GetMinimumTail();
  if (size <= tailSize) return false;
  // Joined, tail and piece are searched at positions 0 .. size - 1, as
  // FindNext searches them (it leaves the minimum tail for the next call).
  // The positions inside the tail read the piece's first three bytes.
  constexpr uint32_t kMaxTail = 12;
  if (tailSize > kMaxTail) return false;
  // Padded with bytes that start no prefix: the test below reads 17 bytes.
  uint8_t joint[32];
  std::memset(joint, 0xFF, sizeof joint);
  std::memcpy(joint, tail, tailSize);
  std::memcpy(joint + tailSize, piece, 3);
#if defined(__SSE2__)
  // Two zero bytes in a row are rare: without them no prefix starts there.
  const __m128i zero = _mm_setzero_si128();
  const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(joint)), zero);
  const __m128i next = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(joint + 1)), zero);
  const uint32_t pairs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(here, next))) & ((1u << tailSize) - 1);
  if (pairs != 0 && Scan(joint, joint + tailSize - 1)) return false;
#else
  if (Scan(joint, joint + tailSize - 1)) return false;
#endif
  return Scan(piece, piece + size - 1 - tailSize) == nullptr;
}

}  // namespace SPL_VES

#pragma once
// Reads the leading bytes of an H.264 NAL unit payload that hold neither an
// emulation-prevention byte nor the start of the next unit: there the
// payload is the data itself, and a field is one 64-bit load and a shift
// instead of H264BitstreamReader's byte-by-byte loading.
//
// Up to the window's limit the reader gives exactly what
// H264BitstreamReader gives over the same data: the same values, bit
// positions, Overrun() and BadCode() after every read. The byte reader
// loads at most 31 bits ahead of what was read, so a read that ends at
// least that far before the first 00 00 0x (x up to 3) loads nothing that
// byte reader would treat differently. A read past the limit makes
// LeftWindow() true (and Failed(), so loops end): the caller then reads the
// unit again with H264BitstreamReader. No byte outside the data is touched.

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "spl/prefix_scan.h"

namespace SPL_H264 {

class H264PlainWindowReader {
 public:
  // Binds the payload as H264BitstreamReader::Init would (null data reads
  // as empty) and finds how far the plain window reaches. Inline, and no
  // member is handed to a call out of line: a parse that inlines its reads
  // then keeps the reader's state in registers.
  void Init(const uint8_t* data, int32_t length) {
    *this = H264PlainWindowReader();
    if (data && length > 0) {
      data_ = data;
      length_ = static_cast<uint64_t>(length);
      endBit_ = 8 * length_;
      wholeWordsEnd_ = length_ >= 8 ? length_ - 7 : 0;
    }
    limit_ = FindLimit(data_, length_);
    failAfter_ = endBit_ < limit_ ? endBit_ : limit_;
  }

  // How far reads may go inside the window over the data (none bound):
  // 15 bits before the first 00 00 0x among the first kWindowBytes bytes.
  // In line for the usual unit, whose searched bytes hold no two zero bytes
  // in a row; the search otherwise.
  static uint64_t FindLimit(const uint8_t* data, uint64_t length) {
#if defined(__SSE2__)
    if (length >= kWindowBytes && SPL::prefix_scan::kChosenForm != SPL::prefix_scan::Form::kPlain &&
        !HasZeroPairIn32(data))
      return length == kWindowBytes ? kUnlimited : kSearchedEndLimit;
#endif
    return SearchLimit(data, length);
  }
  // FindLimit by the start code search alone.
  static uint64_t SearchLimit(const uint8_t* data, uint64_t length);

  uint32_t ReadBit() { return ReadBits(1); }
  // n from 0 to 32.
  uint32_t ReadBits(int32_t n) {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    const uint32_t v = static_cast<uint32_t>(Peek() >> (64 - n));
    pos_ += static_cast<uint32_t>(n);
    return v;
  }
  // ue(v); 0xFFFFFFFF and BadCode() for 32 or more leading zero bits, which
  // are then read.
  uint32_t ReadUE() {
    const uint64_t w = Peek();
    // At least 57 bits of w are the payload's: a code up to 2 * 28 + 1 bits
    // is whole in it.
    // w | 1: no test for zero; 63 zeros and 64 both make a bad code.
    const int32_t zeros = __builtin_clzll(w | 1);
    if (zeros <= 28) {
      pos_ += static_cast<uint32_t>(2 * zeros + 1);
      return static_cast<uint32_t>(w >> (63 - 2 * zeros)) - 1;
    }
    return ReadLongUE(zeros);
  }
  // se(v): 0, 1, -1, 2, -2, ... for codeNum 0, 1, 2, 3, 4, ...
  int32_t ReadSE() {
    const uint64_t k = ReadUE();
    return k & 1 ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
  }

  uint64_t GetBitPosition() const { return pos_; }
  bool Overrun() const { return pos_ > endBit_; }
  bool BadCode() const { return badCode_; }
  bool LeftWindow() const { return pos_ > limit_; }
  // Overrun, bad code or left window, in one compare: failAfter_ is the
  // nearer of the data's end and the limit, 0 once a code was bad.
  bool Failed() const { return pos_ > failAfter_; }
  // Inside the window no next unit can begin.
  bool EndFound() const { return false; }

 private:
  // The 64 bits from the read position on, left-aligned; zeros past the
  // end of the data.
  uint64_t Peek() const {
    const uint64_t byte = pos_ >> 3;
    uint64_t w;
    if (byte < wholeWordsEnd_) {
      std::memcpy(&w, data_ + byte, 8);
      w = __builtin_bswap64(w);
    } else {
      w = PeekTail(data_, length_, byte);
    }
    return w << (pos_ & 7);
  }
  // The 8 bytes at byte of data of the given length, zeros past its end.
  static uint64_t PeekTail(const uint8_t* data, uint64_t length, uint64_t byte);
  // Bytes searched for the end of the window: one vector step of the search
  // (a shorter search goes byte by byte), and slice headers end well within
  // them.
  static constexpr uint64_t kWindowBytes = 33;
  static constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
  // The limit when no prefix begins in the bytes searched but the data goes
  // on: one may begin in their last two bytes.
  static constexpr uint64_t kSearchedEndLimit = 8 * (kWindowBytes - 2) - 15;
#if defined(__SSE2__)
  // Whether two zero bytes follow each other among the 32 at data: the
  // positions the search tests in kWindowBytes bytes.
  static bool HasZeroPairIn32(const uint8_t* data) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
    const uint32_t zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
                           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16;
    return (zeros & zeros >> 1) != 0;
  }
#endif
  // A code of zeros + 1 + zeros bits, zeros above 28.
  uint32_t ReadLongUE(int32_t zeros) {
    if (zeros >= 32) {
      pos_ += 32;
      badCode_ = true;
      failAfter_ = 0;
      return 0xFFFFFFFFu;
    }
    pos_ += static_cast<uint32_t>(zeros + 1);
    return ((1u << zeros) - 1) + ReadBits(zeros);
  }

  const uint8_t* data_ = nullptr;
  uint64_t length_ = 0;
  // The bytes from which 8 lie in the data: byte + 8 <= length_, with no
  // addition on each read.
  uint64_t wholeWordsEnd_ = 0;
  uint64_t pos_ = 0;
  // Bits of data: reading past them is an overrun.
  uint64_t endBit_ = 0;
  // The last bit position a read may reach.
  uint64_t limit_ = 0;
  // The last bit position a read may reach without Failed().
  uint64_t failAfter_ = 0;
  bool badCode_ = false;
};

}  // namespace SPL_H264

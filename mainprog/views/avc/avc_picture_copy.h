#pragma once
// The H.264 view's own copy of one decoded picture: the decoder's record
// taken by value (parameter-set tables, slices, macroblocks with their
// vectors), so nothing in it points into the decoder's memory and the
// decoder may reuse its record as soon as the copy is made.

#include <cstdint>
#include <vector>

#include "decoderrecords/avc_records.h"

// The largest H.264 picture: 8192 × 4352 pixels (level 6.2's frame size).
inline constexpr int64_t kAvcMaxPictureMbs = 139264;

struct AvcPictureCopy {
  uint32_t available = 0;  // AvcAvailable bits
  int32_t interlace = 0;   // 1: field pair, top field rows in the upper half
  int32_t width = 0, height = 0;  // macroblocks
  std::vector<avc_records::AvcSpsRecord> sps;      // kAvcSpsSlots, by id
  std::vector<avc_records::AvcPpsRecord> pps;      // kAvcPpsSlots, by id
  std::vector<avc_records::AvcSliceRecord> slices;  // in list order
  std::vector<avc_records::AvcMbInfo> mbs;          // width × height, storage order

  bool Has(uint32_t bits) const { return (available & bits) == bits; }
};

// Why a record was not taken.
enum class AvcCopyRefusal {
  kNone,
  kSize,        // W or H below 1, or W × H above kAvcMaxPictureMbs
  kNoTables,    // a parameter-set table or the macroblock array missing
  kSliceCount,  // more slices than macroblocks (or a list that loops)
};

// Copies `from` into `to`, whose storage is reused. Nothing of `to` is
// valid after a refusal.
AvcCopyRefusal CopyAvcPicture(const avc_records::AvcPictureInfo& from, AvcPictureCopy& to);

#pragma once
// The H.264 macroblock walker: reads the slice_data() of one coded slice
// (parse only, no pixels, no vectors reconstructed) and fills one
// AvcMbInfo per macroblock of the slice with its kind and mb_type, MBAFF
// field flag, transform_size_8x8_flag, coded-block bits, intra prediction
// modes, sub-macroblock partitions, reference indices, directions, QP and
// bit counts. Coefficients are decoded to advance the bitstream and count
// the coded blocks; they are not dequantised.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "outside/h264walk/h264walk_mb_state.h"

namespace SPL_H264 {
class H264HdrSeqParSet;
class H264HdrPictParSet;
class H264HdrSlice;
}  // namespace SPL_H264

namespace h264walk {

// Why a slice was not walked.
enum class Unsupported : uint8_t {
  kNone,
  kNoParameterSets,     // the slice's PPS or SPS is missing
  kSliceGroups,         // FMO (num_slice_groups_minus1 > 0)
  kDataPartitioning,    // NAL unit types 2..4
  kBitDepth,            // bit depths above 8 where the syntax differs (PCM sample sizes are handled)
  kSliceOrder,          // a slice starting at or before the last macroblock walked (ASO, redundant slices)
  kSeparatePlanes,      // separate_colour_plane_flag
};

struct WalkStats {
  int slices = 0;
  int errors = 0;       // slices ended early by a syntax error
  int unsupported = 0;  // slices not walked
  Unsupported last_unsupported = Unsupported::kNone;
  int macroblocks = 0;
  int direct_macroblocks = 0;  // with a block in direct prediction (B_Skip, B_Direct_16x16, B_Direct_8x8)
  int unknown_ref_macroblocks = 0;  // of those, temporal direct ones whose indices are not known
};

// The walk of one picture (a frame, a field, or an MBAFF frame): the
// per-macroblock state neighbours need, sized once per picture size and
// reused, so nothing is allocated per macroblock.
class PictureWalker {
 public:
  // Starts a picture of the slice's size and structure (and its counts
  // in Stats()). mbs: the
  // record's array for this picture (a field: its rows, which the caller
  // places), width_mbs × rows entries, all left as they are until a slice
  // reaches them.
  void BeginPicture(const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrSlice& slice,
                    avc_records::AvcMbInfo* mbs, size_t count);
  // Walks one slice NAL unit (nal: from the NAL header byte on) with the
  // header already parsed from it. Macroblocks the slice reads get their
  // record fields filled; after a syntax error the rest of the slice keeps
  // valid 0 in the fields the walker owns and the error is counted.
  // Returns false when the slice was not walked or ended in an error.
  bool WalkSlice(const uint8_t* nal, size_t size, const SPL_H264::H264HdrSeqParSet& sps,
                 const SPL_H264::H264HdrPictParSet& pps, const SPL_H264::H264HdrSlice& slice, int sliceNumber);

  const WalkStats& Stats() const { return stats_; }
  // The macroblock states of the picture (tests).
  const std::vector<MbState>& States() const { return states_; }

 private:
  std::vector<MbState> states_;
  // Added to the caller's slice numbers, so that each picture's slices
  // carry numbers no earlier picture used: what a picture leaves in
  // states_ is then unavailable to the next one without clearing it.
  int32_t sliceBase_ = 0;
  std::vector<uint8_t> rbsp_;
  avc_records::AvcMbInfo* mbs_ = nullptr;
  size_t count_ = 0;
  int lastAddr_ = -1;
  WalkStats stats_;
};

}  // namespace h264walk

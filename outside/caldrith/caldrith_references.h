#pragma once
// Follows the decoder's reference pictures through every unit's slice
// headers (cheap: no slice data), so that the temporal direct blocks of a
// walked frame get their list-0 indices from the co-located picture. The
// co-located picture's block references come from its own walk: kept when
// it was walked for its record, else walked here from its compressed unit,
// which is kept while the picture is a reference (at most a DPB's worth).

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "outside/h264walk/h264walk.h"
#include "outside/h264walk/h264walk_ref_pictures.h"
#include "outside/h264walk/h264walk_temporal_direct.h"
#include "spl/h264/h264_parameter_sets.h"

namespace outside {

class AvcReferenceFollower {
 public:
  // A new stream: forgets the parameter sets too.
  void Restart();
  // A flush: pictures go; parameter sets stay. Lists stay unknown until the
  // next IDR picture.
  void Flush();
  // A unit in decoding order (parameter sets among it are taken).
  void Follow(int64_t serial, std::span<const uint8_t> unit);
  // A frame walked whole for its record: states by macroblock address,
  // records in raster order of the frame's rows. Fills its temporal direct indices where the
  // co-located picture tells them, and keeps what it leaves for later ones.
  void Resolve(int64_t serial, const std::vector<h264walk::MbState>& states, avc_records::AvcMbInfo* mbs,
               size_t count);

 private:
  // Co-located pictures of co-located pictures are walked this deep.
  static constexpr int kMaxDepth = 4;
  // Pictures whose lists are kept for their records: more than a stream
  // reorders (at most 16 pictures wait for their output).
  static constexpr size_t kMaxFollowed = 32;
  // Co-located pictures are walked here up to the largest frame of levels
  // up to 5.2 (MaxFS): a hostile size costs no more than that per depth.
  static constexpr uint64_t kMaxWalkedMbs = 36864;

  struct Followed {
    h264walk::PictureLists lists;
    bool reference = false;
  };
  struct KeptUnit {
    uint32_t generation = 0;  // of the parameter sets it was decoded with
    std::vector<uint8_t> bytes;
    h264walk::PictureLists lists;
  };
  void TakeParameterSet(const uint8_t* nal, size_t size);
  void EnsureColocated(h264walk::PictureId id, int depth);
  void ResolveWithColocated(const h264walk::PictureLists& lists, const std::vector<h264walk::MbState>& states,
                            avc_records::AvcMbInfo* mbs, size_t count, int depth);

  SPL_H264::H264ParameterSets sets_;
  std::array<std::vector<uint8_t>, avc_records::kAvcSpsSlots> spsBytes_;
  std::array<std::vector<uint8_t>, avc_records::kAvcPpsSlots> ppsBytes_;
  uint32_t generation_ = 0;
  h264walk::RefPictureModel model_;
  std::map<int64_t, Followed> followed_;  // by serial
  int64_t lastSerial_ = -1;                // of the last picture begun
  std::map<h264walk::PictureId, KeptUnit> kept_;
  h264walk::ColocatedStore colocated_;
  std::array<h264walk::PictureWalker, kMaxDepth> walkers_;
  std::array<std::vector<avc_records::AvcMbInfo>, kMaxDepth> mbs_;
};

}  // namespace outside

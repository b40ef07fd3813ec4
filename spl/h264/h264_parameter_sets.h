#pragma once
// The sequence and picture parameter sets a stream has sent, by id: up to
// 32 SPS and 256 PPS (7.4.2.1.1, 7.4.2.2). A slice names its PPS, the PPS
// its SPS; a later set with the same id replaces the earlier one. Storage
// for an id is taken when a set with that id first arrives and kept.
//
// The active SPS is the one the last slice used, or the first one stored
// while no slice has come; SEI messages that do not name an SPS are read
// with it.
//
// Streams repeat their SPS and PPS before every IDR picture, mostly
// unchanged: a set stored with the bytes it was read from is known again by
// them, and taken as it is instead of being read and copied again. A PPS is
// read with its SPS, so storing an SPS forgets the bytes of every PPS.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"

namespace SPL_H264 {

class H264ParameterSets {
 public:
  static constexpr uint32_t kMaxSeqParSets = 32;
  static constexpr uint32_t kMaxPictParSets = 256;

  H264ParameterSets() = default;
  H264ParameterSets(const H264ParameterSets& other) { *this = other; }
  H264ParameterSets& operator=(const H264ParameterSets& other);

  // The stored set with that id, or null. Inline: every slice looks up
  // both.
  const H264HdrSeqParSet* GetSeqParSet(uint32_t id) const { return Find(sps_, id); }
  const H264HdrPictParSet* GetPictParSet(uint32_t id) const { return Find(pps_, id); }
  // Stores a valid set under its id and returns the stored copy; null for a
  // set that is not valid (or when no memory is left).
  H264HdrSeqParSet* Store(const H264HdrSeqParSet& sps);
  H264HdrPictParSet* Store(const H264HdrPictParSet& pps);
  // Store, keeping the unit sps was read from (nal: its NAL header byte;
  // size: the unit's bytes) along with it.
  H264HdrSeqParSet* Store(const H264HdrSeqParSet& sps, const uint8_t* nal, uint32_t size);
  // The stored SPS that was read from the same bytes behind a start code as
  // long, stored again (as Store would store the set read once more); null
  // when no stored SPS was read from them.
  H264HdrSeqParSet* StoreRepeat(const uint8_t* nal, uint32_t size, uint8_t startCodeLength);
  // The same for a PPS.
  H264HdrPictParSet* Store(const H264HdrPictParSet& pps, const uint8_t* nal, uint32_t size);
  H264HdrPictParSet* StorePictRepeat(const uint8_t* nal, uint32_t size, uint8_t startCodeLength);

  // The SPS the next SEI messages are read with, or null.
  const H264HdrSeqParSet* GetActiveSeqParSet() const { return GetSeqParSet(active_); }
  // A slice with this SPS was read.
  void Activate(uint32_t spsId) { active_ = spsId; }

  // Forgets every set (the storage stays for reuse).
  void Clear();

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  void ForgetPictUnits();
  template <class Header, size_t N>
  static const Header* Find(const std::array<std::unique_ptr<Header>, N>& sets, uint32_t id) {
    if (id >= N || !sets[id] || !sets[id]->IsValid()) return nullptr;
    return sets[id].get();
  }

  // A unit longer than this is not kept: it is read again when it repeats.
  static constexpr uint32_t kMaxKeptUnit = 1024;

  std::array<std::unique_ptr<H264HdrSeqParSet>, kMaxSeqParSets> sps_;
  // The unit each stored SPS was read from; empty when not known.
  std::array<std::vector<uint8_t>, kMaxSeqParSets> spsUnits_;
  std::array<std::unique_ptr<H264HdrPictParSet>, kMaxPictParSets> pps_;
  std::array<std::vector<uint8_t>, kMaxPictParSets> ppsUnits_;
  // The ids whose PPS unit is kept.
  std::vector<uint32_t> ppsKept_;
  uint32_t active_ = kNone;
};

}  // namespace SPL_H264

/*
 * Keeps the parsed SPS and PPS headers in slots indexed by id, each with the raw bytes it was read
 * from when those are known. Storing a header copies it into its slot and drops the old bytes; the
 * overloads that take a unit then record the new ones, which the repeat lookups compare. A slot
 * counts as filled when its header is valid, not merely when it is allocated.
 */
#include "spl/h264/h264_parameter_sets.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace SPL_H264 {

namespace {

// An allocated slot is assigned in place, so pointers handed out earlier then see the new content.
// If the allocation fails the slot stays empty and null is returned.
template <class Header, size_t N>
Header* Put(std::array<std::unique_ptr<Header>, N>& slots, uint32_t id, const Header& header) {
  if (!header.IsValid() || id >= N) return nullptr;
  if (!slots[id]) slots[id].reset(new (std::nothrow) Header(header));
  else *slots[id] = header;
  return slots[id].get();
}

template <class Header, size_t N>
void CopySlots(std::array<std::unique_ptr<Header>, N>& to, const std::array<std::unique_ptr<Header>, N>& from) {
  for (size_t i = 0; i < N; ++i) {
    // A slot with no valid source is reset but not freed, so the copy offers exactly the sets the
    // source has.
    if (from[i] && from[i]->IsValid()) Put(to, static_cast<uint32_t>(i), *from[i]);
    else if (to[i]) to[i]->Reset();
  }
}

}  // namespace

H264ParameterSets& H264ParameterSets::operator=(const H264ParameterSets& other) {
  if (this == &other) return *this;
  CopySlots(sps_, other.sps_);
  spsUnits_ = other.spsUnits_;
  CopySlots(pps_, other.pps_);
  ppsUnits_ = other.ppsUnits_;
  ppsKept_ = other.ppsKept_;
  active_ = other.active_;
  return *this;
}

H264HdrSeqParSet* H264ParameterSets::Store(const H264HdrSeqParSet& sps) {
  H264HdrSeqParSet* stored = Put(sps_, sps.seq_parameter_set_id, sps);
  if (!stored) return nullptr;
  // The old bytes no longer describe this header; left in place, they could make StoreRepeat
  // return the wrong content for them.
  spsUnits_[sps.seq_parameter_set_id].clear();
  ForgetPictUnits();
  // Only fills a gap: with ids 3 and then 5 stored, 3 stays active until a slice activates
  // another.
  if (!GetActiveSeqParSet()) active_ = sps.seq_parameter_set_id;
  return stored;
}

H264HdrSeqParSet* H264ParameterSets::Store(const H264HdrSeqParSet& sps, const uint8_t* nal, uint32_t size) {
  H264HdrSeqParSet* stored = Store(sps);
  if (stored && nal && size <= kMaxKeptUnit) spsUnits_[sps.seq_parameter_set_id].assign(nal, nal + size);
  return stored;
}

H264HdrSeqParSet* H264ParameterSets::StoreRepeat(const uint8_t* nal, uint32_t size, uint8_t startCodeLength) {
  if (!nal || size == 0) return nullptr;
  for (uint32_t id = 0; id < kMaxSeqParSets; ++id) {
    const std::vector<uint8_t>& unit = spsUnits_[id];
    H264HdrSeqParSet* sps = sps_[id].get();
    // The header carries its start code length, so the same bytes behind 3 instead of 4 bytes are
    // no match and are read again. Comparing sizes first also keeps memcmp inside the kept unit.
    if (unit.size() != size || !sps || !sps->IsValid() || sps->start_code_length != startCodeLength ||
        std::memcmp(unit.data(), nal, size) != 0)
      continue;
    if (!GetActiveSeqParSet()) active_ = id;
    return sps;
  }
  return nullptr;
}

H264HdrPictParSet* H264ParameterSets::Store(const H264HdrPictParSet& pps) {
  H264HdrPictParSet* stored = Put(pps_, pps.pic_parameter_set_id, pps);
  if (stored) ppsUnits_[pps.pic_parameter_set_id].clear();
  return stored;
}

H264HdrPictParSet* H264ParameterSets::Store(const H264HdrPictParSet& pps, const uint8_t* nal, uint32_t size) {
  H264HdrPictParSet* stored = Store(pps);
  if (!stored || !nal || size > kMaxKeptUnit) return stored;
  const uint32_t id = pps.pic_parameter_set_id;
  ppsUnits_[id].assign(nal, nal + size);
  // Store above clears the bytes but leaves the id listed, so a replaced PPS may already be here.
  if (std::find(ppsKept_.begin(), ppsKept_.end(), id) == ppsKept_.end()) ppsKept_.push_back(id);
  return stored;
}

H264HdrPictParSet* H264ParameterSets::StorePictRepeat(const uint8_t* nal, uint32_t size, uint8_t startCodeLength) {
  if (!nal || size == 0) return nullptr;
  // Only listed ids can hold bytes, which spares a walk over all 256 slots.
  for (const uint32_t id : ppsKept_) {
    const std::vector<uint8_t>& unit = ppsUnits_[id];
    H264HdrPictParSet* pps = pps_[id].get();
    if (unit.size() == size && pps && pps->IsValid() && pps->start_code_length == startCodeLength &&
        std::memcmp(unit.data(), nal, size) == 0)
      return pps;
  }
  return nullptr;
}

void H264ParameterSets::ForgetPictUnits() {
  for (const uint32_t id : ppsKept_) ppsUnits_[id].clear();
  ppsKept_.clear();
}

void H264ParameterSets::Clear() {
  for (auto& sps : sps_)
    if (sps) sps->Reset();
  for (auto& unit : spsUnits_) unit.clear();
  ForgetPictUnits();
  for (auto& pps : pps_)
    if (pps) pps->Reset();
  // kNone is beyond every valid id, so the lookup of the active SPS gives null.
  active_ = kNone;
}

}  // namespace SPL_H264

#pragma once
// Listens to an H.264 stream and lists one unit record (h264_unit_record.h)
// per parameter set, SEI, slice, access unit delimiter and filler unit. It
// keeps the parameter sets by id as the library does (a slice is read with
// the picture parameter set it names and that set's sequence parameter
// set), as immutable snapshots the records share, and numbers the pictures the slices belong to, from
// the first picture of the stream to the end of the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyser/model/h264_elements.h"
#include "analyser/model/h264_unit_record.h"
#include "analyser/model/stream_consumer.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/base_event.h"
#include "spl/stream_state_helper.h"

class CH264Consumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  // The bytes of a parameter set unit and what else its parse read: a set
  // repeated in the same bytes, read with the same sequence parameter set,
  // is the same set, which costs no comparison of the parsed sets (of
  // kilobytes) to find.
  struct RawSet {
    std::vector<uint8_t> bytes;
    const void* readWith = nullptr;
  };
  // Keeps a snapshot of the set under its id and lists its record.
  // readWith: the snapshot of the set the unit was parsed with, if any.
  template <class Header, size_t N>
  void OnParameterSet(const SPL::BaseEvent& event, const Header& set, uint32_t id, const void* readWith,
                      std::array<std::shared_ptr<const Header>, N>& sets, std::array<RawSet, N>& raws,
                      h264_unit_record::Packed (*record)(int64_t position, int64_t kept));
  void OnSei(int64_t position, const SPL_H264::H264HdrSEI& sei);
  void OnSlice(int64_t position, const SPL_H264::H264HdrSlice& slice);
  // Lists a unit's record; notes when memory ran out.
  void Stage(int64_t position, const h264_unit_record::Packed& record);
  // The index the store keeps shared under (CElementStore::Keep); -1,
  // noted, when memory ran out.
  int64_t Keep(const std::shared_ptr<const void>& shared);
  // The sets a slice naming this picture parameter set is read with now;
  // null when either is missing.
  std::shared_ptr<const H264SliceContext> ContextOf(uint32_t pictParSetId);

  // The sets are kept whether or not elements are made, since the library
  // keeps those it met while the session pre-scanned.
  std::array<H264SeqParSetSnapshot, SPL_H264::H264ParameterSets::kMaxSeqParSets> seqParSets_;
  std::array<H264PictParSetSnapshot, SPL_H264::H264ParameterSets::kMaxPictParSets> pictParSets_;
  std::array<RawSet, SPL_H264::H264ParameterSets::kMaxSeqParSets> rawSeqParSets_;
  std::array<RawSet, SPL_H264::H264ParameterSets::kMaxPictParSets> rawPictParSets_;
  // The last context made for each picture parameter set id, shared by its
  // slices while neither set changes.
  std::array<std::shared_ptr<const H264SliceContext>, SPL_H264::H264ParameterSets::kMaxPictParSets> contexts_;
  SPL_H264::H264StateSlices slices_;
  int64_t pictureCount_ = 0;
};

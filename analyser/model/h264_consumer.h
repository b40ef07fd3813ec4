#pragma once
// Listens to an H.264 stream and makes one element per parameter set, SEI,
// slice, access unit delimiter and filler unit. It keeps the parameter sets
// by id as the library does (a slice is read with the picture parameter set
// it names and that set's sequence parameter set), as immutable snapshots
// the elements share, and numbers the pictures the slices belong to, from
// the first picture of the stream to the end of the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "analyser/model/h264_elements.h"
#include "analyser/model/stream_consumer.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/stream_state_helper.h"

class CH264Consumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  // Keeps a snapshot of the set under its id and makes its element.
  template <class Element, class Header, size_t N>
  void OnParameterSet(int64_t position, const Header& set, uint32_t id,
                      std::array<std::shared_ptr<const Header>, N>& sets);
  void OnSlice(int64_t position, const SPL_H264::H264HdrSlice& slice);
  // The sets a slice naming this picture parameter set is read with now;
  // null when either is missing.
  std::shared_ptr<const H264SliceContext> ContextOf(uint32_t pictParSetId);

  // The sets are kept whether or not elements are made, since the library
  // keeps those it met while the session pre-scanned.
  std::array<H264SeqParSetSnapshot, SPL_H264::H264ParameterSets::kMaxSeqParSets> seqParSets_;
  std::array<H264PictParSetSnapshot, SPL_H264::H264ParameterSets::kMaxPictParSets> pictParSets_;
  // The last context made for each picture parameter set id, shared by its
  // slices while neither set changes.
  std::array<std::shared_ptr<const H264SliceContext>, SPL_H264::H264ParameterSets::kMaxPictParSets> contexts_;
  SPL_H264::H264StateSlices slices_;
  int64_t pictureCount_ = 0;
};

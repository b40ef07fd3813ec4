#pragma once
// Listens to an H264Stream and keeps a copy of every announced unit with
// its state, offset and the parameter sets it was read with, for comparison
// with oracles and other runs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "spl/base_notify.h"
#include "spl/h264/h264_state_slices.h"
#include "spl/h264/h264_stream.h"
#include "spl/tests/h264_syntax_io.h"

namespace spl_test {

using H264Header = std::variant<SPL_H264::H264HdrSeqParSet, SPL_H264::H264HdrPictParSet, SPL_H264::H264HdrSEI,
                                SPL_H264::H264HdrSlice, SPL_H264::H264HdrAccessUD, SPL_H264::H264HdrFiller>;

struct H264Event {
  SPL_H264::E_H264StreamState state;
  int64_t offset;
  H264Header header;
  // The sets a slice or picture parameter set was read with; for an SEI
  // unit, the SPS its picture timing message was read with.
  std::shared_ptr<const SPL_H264::H264HdrSeqParSet> sps = nullptr;
  std::shared_ptr<const SPL_H264::H264HdrPictParSet> pps = nullptr;
  // Slices: what H264StateSlices made of it.
  bool newPicture = false;
  int64_t pictureNumber = 0;
};

// Every syntax element of the unit under its ISO/IEC 14496-10 name, the NAL
// header first, SEI messages with their type and size bytes; elements kept
// by no header (user data, slice_group_id) are left out.
Fields SyntaxFields(const H264Event& event);
// One line: state, offset and every field, for equality and messages.
std::string Describe(const H264Event& event);
std::vector<std::string> Describe(const std::vector<H264Event>& events);

class H264Recorder : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override;
  std::vector<H264Event> events;

 private:
  std::map<uint32_t, std::shared_ptr<const SPL_H264::H264HdrSeqParSet>> sps_;
  std::map<uint32_t, std::shared_ptr<const SPL_H264::H264HdrPictParSet>> pps_;
  std::shared_ptr<const SPL_H264::H264HdrSeqParSet> active_;
  SPL_H264::H264StateSlices slices_;
};

}  // namespace spl_test

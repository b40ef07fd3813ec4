#pragma once
// The H.264 probe: true when a sequence parameter set, then a picture
// parameter set, and then a slice that parses with the sets it names are
// found, with only NAL units of types 1..12 between the picture parameter
// set and the slice. The parameter sets from the first SPS up to the unit
// after the last set before the slice become the configuration bytes.

#include <cstdint>
#include <vector>

#include "spl/base_stream_detector.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"

namespace SPL_H264 {

class H264StreamDescriptor : public SPL::BaseStreamDetector {
 public:
  H264StreamDescriptor() = default;
  // Keeps the detection and the parameter sets; the slice and the resume
  // position start empty.
  H264StreamDescriptor(const H264StreamDescriptor& other);
  H264StreamDescriptor& operator=(const H264StreamDescriptor& other);

  bool Detect(const uint8_t* data, uint32_t size);
  // Detection from parameter sets sent apart from the stream (NAL units
  // without start code, as an AVC configuration record lists them): true
  // when a picture parameter set parses with a sequence parameter set of
  // the list. The configuration bytes become the sets with start codes.
  bool DetectParameterSets(const std::vector<std::vector<uint8_t>>& seqParSets,
                           const std::vector<std::vector<uint8_t>>& pictParSets);

  // The sets the detecting slice was read with.
  const H264HdrSeqParSet& GetSeqParSet() const { return sps_; }
  const H264HdrPictParSet& GetPictParSet() const { return pps_; }
  // Every set seen before the detecting slice.
  const H264ParameterSets& GetParameterSets() const { return sets_; }
  const H264HdrSlice& GetSlice() const { return slice_; }
  // The earliest byte of the last Detect's data that a caller which buffers
  // data must keep for the next attempt.
  const uint8_t* GetResumePos() const { return resume_pos; }

 private:
  H264HdrSeqParSet sps_;
  H264HdrPictParSet pps_;
  H264HdrSlice slice_;
  const uint8_t* resume_pos = nullptr;
  H264ParameterSets sets_;
};

}  // namespace SPL_H264

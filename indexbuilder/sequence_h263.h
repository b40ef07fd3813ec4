#pragma once
// Builder of H.263 video. An intra picture (or a header that cannot be
// read) closes the group. Pictures are numbered by temporal reference: a
// step of 128 or more between two pictures has crossed the reference's
// 8-bit wrap (forwards, or backwards for a B picture shown before the
// picture coded ahead of it). A picture lasts one period of its picture
// clock; pictures whose extended header does not repeat a custom clock keep
// the one last signalled.

#include "indexbuilder/gop_base.h"
#include "indexbuilder/sequence_base.h"

namespace SPL_H263 {
class H263StreamDescriptor;
}

class CSequenceH263 : public CSequenceBase {
 public:
  CSequenceH263(const SPL::StreamID& id, const SPL_H263::H263StreamDescriptor* probe);

  void ResetState() override;
  int64_t GetAccessUnitCount() const override { return accessUnits_; }
  HRESULT WriteIndex(CIndexFile& file) override;
  bool IsVideo() const override { return true; }

  void OnH263Picture(int64_t offset, const SPL_H263::H263HdrPicture& header) override;

 private:
  void FlushGop();
  SPL::PicturePeriod DurationOf(const SPL_H263::H263HdrPicture& header);

  GOPBase gop_;
  int32_t lastReference_ = -1;
  int64_t wrap_ = 0;
  int64_t gopOrigin_ = 0;
  SPL::PicturePeriod clockPeriod_;
};

#pragma once
// The pictures of an MP4 file as the graph's MP4 demultiplexer lists them.
// The graph manager hands the demultiplexer over before Open.

#include "mainprog/backend/frame_index_source.h"
#include "mainprog/backend/graph/filter_wrappers.h"
#include "mp4demux/mp4_frame_list.h"
#include "platform/com/com_ptr.h"

class CDemuxFrameSource final : public CFrameIndexSource {
 public:
  void SetFilter(const FilterWrapper& demultiplexer) { filter_ = demultiplexer; }

  // E_FAIL without a demultiplexer; the failure of asking it for its list.
  HRESULT Open(const std::string& mediaFile, int64_t mediaFileSize) override;
  HRESULT OpenIndexFile(const std::string&, std::string*) override { return E_FAIL; }

 protected:
  int64_t ReadOffset(int32_t i) override { return Record(i).offset; }
  int32_t ReadFrameType(int32_t i) override { return Record(i).frameType; }
  int32_t ReadNumber(int32_t i) override { return Record(i).displayNumber - 1; }
  int64_t ReadSize(int32_t i) override { return Record(i).size; }
  int64_t ReadTime(int32_t i) override { return Record(i).presentationTime; }
  // The edits left out an I-frame decoded before the first picture listed.
  bool ReadDecodesFromBeforeTheList() override { return Record(0).iFramesBefore > 0; }

 private:
  // Record i, or a record of zeros (display number 0) when the
  // demultiplexer has none.
  mp4demux::MP4FrameInfo Record(int32_t i);

  FilterWrapper filter_;
  ComPtr<mp4demux::IMP4Analyzer> analyzer_;
};

#pragma once
// The Headers page of the H.264 view: one dumper per sequence parameter set,
// picture parameter set, slice and SEI unit of the current picture, built
// once and refreshed with every picture. The view owns it and calls Fill
// under its lock, so the tree always shows one picture.

#include <memory>
#include <span>
#include <vector>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/sei_dumper.h"
#include "mainprog/views/avc/sei_store.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "platform/com/hresult.h"

// The view's copy of the picture's headers.
struct AvcHeaderPicture {
  std::span<const avc_records::AvcSpsRecord> sps;    // by seq_parameter_set_id
  std::span<const avc_records::AvcPpsRecord> pps;    // by pic_parameter_set_id
  std::span<const avc_records::AvcSliceRecord> slices;  // in decoding order
  const SeiStore* sei = nullptr;
};

class AvcHeaderTree {
 public:
  AvcHeaderTree();
  ~AvcHeaderTree();

  AvcHeaderTree(const AvcHeaderTree&) = delete;
  AvcHeaderTree& operator=(const AvcHeaderTree&) = delete;

  // Refreshes every header of `picture` in `control`.
  // S_OK after a refresh. E_POINTER for a null control (nothing changes) or
  // when there is no picture yet (every header block is then removed from
  // the control, if one is given). E_FAIL when the refresh fails (memory).
  //
  // Parameter sets are shown from the first picture on which they are valid,
  // and keep their lines after that. Slice blocks are made again when the
  // slice count changes, else only refreshed. SEI blocks beyond the
  // picture's SEI count keep the lines of the last picture that had them.
  // New blocks go to the end of the root level, so the root lists headers in
  // the order they first appeared.
  HRESULT Fill(HeaderTreeTarget* control, const AvcHeaderPicture* picture);

  int SliceDumpers() const { return static_cast<int>(slices_.size()); }
  const SliceHeaderDumper* Slice(int i) const { return slices_[static_cast<size_t>(i)].get(); }
  const SeiDumper* Sei(int i) const { return sei_[static_cast<size_t>(i)].get(); }

 private:
  void Refresh(HeaderTreeTarget* control, const AvcHeaderPicture& picture);
  void EmptyAll();

  std::vector<std::unique_ptr<SpsDumper>> sps_;
  std::vector<std::unique_ptr<PpsDumper>> pps_;
  std::vector<std::unique_ptr<SliceHeaderDumper>> slices_;
  std::vector<std::unique_ptr<SeiDumper>> sei_;
};

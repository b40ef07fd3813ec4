#pragma once
// The renderer's allocator: every sample it lends out has a buffer of its
// own, allocated as the renderer's frame buffer allocates its pixels. A
// picture written into such a sample is handed to the frame buffer by an
// exchange of buffers instead of a copy; the sample goes back with the
// frame buffer's old pixels, which its writer writes anew anyway.

#include <memory>
#include <vector>

#include "mainprog/backend/render/video_sample.h"
#include "platform/dshow/allocator.h"

class CPictureAllocator : public CBaseAllocator {
 public:
  // A new allocator with one reference; null when memory ran out.
  static CPictureAllocator* Create();
  ~CPictureAllocator() override;

  // Hands the picture in `sample` to `frame` by an exchange of buffers when
  // `sample` is one of this allocator's and `frame` takes its bytes whole
  // (CQuorvelVideoSample::TakeBuffer); false, with both unchanged,
  // otherwise. `sample` must be out of the allocator, held by the caller.
  bool GiveTo(IMediaSample* sample, CQuorvelVideoSample& frame);

 protected:
  HRESULT Alloc() override;
  void Free() override;
  // Buffers come from operator new[]: no prefix, nor alignment beyond its own.
  HRESULT AdjustProperties(ALLOCATOR_PROPERTIES* props) override;

 private:
  class Sample;
  CPictureAllocator();
  void FreeSamplesLocked();

  std::vector<Sample*> samples_;  // every sample, lent out or not
};

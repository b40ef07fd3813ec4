#pragma once
// The renderer each comparison source graph ends in. It plays nothing by
// time: every picture waits on the streaming thread until the session
// releases it, is copied (visible rows and columns only, whatever the
// buffer's stride), shifted by the picture offset and handed to the
// source. One release lets exactly one picture through, which is what keeps
// the two graphs of a comparison in lock step.

#include <atomic>
#include <mutex>

#include "platform/dshow/renderer.h"
#include "qualitycmp/core/video_frame.h"
#include "qualitycmp/graph/source_frame_sink.h"

// Reported by GetClassID only; the renderer is created by its source and
// never registered.
constexpr CLSID CLSID_SablemereRenderer = MakeGuid("{66D155F8-1A72-4F6C-8A0C-C22A2B0524E8}");

class CSablemereRenderer final : public CBaseRenderer {
 public:
  // A new renderer with one reference.
  static CSablemereRenderer* Create(ISourceFrameSink* sink, int sourceNumber, HRESULT* phr);

  // The one uncompressed subtype accepted (YV12 or UYVY); set before
  // connecting.
  void SetSubtype(const GUID& subtype);
  const GUID& Subtype() const { return subtype_; }

  // Lets one more picture through; at end of stream tells the sink instead.
  void ReleasePicture();
  // While set, pictures are neither waited for nor delivered.
  void SetBypass(bool bypass);
  // Forgets releases and the end of stream (the source was stopped); a
  // picture still on its way from before is not delivered.
  void ResetReleases();
  // Rows up, columns right; the picture on show is delivered again moved.
  void SetOffset(int rows, int columns);

  // Size of the delivered pictures (0 before a connection).
  int Width() const { return width_; }
  int Height() const { return height_; }

  // CBaseRenderer
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  void OnReceiveFirstSample(IMediaSample* sample) override;
  HRESULT OnStopStreaming() override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

 private:
  CSablemereRenderer(ISourceFrameSink* sink, int sourceNumber, HRESULT* phr);
  // Takes one release when there is one.
  bool TakeRelease();
  // Copies the sample's visible picture and delivers it; the release is
  // already taken.
  void Deliver(IMediaSample* sample, uint64_t generation);
  uint64_t Generation();
  void ShiftAndDeliverLocked();

  ISourceFrameSink* const sink_;
  const int sourceNumber_;
  GUID subtype_ = GUID_NULL;

  // Read by the wait's predicate, so atomics.
  std::atomic<int> releases_{0};
  std::atomic<bool> bypass_{false};
  std::atomic<bool> flushing_{false};

  std::mutex endLock_;  // ended_ against Release
  bool ended_ = false;

  // The connected layout: stride in pixels, the visible window in it.
  std::atomic<int> width_{0}, height_{0};
  int stride_ = 0, bufferRows_ = 0, left_ = 0, top_ = 0, format_ = CVideoFrame::kNone;

  std::mutex pictureLock_;  // the layout, pictures, offsets and firstShown_; held while the sink is called
  CVideoFrame picture_;     // the last picture as it came
  CVideoFrame work_;        // the shifted copy handed out
  int offsetRows_ = 0, offsetColumns_ = 0;
  bool hasPicture_ = false;  // picture_ holds a delivered picture
  uint64_t generation_ = 0;  // moved on by ResetReleases
  // The paused picture already delivered: its later rendering on Run is
  // not a new picture.
  IMediaSample* firstShown_ = nullptr;
};

#pragma once
// Dunmarrow: the MP4 demultiplexer filter. A pull splitter for ISO media
// files (MP4, 3GP, Motion JPEG 2000): its input pin reads the file from an
// IAsyncReader source, the track parser indexes it when the pin connects,
// one output pin per accepted video and sound track delivers that track's
// samples, and the main program reads the list of video frames through
// IMP4Analyzer and the parameters through IModuleConfig.
//
// Locks, always taken in this order: the filter lock (state changes,
// seeking), the pull reader's lock, the pins lock (the pin lists), the
// receive lock (held by the pull thread while it delivers a buffer or ends
// the stream). The output pin list changes only under both the pins lock
// and the receive lock, so holding either one is enough to walk it.

#include <memory>
#include <vector>

#include "mp4demux/filter/mp4_splitter_output.h"
#include "mp4demux/filter/splitter_input_pin.h"
#include "mp4demux/mp4_data_dispatcher.h"
#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_demuxer_params.h"
#include "mp4demux/mp4_frame_list.h"
#include "mp4demux/mp4_parser.h"
#include "mp4demux/mp4_unread_fragments.h"
#include "mp4demux/seek/mp4_seek_manager.h"
#include "mp4demux/seek/mp4_stream_info_collector.h"
#include "platform/dshow/filter.h"

namespace mp4demux {

constexpr CLSID CLSID_MP4SplitterFilter = MakeGuid("{2A55FF12-1657-41D7-9D2D-A2CDC6978FF2}");

class CMP4SplitterFilter : public CBaseFilter {
 public:
  // The class factory's create function: a new filter, or null with *phr
  // set.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CMP4SplitterFilter() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  HRESULT Run(REFERENCE_TIME tStart) override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT QueryVendorInfo(char16_t** vendorInfo) override;

  // --- for the input pin ---
  // S_OK for the stream types a file source offers.
  HRESULT CheckInputType(const GUID* majorType);
  // Refuses a file whose first box is not one an ISO media file starts with.
  HRESULT CheckFileType(CSplitterInputPin* pin);
  // Parses the file and makes the output pins.
  HRESULT ParseOnConnect(IPin* receivePin, CSplitterInputPin* pin);
  // Disconnects and drops the output pins and forgets the file.
  void ReleaseOutputs();
  // After a flush: the reading starts over from the cursors' positions.
  void ResetStreams();
  // One buffer from the pull reader, at `start` (file position x 10^7).
  HRESULT Deliver(IMediaSample* sample, LONGLONG start);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  // Seeking moved the start of the reading.
  void OnSeek();

  CCritSec* ReceiveLock() { return &receiveLock_; }
  CCritSec* PinsLock() { return &pinsLock_; }
  CSplitterInputPin* InputPin() const { return input_.get(); }
  CMP4Parser& Parser() { return parser_; }
  const tagMP4DemuxerParams& Params() const { return params_; }
  // The output pins in creation order.
  size_t OutputCount();
  IMP4SplitterOutput* Output(size_t i);
  // The file's duration and frame duration in 100 ns.
  int64_t Duration() const { return parser_.GetDuration(); }
  double FrameDuration() const { return parser_.GetFrameDuration(); }
  // The seeking every output pin hands out.
  CSeekManager* SeekManager() const { return seek_.get(); }

 private:
  explicit CMP4SplitterFilter(IUnknown* outer);
  HRESULT Init();
  // Under the receive lock: the reading starts from the beginning again.
  void ResetReadingLocked();
  // The cursors return to the first sample of their tracks.
  void ResetCursorsLocked();
  // The video track the frame list holds (kNoTrack without a video pin).
  static constexpr int32_t kNoTrack = -1;
  int32_t ListedVideoTrack();
  // Bytes the delivery cannot use are let go: gaps before the next sample
  // and samples too long for the ring, which would stall the reading.
  void DispatchPending(CSequentialAllocator& ring, uint64_t position, BYTE* data, uint32_t size);

  // The frame list as a COM interface of the filter.
  class Analyzer : public IMP4Analyzer {
   public:
    explicit Analyzer(CMP4SplitterFilter* filter) : filter_(filter) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return filter_->GetOwner()->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return filter_->GetOwner()->AddRef(); }
    ULONG Release() override { return filter_->GetOwner()->Release(); }
    HRESULT BuildFrameList(uint64_t* count) override;
    HRESULT GetFrameInfo(int64_t index, MP4FrameInfo* info) override;

   private:
    CMP4SplitterFilter* filter_;
  };

  // The movie fragments left unread, as a COM interface of the filter.
  class Fragments : public IMP4UnreadFragments {
   public:
    explicit Fragments(CMP4SplitterFilter* filter) : filter_(filter) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return filter_->GetOwner()->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return filter_->GetOwner()->AddRef(); }
    ULONG Release() override { return filter_->GetOwner()->Release(); }
    HRESULT GetUnreadFragments(uint32_t* count) override;

   private:
    CMP4SplitterFilter* filter_;
  };

  MP4DebugLogSession log_;
  CCritSec filterLock_;
  CCritSec receiveLock_;
  CCritSec pinsLock_;
  std::unique_ptr<CSplitterInputPin> input_;
  std::vector<std::unique_ptr<IMP4SplitterOutput>> outputs_;
  // Pins dropped on disconnection. Whoever enumerated them may still hold
  // them (their references count on the filter), so they live as long as
  // the filter does.
  std::vector<std::unique_ptr<IMP4SplitterOutput>> retired_;
  CMP4Parser parser_;
  tagMP4DemuxerParams params_{};
  CMP4DemuxerParams config_;
  CDataDispatcher dispatcher_;
  CStreamInfoCollector streams_;
  std::unique_ptr<CSeekManager> seek_;
  CMP4FrameList frames_;
  CCritSec framesLock_;
  Analyzer analyzer_{this};
  Fragments fragments_{this};
};

}  // namespace mp4demux

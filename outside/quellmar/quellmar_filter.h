#pragma once
// Quellmar: the MPEG demultiplexer filter. Its input pin pulls the file
// from an asynchronous source; the file is probed and pre-scanned when the
// pin connects, which makes one output pin per video stream ("Video",
// "Video 2"…, the first the one an index describes) and one per audio
// stream ("Audio"…). While the filter runs, a thread of its own reads the
// file in order and delivers one sample per picture and one per audio PES
// packet.
//
// Locks, taken in this order: the filter lock (state, connection), the
// delivery lock (the session, held by the reading thread while it works).

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "moduleconfig/module_config.h"
#include "outside/common/pull_splitter_filter.h"
#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/elementary_times.h"
#include "outside/quellmar/interpolated_times.h"
#include "outside/quellmar/stamped_clock.h"
#include "outside/quellmar/quellmar_interfaces.h"
#include "outside/quellmar/picture_index.h"
#include "outside/quellmar/quellmar_pins.h"
#include "outside/quellmar/quellmar_seeking.h"
#include "outside/quellmar/stream_probe.h"

namespace quellmar {

struct tagQuellmarParams {
  int32_t container = 0;
};

class CQuellmarParams : public ModuleConfig::CModuleConfigImpl<tagQuellmarParams> {
 public:
  CQuellmarParams(IUnknown* owner, tagQuellmarParams* params);
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT CheckVersion() override { return S_OK; }
  HRESULT OnParamsChanged(int32_t, const GUID*, VARIANT*) override { return S_OK; }

 private:
  IUnknown* owner_;
};

class CQuellmarFilter : public outside::CPullSplitterFilter, public IQuellmarIndex, public IQuellmarValue {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CQuellmarFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IQuellmarIndex
  HRESULT SetIndex(IMediaIndex* index) override;
  // IQuellmarValue
  HRESULT Reserved() override { return E_NOTIMPL; }
  HRESULT SetValue(int32_t value) override;
  HRESULT GetValue(int32_t* value) override;

  // --- for the input pin ---
  // Refuses what the probe does not accept (VFW_E_TYPE_NOT_ACCEPTED).
  HRESULT CheckFile(IAsyncReader* reader) override;
  // Pre-scans the file and makes the output pins.
  HRESULT CompleteInput(IAsyncReader* reader) override;
  void ReleaseOutputs() override;

  int32_t ContainerCode() const { return params_.container; }
  // Bytes asked of the source per read, before the input connects (tests
  // feed the parse in pieces of any size through it).
  void SetReadSize(size_t bytes) { readSize_ = std::max<size_t>(bytes, 1); }

  // --- for the seeking ---
  CQuellmarSeeking* Seeking() { return &seeking_; }
  bool HasIndex();
  LONGLONG IndexEntryCount();
  LONGLONG IndexDuration();
  LONGLONG FileLength() const { return fileLength_; }
  LONGLONG BytesRead() const { return bytesRead_.load(); }
  // Restarts the reading at `position` in `format`: E_INVALIDARG past the
  // end, E_FAIL for a picture position without an index or an index whose
  // entry does not point at a packet of this file.
  HRESULT SeekTo(const GUID& format, LONGLONG position);

 private:
  explicit CQuellmarFilter(IUnknown* outer, HRESULT* phr);
  // Where a pass starts, and how its pictures are timed.
  struct Pass {
    int64_t offset = 0;
    bool indexed = false;
    // No intra entry precedes the target: reading starts at the file's
    // start and every picture is matched from the first entry on.
    bool fromStart = false;
    size_t cursor = 0;  // the entry the next picture should be
    size_t key = 0;     // the entry decoding starts at
    size_t target = 0;  // the entry shown at time 0
    // Intra entries stored before the key that start in its packet.
    size_t intraBeforeKey = 0;
  };
  // The indexed pass that shows `target`, reading from entry `key` (none:
  // from the file's start); none when the key's offset is no packet start.
  std::optional<Pass> IndexedPass(size_t target, std::optional<size_t> key);
  // The key picture was one a decoder cannot start at: the pass starts
  // over from the intra entry before it. Returns where reading goes on.
  int64_t Retreat();
  bool IsH264() const;
  // MPEG-4 Part 2 whose layer header (from the pre-scan) is interlaced.
  bool HasInterlacedMpeg4Layer() const;
  // The pass starts after the stream's first intra picture: the leading
  // pictures of its key's group are ones the index counts.
  bool StartsPastFirstIntra() const;
  bool HasFile() const override { return session_ != nullptr; }
  void OnStartReading() override;
  // Starts the next pass after StopForSeek.
  void ResumeAfterSeek();
  // Whether a packet of the container starts at `offset`.
  bool IsPacketStart(int64_t offset);
  // The picture's time on the index's time line; none for a picture the
  // index does not know or one stored before the key entry.
  std::optional<REFERENCE_TIME> IndexedTime(const PictureUnit& unit, bool* preroll);
  // An entry's time on the clock full play uses.
  REFERENCE_TIME IndexTime(size_t entry) const;
  void ReadLoop() override;
  void DeliverPicture(size_t index, PictureUnit&& unit);
  // Hands on the pictures whose interpolated times are settled.
  void DeliverInterpolated();
  // Hands on the elementary stream's pictures whose times are settled.
  void DeliverElementary();
  // The pictures the stamped clock has settled, in reading order.
  void DeliverStamped();
  // A 90 kHz stamp's time from the first PTS, either side of it.
  std::optional<REFERENCE_TIME> SignedTimeOf(int64_t stamp) const;
  void SendPicture(size_t index, const PictureUnit& unit, std::optional<REFERENCE_TIME> start, bool preroll);
  void DeliverAudio(size_t index, AudioUnit&& unit);
  std::optional<REFERENCE_TIME> TimeOf(std::optional<int64_t> pts) const;
  // A PES time on the pass's time line (the index's, with the target at 0,
  // after an indexed start); *preroll when it falls before the target.
  std::optional<REFERENCE_TIME> PassTimeOf(std::optional<int64_t> pts, bool* preroll) const;
  // Bytes of the file from `offset`; 0 at the end or on an error.
  size_t ReadAt(IAsyncReader* reader, int64_t offset, uint8_t* data, size_t size);

  ProbeResult probe_;
  std::unique_ptr<DemuxSession> session_;
  std::optional<int64_t> firstPts_;
  // Elementary streams without an index: the pictures' times.
  std::unique_ptr<ElementaryTimes> elementary_;
  // Multiplexes without an index: the times of the first video's pictures
  // that carry no time stamp.
  std::unique_ptr<StampedClock> stampedClock_;
  // The next picture the stamped clock times is the first shown from the
  // file's start.
  bool firstFromStart_ = false;
  // MPEG-1/2 multiplexes without an index: the first video's pictures
  // timed as FFmpeg fills in missing stamps (in place of the stamped
  // clock).
  std::unique_ptr<InterpolatedTimes> interpolated_;
  int64_t fileLength_ = 0;
  bool halted_ = false;  // the reading thread saw downstream refuse
  ComPtr<IMediaIndex> indexObject_;
  PictureIndex index_;
  Pass pass_;
  std::atomic<int64_t> bytesRead_{0};
  size_t readSize_ = 65'536;
  // The reading thread found the key picture unfit to start at; what the
  // rest of the block gives is not delivered.
  bool retreat_ = false;
  bool discontinuity_ = false;  // the next sample of each pin follows a seek
  int32_t value_ = 0;
  tagQuellmarParams params_{};
  CQuellmarParams config_;
  CQuellmarSeeking seeking_;
};

}  // namespace quellmar

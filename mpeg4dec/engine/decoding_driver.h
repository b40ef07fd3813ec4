#pragma once
// Mpeg4DecoderCore and its driver: takes pushed samples into an input
// buffer, cuts them at start codes, hands each header to its parser,
// decides for every picture whether it is decoded, dropped or skipped, and
// delivers at most one picture per push, each with the time of the sample
// that held its header.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "mpeg4dec/engine/decoder_commands.h"
#include "mpeg4dec/engine/dsp/cpu_info.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/output/output_path.h"
#include "mpeg4dec/engine/picture_hooks.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/store/large_table_allocator.h"
#include "mpeg4dec/engine/store/reorder_queue.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

// The record the driver fills for the engine at every push.
struct DecodeResult {
  int32_t noMorePictures;       // 0: nothing left to deliver
  int32_t reserved1;
  PictureTimeRecord time;       // 2-7: of the picture delivered
  int32_t notShown;             // 8
  int32_t flags;                // 9: 0x100 layer, 0x800 picture header
  int32_t skipped;              // 10
  int32_t reserved11;
  int32_t droppedB;             // 12
  int32_t zero;                 // 13
  int32_t acceptedBytes;        // 14
  int32_t reserved15;
};
static_assert(sizeof(DecodeResult) == 64);

// The options as the core keeps them.
struct CoreOptions {
  bool postProcessing = false;
  int32_t deblockingStrength = 100;
  bool onScreenDisplay = false;
  uint32_t skipMode = 0, errorMode = 0, deinterlaceMode = 0, idctPrecision = 0;
  int32_t brightness = 128, contrast = 128;
  int32_t brightnessOffset = 0, contrastOffset = 0;
  double contrastFactor = 1.0;
  uint32_t bDropRate = 0;
};

// Buffered input beyond which a unit without end is abandoned.
constexpr size_t kMaxBufferedBytes = 1000000;
// The most the input buffer reserves beyond what a push needs.
constexpr size_t kInputHeadroom = size_t{4} << 20;
// Samples whose times the driver remembers at once.
constexpr size_t kMaxTimeEntries = 100;

class Mpeg4DecoderCore {
 public:
  // The kernels are chosen for `cpu` (the running processor by default).
  Mpeg4DecoderCore();
  explicit Mpeg4DecoderCore(const CpuInfo& cpu);
  Mpeg4DecoderCore(const Mpeg4DecoderCore&) = delete;
  Mpeg4DecoderCore& operator=(const Mpeg4DecoderCore&) = delete;

  // One push: data null with size 0 drains. Returns 0, or -1 when there is
  // nothing to decode at all.
  int32_t DecodeData(const uint8_t* data, int32_t size, const SampleTimeInfo& time, int32_t& pending,
                     DecodeResult& result);
  void ClearInput();

  // Null: the core's own VOP decoder.
  void SetPictureDecoder(PictureDecoder* decoder) { decoder_ = decoder ? decoder : &vopDecoder; }
  void SetOutputHook(OutputHook* hook) { output_ = hook; }
  // Where converted pictures go (null: decoded and timed, not converted);
  // `capacity` 0 when the caller did not say how large the buffer is.
  void SetOutputBuffer(uint8_t* buffer, uint64_t capacity) { output.SetOutputBuffer(buffer, capacity); }
  bool HasOutputBuffer() const { return output.Format().buffer != nullptr; }
  // Chooses the inverse-DCT kernels again.
  void SetIdctPrecision(uint32_t precision);

  HeaderParser headers;
  CoreOptions options;
  const CpuInfo cpu;
  DspTable dsp;
  CoreStores stores;
  ReorderQueue reorder;
  OutputPath output;
  // Decodes the pictures unless a test hands the core its own decoder.
  VopDecoder vopDecoder{stores, dsp};
  // Pictures whose output was refused (buffer too small, format without a
  // converter, no work buffers) and pictures lost to a full reorder queue
  // or a failed store allocation.
  int64_t picturesNotOutput = 0;
  // The record of the last picture delivered (what GET_FRAME_INFO hands out).
  // Its macroblocks are the picture's store's own records until something
  // is decoded into that store or the stores are remade for a new size:
  // the array handed out then moves to
  // exportedMacroblocks and the store takes a copy, so the array stays
  // where it was and as it was. Most stores are not decoded into before
  // the next picture is delivered, so most pictures need no copy.
  DecodedFrameInfo exportedInfo{};
  std::vector<MacroblockInfo, LargeTableAllocator<MacroblockInfo>> exportedMacroblocks;
  bool volSeen = false;
  // Pictures counted since creation.
  int64_t picturesNotDecoded = 0, picturesUnsupported = 0;
  // Every tool the unsupported pictures used (ToolBit values).
  uint32_t toolsRefused = 0;

 private:
  struct TimeEntry {
    // A sample and the samples without a time after it share an entry:
    // stream offsets of the first one's first byte, of the last one's first
    // byte, and one past the last one's last byte.
    uint64_t begin, lastBegin, end;
    SampleTimeInfo time;
    // Whether the first and the last of them begin with a start code.
    bool beginAtStartCode = false, lastAtStartCode = false;
  };
  // Retry: a picture was delivered and the unit is read again on the next
  // call (pictures of the old size leave before the stores are remade).
  enum class UnitOutcome { Next, Delivered, Retry };

  void RecordSample(size_t size, const SampleTimeInfo& time, bool atStartCode);
  void DropFront(uint64_t upTo);
  const TimeEntry* TimeAt(uint64_t offset) const;
  // Offset (in the buffer) of the next start code at or after `from`; -1
  // when none is complete in the buffer.
  int64_t FindStartCode(size_t from);
  UnitOutcome ProcessUnit(size_t begin, size_t end, bool last, DecodeResult& result);
  UnitOutcome ProcessPicture(size_t begin, size_t end, bool last, DecodeResult& result);
  // Whether the VOP starting at `begin` is one FFmpeg's decoder of packed
  // bitstreams keeps to decode when the next sample comes: an I- or B-VOP
  // behind another VOP of its sample, or first in the sample after one so
  // kept.
  bool WaitsForNextSample(size_t begin) const;
  // Where the sample that holds the stream offset begins (as far as the
  // times tell samples apart; the offset itself when no time covers it),
  // and whether it begins with a start code.
  struct SampleStart {
    uint64_t offset = 0;
    bool atStartCode = false;
  };
  SampleStart SampleBegin(uint64_t offset) const;
  // Whether the sample holding the unit at `begin` (in the buffer) holds a
  // VOP start code after it; true when no time tells samples apart.
  bool SampleHoldsVop(size_t begin) const;
  // At the end of the stream such a VOP is never decoded: the reference
  // waiting for display is shown at its sample's time instead.
  void LeaveWaitingVop(size_t begin);
  // `queuedOnly`: a held reference is not shown.
  bool DeliverOne(DecodeResult& result, bool queuedOnly = false);
  // Stores for the size in the headers: true when they are there. With
  // pictures of another size still queued, one of them is delivered first
  // (`delivered`) and the stores stay as they are.
  // `keepReferences`: a VOP whose window made a shape layer's picture larger
  // keeps its references in the larger stores. A B-VOP doing so is shown
  // before the reference held for after it: only the pictures queued
  // before it are delivered first, and the held one stays held.
  bool EnsureStores(DecodeResult& result, bool& delivered, bool keepReferences = false);
  OutputSettings CurrentOutputSettings() const;
  void Compact();
  // The delivered picture's record becomes the exported one.
  void ExportPicture(FrameStore& store);
  // Before the stores are remade for a new size: the exported record keeps
  // its macroblocks (see exportedInfo) until the next picture is shown.
  void KeepExportedRecords();
  // Before `target` is written: the exported macroblocks it shares keep
  // their place (see exportedInfo).
  void DetachExportedRecords(FrameStore& target);

  PictureDecoder* decoder_ = nullptr;
  OutputHook* output_ = nullptr;
  // The store whose records exportedInfo.macroblocks names; null when the
  // array lies in exportedMacroblocks or there is none.
  FrameStore* recordsShared_ = nullptr;

  // On huge pages once large: a stream's first pushes would otherwise fault
  // its pages in one by one. Grown without filling: every byte added is
  // copied in at once.
  std::vector<uint8_t, LargeTableAllocator<uint8_t, true>> buffer_;
  uint64_t bufferBase_ = 0;   // stream offset of buffer_[0]
  uint64_t streamBytes_ = 0;  // bytes pushed so far
  int64_t unitStart_ = -1;    // buffer offset of the current unit, -1 none yet
  int64_t nextStart_ = -1;    // the start code after it, once found
  size_t scanFrom_ = 0;       // where the search for the next start code resumes
  std::deque<TimeEntry> times_;

  bool primed_ = false, waitingForI_ = false, skipToI_ = true, recovering_ = false;
  bool errorPending_ = false, lastWasB_ = false, lastRefGmc_ = false;
  // The stores grew under the references of a shape layer: the next P-VOP
  // has them although nothing waits for display.
  bool referencesKept_ = false;
  int64_t allVops_ = 0, droppedB_ = 0, droppedBTotal_ = 0;
  int32_t frameNumber_ = 0;
  int64_t lastRefTime_ = 0, previousRefTime_ = 0;
  // lastRefTime_ is the time of a reference seen since the stream (re)started.
  bool referenceTimeValid_ = false;
  int32_t bSinceRef_ = 0;
  // Stream offset of the last VOP read since the stream (re)started.
  std::optional<uint64_t> lastVopOffset_;
  // That VOP waits for the next sample (WaitsForNextSample).
  bool packedWaits_ = false;
  int32_t vopsInSample_ = 0;  // VOPs read of the sample that VOP lies in
  // User data of DivX's or XviD's packed mode came: the encoder stores a
  // B-VOP behind the reference decoded before it. Kept for the stream.
  bool packedBitstream_ = false;
};

}  // namespace mpeg4dec

#pragma once
// The engine behind one indexer object: opens the media file, refuses
// foreign containers, detects the stream kind from the first bytes, creates
// the parsing library's processor for it and, one step per call from the
// worker, feeds the file through it in 64 KB reads. At the end of the file
// it writes the index file.
//
// The worker calls Step; client threads call everything else, but never
// while a worker runs (the object refuses). The values the getters read
// while a worker runs are atomics.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "indexbuilder/index_file.h"
#include "indexbuilder/indexator_base.h"
#include "indexbuilder/input_file.h"
#include "indexbuilder/notify_handler.h"
#include "indexbuilder/spl_variant/container_processors.h"
#include "platform/com/hresult.h"
#include "spl/buffer_sequential.h"
#include "spl/parser_processor_base.h"

class CAnalizer : public IndexatorBase {
 public:
  // The detected stream kinds.
  enum E_Kind : int32_t {
    Kind_None = 0,
    Kind_SystemStream = 1,
    Kind_ProgramStream = 2,
    Kind_TransportStream = 3,
    Kind_MpegVideo = 4,
    Kind_PVA = 5,
    Kind_H264 = 8,
    Kind_MPEG4 = 9,
    Kind_VC1 = 10,
    Kind_H263 = 11,
  };

  static constexpr uint32_t kBufferCapacity = 2'500'000;
  // The pre-scan's read: where it stops decides which streams it finds.
  static constexpr uint32_t kStepSize = 65'536;
  // The indexing pass reads blocks this large at file offsets that are
  // multiples of it, into the same page-aligned place after a small
  // head room for the bytes the last block left unparsed: the place stays
  // in the processor's cache and each read is one system call per block.
  static constexpr uint32_t kReadBlock = 262'144;
  static constexpr uint32_t kHeadRoom = 65'536;
  static constexpr uint32_t kDetectionSize = 1'250'000;
  // A multiplex's streams must be detected within its first bytes (a
  // transport stream's pre-scan also ends once its video PIDs are).
  static constexpr int64_t kPreScanLimit = 10'000'000;

  // indexFile: the index file object (tests hand in one that fails).
  explicit CAnalizer(std::unique_ptr<CIndexFile> indexFile = nullptr);
  ~CAnalizer() override;
  CAnalizer(const CAnalizer&) = delete;
  CAnalizer& operator=(const CAnalizer&) = delete;

  // path is absolute. S_OK, VFW_E_UNSUPPORTED_STREAM for a format that is
  // not indexed, E_FAIL when no video stream was found, or the error of
  // opening the file.
  HRESULT OpenMediaFile(const std::string& path);
  HRESULT OpenIndexFile(const std::string& path);
  HRESULT SetSaveRelativePath(bool relative);
  HRESULT SetIndexType(int32_t type);
  bool IsReadyToIndex() const;
  // 0 while more is to come, 1 when the run is over (the index written, or
  // a read error or failure recorded in the status).
  int Step();
  // 0 to 100; 100 only once the whole file was read.
  int16_t GetProgress() const;
  HRESULT GetStatus() const { return status_.load(); }
  bool IsDone() const { return done_.load(); }
  int GetStreamCount() const { return notify_.GetBuilderCount(); }
  int64_t GetAccessUnitsProcessed() const { return notify_.GetAccessUnitsProcessed(); }
  int32_t GetStreamKind() const { return kind_; }
  std::string GetStreamKindText() const;
  HRESULT SetBaseTime(int64_t time);
  // The next OpenMediaFile continues this index with another file.
  void SetContinue() { continue_ = true; }

  int64_t GetOffsetBase() const override { return offsetBase_; }
  const int64_t* GetOffsetBaseCell() const override { return &offsetBase_; }
  virtual HRESULT WriteIndex();

  // The text and file-header code of a stream kind.
  static const char* KindText(int32_t kind);
  static const char* KindCode(int32_t kind);

 private:
  void FullReset();
  void PrepareContinue();
  HRESULT OpenFresh();
  HRESULT DetectStream(bool foreign);
  // packetSize: a transport stream's, as its probe found.
  HRESULT StartContainer(SPL_INDEX::E_Container container, int32_t kind, uint8_t packetSize = 188);
  // Reads the start of a multiplex until its streams are detected, then
  // has the detected streams announced (the video stream's builder is made
  // then). S_OK, VFW_E_UNSUPPORTED_STREAM when no stream was detected, or a
  // read error.
  HRESULT PreScan();
  HRESULT Rewind(int64_t offset);
  // Reads and parses the next block of at most `block` bytes; *ended once
  // the end of the file was parsed.
  HRESULT ReadStep(uint32_t block, bool* ended);
  // Moves what the last block left unparsed right before the head room's
  // end when it fits there, and returns how much to read so the read ends
  // on a multiple of `block`.
  uint32_t PrepareRead(uint32_t block);
  SPL::ParserProcessorBase* Processor() const {
    return container_ ? &container_->Processor() : processor_.get();
  }
  // Ends the run at the end of the file: the processor's tail, then the index.
  int Finish();

  std::atomic<bool> continue_{false};
  std::atomic<bool> done_{false};
  std::unique_ptr<SPL::ParserProcessorBase> processor_;  // elementary streams
  std::unique_ptr<SPL_INDEX::ContainerProcessor> container_;  // multiplexes
  int32_t kind_ = Kind_None;
  NotifyHandler notify_{this};
  SPL::BufferSequential buffer_;
  // File offset (in the current file) of the buffer's read position.
  int64_t bufferOffset_ = 0;
  CInputFile input_;
  std::unique_ptr<CIndexFile> indexFile_;
  int32_t indexType_ = 0;
  std::atomic<HRESULT> status_{S_FALSE};
  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> fileSize_{0};
  int64_t baseTime_ = 0;
  int64_t offsetBase_ = 0;
};

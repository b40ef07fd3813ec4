#pragma once
// One input file turned into syntax elements. Open reads the first buffer,
// runs the format probes in their fixed order (format_probes.h), creates the
// library processor of the stream with the consumers that turn its units
// into elements, pre-scans multiplexes, and rewinds. ReadStep then reads at
// most ReadChunkSize bytes and parses them; a parse worker calls it in a loop
// (or calls Parse) and checks for a stop request between steps.
//
// Threads: Open, Close and Seek run while no worker runs; ReadStep and Parse
// run on one thread at a time. Every element is created on the thread that
// runs the step, in the store's arena, and the step's elements are listed
// in the store together at its end, under the store's lock.
// BytesParsed may be read from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stop_token>
#include <vector>

#include "analyser/model/element_store.h"
#include "analyser/model/input_source.h"
#include "platform/com/hresult.h"
#include "spl/buffer_sequential.h"
#include "spl/parser_processor_base.h"

class CStreamConsumer;
struct FormatRow;

class CAnalysisSession {
 public:
  // What the probes found; GetStreamTypeName names it.
  enum StreamKind : int32_t {
    kStreamNone = 0,
    kStreamSystem = 1,     // MPEG-1 system stream
    kStreamProgram = 2,    // MPEG-2 program stream or bare PES packets
    kStreamTransport = 3,  // MPEG-2 transport stream
    kStreamVideo = 4,      // MPEG-1/2 video elementary stream
    kStreamPVA = 5,
    kStreamAudio = 6,      // MPEG audio
    kStreamAC3 = 7,
    kStreamH264 = 8,
    kStreamMPEG4 = 9,
    kStreamVC1 = 10,
    kStreamH263 = 11,
    kStreamAAC = 12,       // ADTS AAC (named "Unknown")
  };

  // The most one step reads.
  static constexpr uint32_t ReadChunkSize = 0xFFFFF;
  static constexpr uint32_t SessionBufferCapacity = 4'500'000;
  // Unconsumed bytes moved to the buffer's front after every step.
  static constexpr uint32_t SmallLeftover = 65'536;
  // Source position after which a multiplex pre-scan stops.
  static constexpr int64_t PrescanLimit = 10'000'000;
  // A step found the buffer full of data the parser took nothing from (one
  // unit larger than the buffer): the parse cannot go on.
  static constexpr HRESULT kUnitTooLarge = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // The input ended before the size it had when it was opened (the file
  // was cut short while it was parsed): the parse failed, though every byte
  // that could still be read was parsed.
  static constexpr HRESULT kInputEndedEarly = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);

  // The probe order of format_probes.h.
  CAnalysisSession();
  // Another probe order (tests).
  explicit CAnalysisSession(std::span<const FormatRow> probeOrder);
  CAnalysisSession(const CAnalysisSession&) = delete;
  CAnalysisSession& operator=(const CAnalysisSession&) = delete;
  ~CAnalysisSession();

  // Detects the format of source and prepares its parse; elements will go
  // to store. S_OK, or why not: the source's read error,
  // VFW_E_UNSUPPORTED_STREAM for a refused format or container, a multiplex
  // without a stream, E_FAIL when no probe accepts the data, E_ABORT when
  // stop was requested during a pre-scan. A failed Open leaves the session
  // closed. Neither the source nor the store is owned.
  HRESULT Open(CInputSource* source, CElementStore* store, std::stop_token stop = {});
  // Drops the processor, its streams and every consumer; kind 0.
  void Close();
  // Continues the parse from another position: E_INVALIDARG for a negative
  // one, S_FALSE when the source cannot seek there.
  HRESULT Seek(int64_t position);

  // One read-and-parse step: S_OK when more follows, S_FALSE once the end
  // of the input has been parsed, a failure code (a read error,
  // kUnitTooLarge, kInputEndedEarly, E_OUTOFMEMORY) that ends the parse.
  // E_UNEXPECTED when nothing is open.
  HRESULT ReadStep();
  // ReadStep until it returns anything but S_OK or stop is requested
  // (checked before every step; then S_OK).
  HRESULT Parse(std::stop_token stop);

  bool IsOpen() const { return open_; }
  CElementStore* GetElementStore() const { return store_; }
  StreamKind GetStreamKind() const { return kind_; }
  const char* GetStreamTypeName() const;
  // File offset up to which the input has been parsed (progress, overhead).
  int64_t BytesParsed() const { return bytesParsed_.load(std::memory_order_relaxed); }

  // For the probe rows and the consumers.
  // Takes ownership of a consumer; null (the consumer deleted) when the list
  // cannot grow.
  CStreamConsumer* AddConsumer(std::unique_ptr<CStreamConsumer> consumer);
  // A new consumer of class C (constructed with the session and args), owned
  // by the session until Close; null when it cannot be allocated (the parse
  // then ends with E_OUTOFMEMORY).
  template <class C, class... Args>
  C* MakeConsumer(Args&&... args) {
    std::unique_ptr<C> consumer(new (std::nothrow) C(*this, std::forward<Args>(args)...));
    C* raw = consumer.get();
    if (consumer && AddConsumer(std::move(consumer))) return raw;
    NoteOutOfMemory();
    return nullptr;
  }
  void SetProcessor(std::unique_ptr<SPL::ParserProcessorBase> processor) { processor_ = std::move(processor); }
  SPL::ParserProcessorBase* GetProcessor() const { return processor_.get(); }
  // An element or consumer could not be allocated: the step ends the parse
  // with E_OUTOFMEMORY rather than go on with elements missing.
  void NoteOutOfMemory() { outOfMemory_ = true; }

 private:
  HRESULT DetectFormat();
  // ReadStep but for listing the elements it made.
  HRESULT ParseStep();
  HRESULT PrepareStream(std::stop_token stop);

  std::span<const FormatRow> probeOrder_;
  CElementStore* store_ = nullptr;
  std::unique_ptr<SPL::ParserProcessorBase> processor_;
  std::vector<std::unique_ptr<CStreamConsumer>> consumers_;
  SPL::BufferSequential buffer_;
  CInputSource* source_ = nullptr;
  const FormatRow* format_ = nullptr;
  StreamKind kind_ = kStreamNone;
  bool open_ = false;
  bool ended_ = false;
  // What a step returns once the input has ended: S_FALSE, or the failure
  // of an input that ended early.
  HRESULT endResult_ = S_FALSE;
  // The source's size when it was opened; its end must not come before.
  int64_t sizeAtOpen_ = 0;
  bool outOfMemory_ = false;
  std::atomic<int64_t> bytesParsed_{0};
};

// Progress in per mille of a file of fileSize bytes, 0 to 1000.
int ProgressPerMille(int64_t bytesParsed, int64_t fileSize);

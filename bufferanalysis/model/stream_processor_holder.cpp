/*
 * Picks a parser for the delivered bytes and drives it to the end of the stream. Detect installs a
 * processor with its collector, Feed passes successive buffers on, and Flush parses the remainder.
 * The pending count links these calls: it tells how many bytes at the front of the next buffer to
 * skip. Bind has to come before Detect, because the collector receives the store pointer when it
 * is built.
 */
#include "bufferanalysis/model/stream_processor_holder.h"

#include <algorithm>
#include <new>

#include "bufferanalysis/model/header_collectors.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/vc1/vc1_parser_consumer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace vessrin {

namespace {

using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using Vc1Processor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using H264Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;

}  // namespace

StreamProcessorHolder::StreamProcessorHolder() = default;

StreamProcessorHolder::~StreamProcessorHolder() { Reset(); }

HRESULT StreamProcessorHolder::Bind(HeaderItemStore* store, int64_t fileSize) {
  Reset();
  store_ = store;
  fileSize_ = fileSize;
  return S_OK;
}

void StreamProcessorHolder::Reset() {
  detected_.store(false);
  detectionFailed_.store(false);
  // The processor goes first: its stream still points at the collector.
  processor_.reset();
  collector_.reset();
  pending_.store(0);
  kind_.store(kStreamNone);
}

template <class Processor, class Collector>
HRESULT StreamProcessorHolder::Install(StreamKind kind) {
  auto processor = std::unique_ptr<Processor>(new (std::nothrow) Processor());
  auto collector = std::unique_ptr<Collector>(new (std::nothrow) Collector(store_, &detected_));
  // No member has changed yet, so after a failed allocation there is still no processor and Detect
  // may run again.
  if (!processor || !collector) return E_OUTOFMEMORY;
  processor->Reset();
  processor->GetStream().AddListener(collector.get());
  processor->Reset();
  collector_ = std::move(collector);
  processor_ = std::move(processor);
  pending_.store(0);
  if (store_) store_->SetKind(kind);
  kind_.store(kind);
  // Stored after kind_, so a thread that reads this true value finds the kind already set.
  detected_.store(true);
  return S_OK;
}

HRESULT StreamProcessorHolder::Detect(int64_t offset, const uint8_t* data, uint32_t size) {
  (void)offset;
  if (processor_) return E_FAIL;
  if (!data || size == 0) return E_FAIL;
  HRESULT hr = E_FAIL;
  if (SPL_VES::VESStreamDetector().Detect(data, size))
    hr = Install<VesProcessor, Mpeg2VideoCollector>(kStreamMpeg2);
  else if (SPL_VC1::VC1StreamDescriptor().Detect(data, size))
    hr = Install<Vc1Processor, Vc1Collector>(kStreamVc1);
  else if (SPL_H264::H264StreamDescriptor().Detect(data, size))
    hr = Install<H264Processor, H264Collector>(kStreamH264);
  else {
    // Reset also clears detectionFailed_, so the flag has to be set after it.
    Reset();
    detectionFailed_.store(true);
    return E_FAIL;
  }
  return hr;
}

void StreamProcessorHolder::Feed(int64_t offset, const uint8_t* data, uint32_t size, uint32_t* consumed) {
  if (consumed) *consumed = 0;
  if (!processor_ || !data) return;
  // Bytes the processor asked to skip (the rest of a unit it took whole
  // from an earlier call) are dropped first; what follows starts at
  // offset + skip, so positions stay exact.
  const uint32_t skip = std::min(size, pending_.load());
  // With 10 bytes pending and a 4-byte buffer, skip is 4, 6 bytes stay pending and the whole
  // buffer counts as consumed without any parsing.
  pending_.store(pending_.load() - skip);
  if (skip == size) {
    if (consumed) *consumed = size;
    return;
  }
  // The collector listens to the processor's stream, so it needs the new buffer start before
  // Process runs. The cast requires each collector type given to Install to derive from
  // HeaderCollector.
  static_cast<HeaderCollector*>(collector_.get())->SetDataStart(data + skip);
  processor_->Process(offset + skip, data + skip, size - skip, false);
  pending_.store(processor_->GetPending());
  // The cap keeps *consumed within size even if the processor reports more than it was given.
  if (consumed) *consumed = skip + std::min(processor_->GetProcessed(), size - skip);
}

void StreamProcessorHolder::Flush(int64_t offset, const uint8_t* data, uint32_t size) {
  if (!processor_) return;
  const uint32_t skip = data ? std::min(size, pending_.load()) : 0;
  static_cast<HeaderCollector*>(collector_.get())->SetDataStart(data ? data + skip : nullptr);
  if (data && size > skip)
    processor_->ProcessLast(offset + skip, data + skip, size - skip);
  else
    processor_->Flush();
  pending_.store(0);
  // Marked after the flush, so that the last units enter the store ahead of the end item.
  if (store_) store_->MarkStreamEnd(offset + size);
}

}  // namespace vessrin

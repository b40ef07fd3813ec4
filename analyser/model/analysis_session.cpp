#include "analyser/model/analysis_session.h"

#include <algorithm>
#include <new>

#include "analyser/model/format_probes.h"
#include "analyser/model/stream_consumer.h"

CAnalysisSession::CAnalysisSession() : CAnalysisSession(DefaultProbeOrder()) {}

CAnalysisSession::CAnalysisSession(std::span<const FormatRow> probeOrder)
    : probeOrder_(probeOrder), buffer_(SessionBufferCapacity) {}

CAnalysisSession::~CAnalysisSession() { Close(); }

void CAnalysisSession::Close() {
  // The streams go first: their listener lists point at the consumers.
  processor_.reset();
  consumers_.clear();
  format_ = nullptr;
  kind_ = kStreamNone;
  buffer_.Clear();
  open_ = false;
  ended_ = false;
  endResult_ = S_FALSE;
  sizeAtOpen_ = 0;
  outOfMemory_ = false;
  bytesParsed_.store(0, std::memory_order_relaxed);
}

HRESULT CAnalysisSession::Open(CInputSource* source, CElementStore* store, std::stop_token stop) {
  Close();
  source_ = source;
  store_ = store;
  if (!source || !store) return E_POINTER;
  if (buffer_.GetCapacity() == 0) return E_OUTOFMEMORY;

  HRESULT hr = source_->Seek(0) ? S_OK : E_FAIL;
  uint32_t got = 0;
  if (SUCCEEDED(hr)) hr = source_->Read(&buffer_, ReadChunkSize, &got);
  if (SUCCEEDED(hr)) hr = DetectFormat();
  if (SUCCEEDED(hr)) hr = PrepareStream(stop);
  if (SUCCEEDED(hr)) hr = Seek(0) == S_OK ? S_OK : E_FAIL;
  if (FAILED(hr)) {
    Close();
    return hr;
  }
  sizeAtOpen_ = source_->GetSize();
  open_ = true;
  return S_OK;
}

HRESULT CAnalysisSession::DetectFormat() {
  if (kind_ != kStreamNone || processor_) return E_FAIL;
  const uint8_t* data = buffer_.GetReadPtr();
  const auto size = static_cast<uint32_t>(buffer_.GetDataSize());
  for (const FormatRow& row : probeOrder_) {
    int32_t parameter = 0;
    if (!row.detect(data, size, &parameter)) continue;
    if (!row.start) return VFW_E_UNSUPPORTED_STREAM;
    const HRESULT hr = row.start(*this, parameter);
    if (FAILED(hr)) return hr;
    if (!processor_) return E_FAIL;
    format_ = &row;
    kind_ = row.kind;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CAnalysisSession::PrepareStream(std::stop_token stop) {
  if (!processor_ || !format_) return E_FAIL;
  const MultiplexScan* scan = format_->prescan;
  if (!scan) return S_OK;
  // The consumers build their tree during the scan but make no elements:
  // the session is not open yet.
  HRESULT hr = Seek(0);
  if (hr != S_OK) return E_FAIL;
  while (true) {
    if (stop.stop_requested()) return E_ABORT;
    hr = ReadStep();
    if (FAILED(hr)) return hr;
    if (hr != S_OK) break;
    if (scan->complete && scan->complete(*processor_)) break;
    // Bounded so that a stream listed but never sent cannot make the scan
    // read the whole file.
    if (source_->GetPosition() > PrescanLimit) break;
  }
  if (!scan->found(*processor_)) return VFW_E_UNSUPPORTED_STREAM;
  if (scan->settle) scan->settle(*processor_);
  return S_OK;
}

HRESULT CAnalysisSession::Seek(int64_t position) {
  if (position < 0) return E_INVALIDARG;
  buffer_.Clear();
  ended_ = false;
  endResult_ = S_FALSE;
  if (processor_) processor_->Reset();
  if (!source_ || !source_->Seek(position)) return S_FALSE;
  bytesParsed_.store(position, std::memory_order_relaxed);
  return S_OK;
}

HRESULT CAnalysisSession::ReadStep() {
  const HRESULT hr = ParseStep();
  // The step's elements are listed together, under one lock.
  if (store_ && !store_->Publish()) outOfMemory_ = true;
  return outOfMemory_ && SUCCEEDED(hr) ? E_OUTOFMEMORY : hr;
}

HRESULT CAnalysisSession::ParseStep() {
  if (!processor_ || !source_) return E_UNEXPECTED;
  if (outOfMemory_) return E_OUTOFMEMORY;
  if (ended_) return endResult_;

  uint32_t got = 0;
  const HRESULT hr = source_->Read(&buffer_, ReadChunkSize, &got);
  if (FAILED(hr)) return hr;
  const auto size = static_cast<uint32_t>(buffer_.GetDataSize());
  // File offset of the first unread byte in the buffer.
  const int64_t offset = source_->GetPosition() - size;

  if (hr == S_FALSE) {
    // The end of the input: units held back for more data are parsed as
    // they are and the streams are flushed.
    processor_->ProcessLast(offset, buffer_.GetReadPtr(), size);
    buffer_.Clear();
    ended_ = true;
    bytesParsed_.store(source_->GetPosition(), std::memory_order_relaxed);
    // A file cut short while it was parsed has lost the rest of its data:
    // that is a failed read, not a complete parse.
    if (source_->GetPosition() < sizeAtOpen_) endResult_ = kInputEndedEarly;
    return outOfMemory_ ? E_OUTOFMEMORY : endResult_;
  }

  processor_->Process(offset, buffer_.GetReadPtr(), size, false);
  if (const uint32_t pending = processor_->GetPending()) {
    // The unit runs past the buffer: drop it all and skip the rest.
    buffer_.Clear();
    source_->Seek(source_->GetPosition() + pending);
  } else {
    buffer_.Consume(static_cast<int32_t>(std::min(processor_->GetProcessed(), size)));
  }
  // Little left over moves to the front at once, so that the reads reuse
  // the buffer's first megabyte instead of touching all of it.
  if (buffer_.GetFreeSize() < buffer_.GetCapacity() / 8 ||
      static_cast<uint32_t>(buffer_.GetDataSize()) <= SmallLeftover)
    buffer_.Compact();
  bytesParsed_.store(source_->GetPosition() - buffer_.GetDataSize(), std::memory_order_relaxed);

  if (outOfMemory_) return E_OUTOFMEMORY;
  // Nothing was taken from a full buffer: the next read cannot add a byte,
  // so the same data would be parsed again for ever.
  if (static_cast<uint32_t>(buffer_.GetDataSize()) == buffer_.GetCapacity()) return kUnitTooLarge;
  return S_OK;
}

HRESULT CAnalysisSession::Parse(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const HRESULT hr = ReadStep();
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

const char* CAnalysisSession::GetStreamTypeName() const {
  switch (kind_) {
    case kStreamSystem: return "System";
    case kStreamProgram: return "Program";
    case kStreamTransport: return "Transport";
    case kStreamVideo: return "Video";
    case kStreamPVA: return "PVA";
    case kStreamAudio: return "Audio";
    case kStreamAC3: return "AC3";
    case kStreamH264: return "H264";
    case kStreamMPEG4: return "MPEG4";
    case kStreamVC1: return "VC1";
    case kStreamH263: return "H263";
    default: return "Unknown";  // AAC included
  }
}

CStreamConsumer* CAnalysisSession::AddConsumer(std::unique_ptr<CStreamConsumer> consumer) {
  if (!consumer) return nullptr;
  try {
    consumers_.push_back(std::move(consumer));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return consumers_.back().get();
}

int ProgressPerMille(int64_t bytesParsed, int64_t fileSize) {
  if (fileSize <= 0 || bytesParsed <= 0) return 0;
  if (bytesParsed >= fileSize) return 1000;
  // In 128 bits the product cannot overflow, whatever the file size.
  return static_cast<int>(static_cast<__int128>(bytesParsed) * 1000 / fileSize);
}

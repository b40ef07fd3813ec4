#include "indexbuilder/analizer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "indexbuilder/spl_variant/elementary_processors.h"
#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/container_check.h"
#include "spl/h263/h263_parser.h"
#include "spl/h263/h263_parser_consumer.h"
#include "spl/h263/h263_stream.h"
#include "spl/h263/h263_stream_descriptor.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_parser_consumer.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/ps/detect_pes.h"
#include "spl/pva/pva_stream_descriptor.h"
#include "spl/ss/ss_system_stream_descriptor.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "spl/vc1/vc1_parser_consumer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace {

// The index file object used unless a test hands in another.
std::unique_ptr<CIndexFile> DefaultIndexFile(std::unique_ptr<CIndexFile> file) {
  return file ? std::move(file) : std::make_unique<CIndexFile>();
}

}  // namespace

CAnalizer::CAnalizer(std::unique_ptr<CIndexFile> indexFile) : indexFile_(DefaultIndexFile(std::move(indexFile))) {}

CAnalizer::~CAnalizer() {
  std::lock_guard guard(indexFile_->Lock());
  FullReset();
}

const char* CAnalizer::KindText(int32_t kind) {
  switch (kind) {
    case Kind_SystemStream: return "MPEG1 System Stream";
    case Kind_ProgramStream: return "MPEG2 Program Stream";
    case Kind_TransportStream: return "MPEG2 Transport Stream";
    case Kind_MpegVideo: return "MPEG Video Only";
    case Kind_PVA: return "PVA";
    case Kind_H264: return "AVC";
    case Kind_MPEG4: return "MPEG4";
    case Kind_VC1: return "VC1";
    case Kind_H263: return "H263";
    default: return "Unrecognized";
  }
}

const char* CAnalizer::KindCode(int32_t kind) {
  switch (kind) {
    case Kind_SystemStream: return "M1SS";
    case Kind_ProgramStream: return "M2PR";
    case Kind_TransportStream: return "M2TR";
    case Kind_PVA: return "MPVA";
    default: return "MVOS";
  }
}

std::string CAnalizer::GetStreamKindText() const { return KindText(kind_); }

void CAnalizer::FullReset() {
  processor_.reset();
  container_.reset();
  kind_ = Kind_None;
  buffer_.Clear();
  bufferOffset_ = 0;
  notify_.DeleteBuilders();
  indexFile_->Close();
  input_.Close();
  position_ = 0;
  offsetBase_ = 0;
  fileSize_ = 0;
  done_ = false;
  status_ = S_FALSE;
}

void CAnalizer::PrepareContinue() {
  indexFile_->Close();
  input_.Close();
  status_ = S_FALSE;
  done_ = false;
}

HRESULT CAnalizer::OpenMediaFile(const std::string& path) {
  const bool continued = continue_.load();
  if (continued)
    PrepareContinue();
  else
    FullReset();
  HRESULT hr = input_.Open(path);
  if (FAILED(hr)) return hr;
  if (continued) {
    // The new file follows the bytes read so far: what the buffer still
    // holds of the last file is parsed first, and offsets count on from it.
    offsetBase_ += bufferOffset_;
    bufferOffset_ = 0;
    position_ = 0;
    fileSize_ = input_.GetFileSize();
    return S_OK;
  }
  try {
    hr = OpenFresh();
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) {
    // Nothing of a refused file stays: no processor, no builder.
    FullReset();
  }
  return hr;
}

HRESULT CAnalizer::OpenFresh() {
  notify_.SetMode(0);
  if (buffer_.GetCapacity() != kBufferCapacity && !buffer_.SetCapacity(kBufferCapacity)) return E_OUTOFMEMORY;
  buffer_.Clear();
  // The first bytes decide the kind; a short read just probes fewer.
  uint32_t got = 0;
  HRESULT hr = input_.Read(buffer_, kDetectionSize, &got);
  if (FAILED(hr)) return hr;
  const bool foreign = SPL::IsForeignContainer(buffer_.GetReadPtr(), static_cast<size_t>(buffer_.GetDataSize()));
  hr = DetectStream(foreign);
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : VFW_E_UNSUPPORTED_STREAM;
  if (kind_ == Kind_None || !Processor()) return VFW_E_UNSUPPORTED_STREAM;
  // Elementary streams need no pre-scan: their builder exists already.
  hr = container_ ? PreScan() : S_OK;
  if (FAILED(hr)) return hr;
  hr = Rewind(0);
  if (FAILED(hr)) return hr;
  if (GetStreamCount() == 0) return E_FAIL;
  // One stream is indexed: the multiplex need not read the others.
  if (container_)
    if (const std::optional<SPL::StreamID> indexed = notify_.GetIndexedStream()) container_->FollowOnly(*indexed);
  notify_.SetMode(1);
  hr = Rewind(0);
  if (FAILED(hr)) return hr;
  done_ = false;
  fileSize_ = input_.GetFileSize();
  return S_OK;
}

namespace {

// A new elementary-stream processor whose stream the sink listens to, with
// the single builder made from the probe.
template <class Processor, class Probe>
HRESULT StartElementary(std::unique_ptr<SPL::ParserProcessorBase>& out, NotifyHandler& sink, const Probe& probe,
                        Processor** made = nullptr) {
  std::unique_ptr<Processor> processor(new (std::nothrow) Processor());
  if (!processor) return E_OUTOFMEMORY;
  sink.CreateBuilder(SPL::StreamID{}, &probe);
  processor->GetStream().AddListener(&sink);
  processor->Reset();
  if (made) *made = processor.get();
  out = std::move(processor);
  return S_OK;
}

template <class Probe>
bool Detects(const uint8_t* data, uint32_t size, Probe& probe) {
  return probe.Detect(data, size);
}

}  // namespace

HRESULT CAnalizer::StartContainer(SPL_INDEX::E_Container container, int32_t kind, uint8_t packetSize) {
  container_ = SPL_INDEX::MakeContainerProcessor(container, packetSize);
  if (!container_) return E_OUTOFMEMORY;
  kind_ = kind;
  return S_OK;
}

HRESULT CAnalizer::PreScan() {
  if (!container_) return E_FAIL;
  container_->Listen(&notify_);
  HRESULT hr = Rewind(0);
  if (FAILED(hr)) return hr;
  // The bound holds for every multiplex, so a stream that never detects
  // cannot make opening a file read all of it.
  for (bool again = true, restarted = false; again;) {
    bool ended = false;
    // Video the tables name but whose first packet has not come is looked
    // for to the file's end; from where it comes it has the bound's bytes.
    int64_t limit = kPreScanLimit;
    while (!ended) {
      const int64_t scanned = bufferOffset_ + static_cast<int64_t>(buffer_.GetDataSize());
      if (container_->AwaitsNamedVideo()) limit = std::max(limit, scanned + kPreScanLimit);
      if (scanned > limit) break;
      hr = ReadStep(kStepSize, &ended);
      if (FAILED(hr)) return hr;
      if (container_->IsPreScanComplete()) break;
    }
    // A stream whose packets came before the tables that name it (the first
    // ones damaged) and that its later packets did not make known (its only
    // parameter sets came first): read again from the file's start, once.
    again = !restarted && container_->RestartLateDetection();
    restarted = true;
    if (again && FAILED(hr = Rewind(0))) return hr;
  }
  if (!container_->IsDetected(true)) return VFW_E_UNSUPPORTED_STREAM;
  container_->EndDetection();
  return S_OK;
}

HRESULT CAnalizer::DetectStream(bool foreign) {
  if (kind_ != Kind_None || Processor()) return E_FAIL;
  const uint8_t* data = buffer_.GetReadPtr();
  const uint32_t size = static_cast<uint32_t>(buffer_.GetDataSize());

  // Multiplexes come first, whatever their first bytes look like.
  SPL_TS::TSStreamDescriptor ts;
  if (ts.Detect(data, size))
    return StartContainer(SPL_INDEX::E_Container::TransportStream, Kind_TransportStream,
                          static_cast<uint8_t>(ts.GetPacketSize()));
  if (SPL_PS::DetectPES::IsProgramStream(data, size, SPL_INDEX::kCheckPESHeaderFields) ||
      SPL_PS::DetectPES::IsPESStream(data, size, SPL_INDEX::kCheckPESHeaderFields))
    return StartContainer(SPL_INDEX::E_Container::ProgramStream, Kind_ProgramStream);
  SPL_SS::SSSystemStreamDescriptor ss;
  if (ss.Detect(data, size, SPL_INDEX::kCheckPESHeaderFields) ||
      ss.DetectPackets(data, size, SPL_INDEX::kCheckPESHeaderFields))
    return StartContainer(SPL_INDEX::E_Container::SystemStream, Kind_SystemStream);
  SPL_PVA::PVAStreamDescriptor pva;
  if (pva.Detect(data, size)) return StartContainer(SPL_INDEX::E_Container::PVA, Kind_PVA);

  // Foreign containers and audio files hold no video this indexer reads.
  SPL_AC3::AC3StreamDescriptor ac3;
  SPL_AAC::AACStreamDescriptor aac;
  SPL_AES::AESStreamDescriptor aes;
  if (foreign || ac3.Detect(data, size, true) || aac.Detect(data, size, true) || aac.DetectLOAS(data, size) ||
      aes.Detect(data, size, true))
    return VFW_E_UNSUPPORTED_STREAM;

  SPL_VES::VESStreamDetector ves;
  if (ves.Detect(data, size, true)) {
    kind_ = Kind_MpegVideo;
    SPL_INDEX::VesProcessor* made = nullptr;
    HRESULT hr = StartElementary<SPL_INDEX::VesProcessor>(processor_, notify_, ves, &made);
    if (made) SPL_INDEX::ApplyIndexOptions(*made);
    return hr;
  }
  SPL_H264::H264StreamDescriptor h264;
  if (Detects(data, size, h264)) {
    kind_ = Kind_H264;
    SPL_INDEX::H264Processor* made = nullptr;
    HRESULT hr = StartElementary<SPL_INDEX::H264Processor>(processor_, notify_, h264, &made);
    if (made) made->GetConsumer().PrimeParameterSets(h264.GetParameterSets());
    return hr;
  }
  SPL_MPEG4::MPEG4StreamDescriptor mpeg4;
  if (Detects(data, size, mpeg4)) {
    kind_ = Kind_MPEG4;
    return StartElementary<SPL_INDEX::Mpeg4Processor>(processor_, notify_, mpeg4);
  }
  SPL_VC1::VC1StreamDescriptor vc1;
  if (Detects(data, size, vc1)) {
    kind_ = Kind_VC1;
    return StartElementary<SPL_INDEX::Vc1Processor>(processor_, notify_, vc1);
  }
  // H.263 has no sequence header to find: the library's probe takes three
  // picture headers of one source format at consecutive picture start codes
  // as the sign of a stream. It comes last because those 22 bits are the
  // weakest signature of all the elementary kinds.
  SPL_H263::H263StreamDescriptor h263;
  if (Detects(data, size, h263)) {
    kind_ = Kind_H263;
    return StartElementary<SPL_INDEX::H263Processor>(processor_, notify_, h263);
  }
  return E_FAIL;
}

HRESULT CAnalizer::Rewind(int64_t offset) {
  if (offset < 0) return E_INVALIDARG;
  position_ = 0;
  buffer_.Clear();
  bufferOffset_ = offset;
  if (SPL::ParserProcessorBase* processor = Processor()) processor->Reset();
  return input_.Seek(offset) ? S_OK : E_FAIL;
}

HRESULT CAnalizer::OpenIndexFile(const std::string& path) { return indexFile_->Open(path); }

HRESULT CAnalizer::SetSaveRelativePath(bool relative) {
  if (relative) {
    const std::string index = indexFile_->GetPath();
    if (index.empty() || !input_.IsOpen() || RelativeMediaPath(index, input_.GetPath()).empty())
      return E_INVALIDARG;
  }
  indexFile_->SetSaveRelativePath(relative);
  return S_OK;
}

HRESULT CAnalizer::SetIndexType(int32_t type) {
  indexType_ = type;
  return S_OK;
}

bool CAnalizer::IsReadyToIndex() const { return input_.IsOpen() && kind_ != Kind_None && indexType_ == 0; }

HRESULT CAnalizer::SetBaseTime(int64_t time) {
  if (GetStreamCount() != 0) return E_UNEXPECTED;
  baseTime_ = time;
  return S_OK;
}

int CAnalizer::Step() {
  if (!Processor() || !input_.IsOpen()) return 1;
  try {
    bool ended = false;
    const HRESULT hr = ReadStep(kReadBlock, &ended);
    if (FAILED(hr)) {
      // A run that could not read its file did not complete.
      status_ = hr;
      return 1;
    }
    return ended ? Finish() : 0;
  } catch (...) {
    status_ = E_FAIL;
    return 1;
  }
}

uint32_t CAnalizer::PrepareRead(uint32_t block) {
  const uint32_t left = static_cast<uint32_t>(buffer_.GetDataSize());
  if (left <= kHeadRoom && buffer_.GetCapacity() >= kHeadRoom + block) {
    // memmove: the bytes may already lie inside the head room.
    const uint8_t* from = buffer_.GetReadPtr();
    buffer_.Clear();
    std::memmove(buffer_.GetWritePtr() + (kHeadRoom - left), from, left);
    buffer_.Commit(kHeadRoom);
    buffer_.Consume(static_cast<int32_t>(kHeadRoom - left));
  } else if (buffer_.GetFreeSize() < block) {
    buffer_.Compact();
  }
  return block - static_cast<uint32_t>(input_.GetPosition() % block);
}

HRESULT CAnalizer::ReadStep(uint32_t block, bool* ended) {
  SPL::ParserProcessorBase* processor = Processor();
  uint32_t got = 0;
  const HRESULT read = input_.Read(buffer_, PrepareRead(block), &got);
  if (FAILED(read)) return read;
  const uint32_t size = static_cast<uint32_t>(buffer_.GetDataSize());
  if (got == 0 && read == S_FALSE) {
    // Units the finder held back near the end of the data are parsed now,
    // so the last picture is indexed.
    processor->ProcessLast(bufferOffset_, buffer_.GetReadPtr(), size);
    bufferOffset_ += size;
    buffer_.Clear();
    position_ = input_.GetPosition();
    *ended = true;
    return S_OK;
  }

  processor->Process(bufferOffset_, buffer_.GetReadPtr(), size, false);
  if (const uint32_t pending = processor->GetPending(); pending > 0) {
    // The processor skips a unit that runs past the buffer.
    const int64_t next = bufferOffset_ + size + pending;
    buffer_.Clear();
    bufferOffset_ = next;
    input_.Seek(next);
  } else {
    const uint32_t processed = std::min(processor->GetProcessed(), size);
    buffer_.Consume(static_cast<int32_t>(processed));
    bufferOffset_ += processed;
  }
  if (buffer_.GetFreeSize() < kBufferCapacity / 8) {
    buffer_.Compact();
    if (buffer_.GetFreeSize() < kBufferCapacity / 8) {
      bufferOffset_ += buffer_.GetDataSize();
      buffer_.Clear();
    }
  }
  position_ = input_.GetPosition();
  fileSize_ = input_.GetFileSize();
  return S_OK;
}

int CAnalizer::Finish() {
  // The size is what was read: the file may have changed since it was opened.
  fileSize_ = position_.load();
  status_ = WriteIndex();
  done_ = true;
  return 1;
}

HRESULT CAnalizer::WriteIndex() {
  std::lock_guard guard(indexFile_->Lock());
  HRESULT hr = E_UNEXPECTED;  // no index file: nothing was written
  try {
    if (indexFile_->IsOpen()) {
      hr = indexFile_->WriteFileHeader(input_.GetPath(), KindCode(kind_),
                                       static_cast<uint16_t>(GetStreamCount()));
      if (SUCCEEDED(hr)) hr = notify_.FinishAndWrite(*indexFile_);
      // Written once: the file is released for readers (and other writers).
      indexFile_->Close();
    }
  } catch (HRESULT thrown) {
    hr = thrown;
  } catch (...) {
    hr = E_FAIL;
  }
  continue_ = false;
  return hr;
}

int16_t CAnalizer::GetProgress() const {
  const int64_t size = fileSize_.load();
  const int64_t position = position_.load();
  if (size <= 0) return done_ ? 100 : 0;
  if (position >= size) return done_ ? 100 : 99;
  return static_cast<int16_t>(std::clamp<int64_t>(position * 100 / size, 0, 99));
}

/*
 * Runs the demultiplexer as a DirectShow filter. When the input connects, the file is parsed and
 * an output pin is made per output track; while streaming, Deliver adds the incoming buffer to the
 * input ring and DispatchPending has the samples in it dispatched. The ring, the stream cursors,
 * the parser's position and the dispatcher's end flag describe one reading position, so
 * ResetReadingLocked resets them together. Where these locks are nested, the order is filterLock_,
 * pinsLock_, receiveLock_. Outputs that are dropped move to retired_ instead of being destroyed at
 * once.
 */
#include "mp4demux/filter/mp4_splitter_filter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

namespace mp4demux {
namespace {

// Positions from the reader are byte offsets times this number: byte 65536 arrives as
// 655,360,000,000.
constexpr LONGLONG kUnits = 10'000'000;
constexpr char16_t kFilterName[] = u"Veloran MP4 Demultiplexer";
constexpr char16_t kVendorInfo[] = u"Veloran Ltd. http://www.veloran.com";
// 36 UTF-16 units with the terminator are the 72 bytes QueryVendorInfo allocates; a longer text
// would be copied past that block.
static_assert(std::size(kVendorInfo) == 36);

// The stream types besides MEDIATYPE_Stream that file sources offer.
constexpr GUID kStreamTypeA = MakeGuid("{93C6E675-EBA1-476C-BFAA-545C7F691CAC}");
constexpr GUID kStreamTypeB = MakeGuid("{813BACB7-18A7-4068-AABD-8F8CD57011BC}");

// Box types an ISO media file (or a Motion JPEG 2000 file, whose signature
// box comes first) may start with.
bool IsFirstBoxType(uint32_t type) {
  constexpr uint32_t kTypes[] = {FourCC("ftyp"), FourCC("jP  "), FourCC("moov"), FourCC("mdat"),
                                 FourCC("free"), FourCC("skip"), FourCC("uuid"), FourCC("udta")};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

CUnknown* CMP4SplitterFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  if (!phr) return nullptr;
  CMP4SplitterFilter* filter = nullptr;
  try {
    filter = new CMP4SplitterFilter(outer);
  } catch (const std::bad_alloc&) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  // Resetting the parameters hands out references to the filter; they must
  // not bring its count back to zero while it is being made.
  ++filter->m_cRef;
  *phr = filter->Init();
  // Takes back the temporary reference directly, without Release, which could delete the filter at
  // a count of zero.
  --filter->m_cRef;
  if (FAILED(*phr)) {
    delete filter;
    return nullptr;
  }
  return filter;
}

CMP4SplitterFilter::CMP4SplitterFilter(IUnknown* outer)
    : CBaseFilter("CMP4SplitterFilter", outer, &filterLock_, CLSID_MP4SplitterFilter),
      config_(GetOwner(), &CLSID_MP4SplitterFilter, &params_),
      dispatcher_(parser_, &params_),
      frames_(parser_.GetSamplesTable()) {
  MP4DebugLog::Text("<==Start demuxer session==>\n");
  MP4DebugLog::Flush();
}

// Makes the parts whose failure has to reach the caller as a result code. The input pin reports
// its own through hr, and that becomes E_FAIL.
HRESULT CMP4SplitterFilter::Init() {
  params_ = {};
  config_.ResetToDefaults();
  HRESULT hr = S_OK;
  try {
    input_ = std::make_unique<CSplitterInputPin>(this, &filterLock_, &hr);
    seek_ = std::make_unique<CSeekManager>(streams_, parser_.GetSamplesTable(), &filterLock_, &receiveLock_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return FAILED(hr) ? E_FAIL : S_OK;
}

CMP4SplitterFilter::~CMP4SplitterFilter() {
  if (input_ && input_->IsConnected()) {
    input_->GetConnected()->Disconnect();
    input_->Disconnect();
  }
  ReleaseOutputs();
  // ReleaseOutputs has only moved the pins here. They were made with the input pin and its ring,
  // so they are destroyed before input_.
  retired_.clear();
  input_.reset();
  MP4DebugLog::Text("<==Close demuxer session==>\n\n\n");
  MP4DebugLog::Flush();
}

HRESULT CMP4SplitterFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // Persistence is answered by config_, so these interfaces must be caught before the base class
  // sees the request.
  if (riid == IID_IPersist || riid == IID_IPersistStream || riid == IID_IModuleConfig)
    return GetInterface(static_cast<IModuleConfig*>(&config_), ppv);
  if (riid == IID_IMP4Analyzer) return GetInterface(&analyzer_, ppv);
  if (riid == IMP4UnreadFragments::iid) return GetInterface(&fragments_, ppv);
  // The filter has no property pages.
  if (riid == IID_ISpecifyPropertyPages) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CMP4SplitterFilter::GetPinCount() {
  CAutoLock lock(&pinsLock_);
  return (input_ ? 1 : 0) + static_cast<int>(outputs_.size());
}

// Pin 0 is the input and pin n is outputs_[n - 1], so pin 3 is outputs_[2]. No reference is added
// for the caller.
CBasePin* CMP4SplitterFilter::GetPin(int n) {
  CAutoLock lock(&pinsLock_);
  if (n == 0) return input_.get();
  if (n < 1 || static_cast<size_t>(n) > outputs_.size()) return nullptr;
  return outputs_[size_t(n) - 1]->Pin();
}

size_t CMP4SplitterFilter::OutputCount() {
  CAutoLock lock(&pinsLock_);
  return outputs_.size();
}

IMP4SplitterOutput* CMP4SplitterFilter::Output(size_t i) {
  CAutoLock lock(&pinsLock_);
  // The pointer is used after the lock is released. ReleaseOutputs moves the object to retired_,
  // so dropping the pin list does not by itself destroy it.
  return i < outputs_.size() ? outputs_[i].get() : nullptr;
}

// ---- connection -------------------------------------------------------------

HRESULT CMP4SplitterFilter::CheckInputType(const GUID* majorType) {
  if (!majorType) return E_POINTER;
  const GUID& t = *majorType;
  // GUID_NULL stands for a type the source left open; CheckFileType looks at the content itself.
  if (t == MEDIATYPE_Stream || t == kStreamTypeA || t == kStreamTypeB || t == GUID_NULL) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMP4SplitterFilter::CheckFileType(CSplitterInputPin* pin) {
  IAsyncReader* reader = pin ? pin->Reader() : nullptr;
  if (!reader) return E_UNEXPECTED;
  BYTE head[8] = {};
  // A box starts with a 4-byte size and a 4-byte type. Success must be exactly S_OK, since S_FALSE
  // would pass a SUCCEEDED test although the read came up short.
  if (reader->SyncRead(0, sizeof head, head) != S_OK) return E_FAIL;
  // The type is stored high byte first: 'f', 't', 'y', 'p' give 0x66747970, the form the FourCC
  // constants are compared in.
  const uint32_t type = uint32_t(head[4]) << 24 | uint32_t(head[5]) << 16 | uint32_t(head[6]) << 8 | head[7];
  return IsFirstBoxType(type) ? S_OK : E_FAIL;
}

namespace {

// The upstream file source's file name, for the log; empty when unknown.
std::string SourceFileName(IPin* receivePin) {
  if (!receivePin) return {};
  PIN_INFO info;
  if (FAILED(receivePin->QueryPinInfo(&info)) || !info.pFilter) return {};
  ComPtr<IBaseFilter> filter;
  // QueryPinInfo returns the filter with a reference added; Attach takes that one over without
  // adding another, so it is released on each return.
  filter.Attach(info.pFilter);
  ComPtr<IFileSourceFilter> source;
  if (FAILED(filter->QueryInterface(IID_IFileSourceFilter, source.ReleaseAndGetVoidAddress()))) return {};
  char16_t* name = nullptr;
  if (FAILED(source->GetCurFile(&name, nullptr)) || !name) return {};
  std::string text = Utf16ToUtf8(name);
  CoTaskMemFree(name);
  if (text.size() > 125) text.resize(125);
  return text;
}

}  // namespace

HRESULT CMP4SplitterFilter::ParseOnConnect(IPin* receivePin, CSplitterInputPin* pin) {
  if (pin != input_.get()) return S_OK;
  IAsyncReader* reader = pin->Reader();
  if (!reader) return E_UNEXPECTED;
  MP4DebugLog::Text("Start parsing demuxer session\n");
  const std::string name = SourceFileName(receivePin);
  if (!name.empty()) {
    MP4DebugLog::TextPair("File Name:", name.c_str());
    MP4DebugLog::Flush();
  }
  HRESULT hr = parser_.Parse(reader, &params_);
  if (FAILED(hr)) return hr;
  MP4DebugLog::Text("close parsing demuxer \n");
  MP4DebugLog::Flush();

  // Pins are counted under the locks and announced after both are released, so that whoever reacts
  // by listing the pins can take pinsLock_.
  size_t added = 0;
  {
    CAutoLock pins(&pinsLock_);
    CAutoLock receive(&receiveLock_);
    for (const MP4OutputTrack& track : parser_.GetOutputTracks()) {
      std::unique_ptr<IMP4SplitterOutput> output = CreateMP4OutputPin(this, &filterLock_, track, &hr);
      if (!output) return FAILED(hr) ? hr : E_OUTOFMEMORY;
      // The stream lives inside the pin, and moving the unique_ptr below does not move the pin, so
      // this pointer stays good.
      streams_.Add(output->Stream());
      // Outputs are added in the order of GetOutputTracks, and ListedVideoTrack relies on equal
      // indexes in both lists.
      outputs_.push_back(std::move(output));
      IncrementPinVersion();
      ++added;
    }
    dispatcher_.SetStreams(streams_.Cursors());
    streams_.duration = parser_.GetDuration();
    if (parser_.GetFrameDuration() > 0) streams_.frameDuration = parser_.GetFrameDuration();
    seek_->Init();
  }
  // The graph and the application learn that the filter has new pins.
  for (size_t i = 0; i < added; ++i) NotifyEvent(EC_GRAPH_CHANGED, 0, 0);
  return S_OK;
}

void CMP4SplitterFilter::ReleaseOutputs() {
  CAutoLock filter(&filterLock_);
  CAutoLock pins(&pinsLock_);
  for (auto& output : outputs_) {
    CBasePin* pin = output->Pin();
    // Both ends are disconnected, the peer first, while the pin still knows it.
    if (IPin* peer = pin->GetConnected()) {
      peer->Disconnect();
      pin->Disconnect();
    }
  }
  {
    CAutoLock receive(&receiveLock_);
    // The dispatcher and the stream list let go of the cursors before the pins that hold them
    // leave outputs_.
    dispatcher_.SetStreams({});
    streams_.Clear();
    seek_->Unready();
    for (auto& output : outputs_) retired_.push_back(std::move(output));
    outputs_.clear();
  }
  parser_.Reset();
}

// ---- states -----------------------------------------------------------------

HRESULT CMP4SplitterFilter::Run(REFERENCE_TIME tStart) {
  CAutoLock lock(&filterLock_);
  if (m_State == State_Running) return S_OK;
  MP4DebugLog::Text("Demuxer state - RUN\n");
  return CBaseFilter::Run(tStart);
}

HRESULT CMP4SplitterFilter::Pause() {
  CAutoLock lock(&filterLock_);
  // Only a start from the stopped state runs this block. Pausing a running filter leaves the pull
  // thread and the reading position alone.
  if (m_State == State_Stopped) {
    try {
      {
        CAutoLock pins(&pinsLock_);
        for (auto& output : outputs_)
          if (output->Pin()->IsConnected()) output->Pin()->Active();
      }
      {
        CAutoLock receive(&receiveLock_);
        // Old bytes and cursors are dropped before the reseek below, because the reset would
        // otherwise undo the position it sets.
        ResetReadingLocked();
      }
      // The reading starts where the last seek put it.
      if (seek_->IsReady()) seek_->Reseek();
      // Paused before the pull thread starts, so its first buffer is taken.
      m_State = State_Paused;
      if (input_->IsConnected()) input_->Active();
    } catch (...) {
      MP4DebugLog::Text("CBaseSplitterFilter::Pause EXCEPTION\n");
      return E_UNEXPECTED;
    }
  }
  MP4DebugLog::Text("Demuxer state - PAUSE\n");
  // The pins were made active above; the base only changes the state.
  m_State = State_Paused;
  return S_OK;
}

HRESULT CMP4SplitterFilter::Stop() {
  CAutoLock lock(&filterLock_);
  if (m_State == State_Stopped) return S_OK;
  // The input stops before the two locks below are taken: the pull thread takes the receive lock
  // itself, and waiting for it to end with that lock held could deadlock.
  if (input_->IsConnected()) input_->Inactive();
  {
    CAutoLock pins(&pinsLock_);
    CAutoLock receive(&receiveLock_);
    for (auto& output : outputs_)
      if (output->Pin()->IsConnected()) output->Pin()->Inactive();
    ResetReadingLocked();
  }
  m_State = State_Stopped;
  MP4DebugLog::Text("Demuxer state - STOP\n");
  return S_OK;
}

void CMP4SplitterFilter::ResetCursorsLocked() { streams_.ResetAll(); }

// The caller holds receiveLock_. If one of these steps were left out, the next buffer would be
// matched against a position that belongs to the earlier pass.
void CMP4SplitterFilter::ResetReadingLocked() {
  if (CSequentialAllocator* ring = input_->Ring()) ring->ConsumeAll();
  ResetCursorsLocked();
  parser_.Rewind();
  dispatcher_.ClearEndReached();
}

void CMP4SplitterFilter::ResetStreams() {
  CAutoLock receive(&receiveLock_);
  ResetReadingLocked();
  // DeliverEndFlush takes receiveLock_ once more on the same thread, so that lock has to be
  // recursive.
  DeliverEndFlush();
}

void CMP4SplitterFilter::OnSeek() {
  CAutoLock receive(&receiveLock_);
  streams_.SeekUpdateState(parser_.GetSamplesTable());
  // An end flag left from before the seek would make the next Deliver report the end to the input
  // pin.
  dispatcher_.ClearEndReached();
}

// ---- streaming --------------------------------------------------------------

HRESULT CMP4SplitterFilter::Deliver(IMediaSample* sample, LONGLONG start) {
  CSequentialAllocator* ring = input_->Ring();
  if (!ring) return E_FAIL;
  ring->AddBytes(sample);
  uint32_t pending = 0;
  BYTE* data = ring->GetPending(&pending);
  if (!data) return E_FAIL;
  // The pending bytes are what earlier buffers left over, followed by this one. With 5000 pending
  // and a buffer of 4096, 904 are older.
  const uint32_t before = pending - static_cast<uint32_t>(std::max<LONG>(sample->GetActualDataLength(), 0));
  // For a buffer that starts at byte 65536 the pending data then starts at 65536 - 904 = 64632.
  // This holds only if the older bytes come directly before the buffer in the file.
  const uint64_t position = static_cast<uint64_t>(start / kUnits) - before;
  DispatchPending(*ring, position, data, pending);
  if (dispatcher_.EndReached()) {
    // The flag is handed on once: cleared here, then set on the input pin.
    dispatcher_.ClearEndReached();
    input_->SetEndReached();
  }
  return S_OK;
}

void CMP4SplitterFilter::DispatchPending(CSequentialAllocator& ring, uint64_t position, BYTE* data, uint32_t size) {
  CMP4SamplesTable& table = parser_.GetSamplesTable();
  const uint64_t longest = ring.LongestRun();
  uint32_t consumed = 0;
  for (;;) {
    uint32_t used = 0;
    // Offsets in this loop count from the start of the pending data. With position 1000, size 500
    // and 100 bytes used, the next sample is sought from byte 1100 up to the end at 1500.
    dispatcher_.Dispatch(position + consumed, data + consumed, size - consumed, &used);
    consumed += used;
    if (dispatcher_.EndReached()) break;
    const MP4SampleRecord* next = table.GetCurrentRecord();
    if (!next) break;
    const uint64_t at = position + consumed;
    const uint64_t end = position + size;
    // Bytes before the next sample are never delivered.
    if (next->offset >= end) {
      consumed = size;
      break;
    }
    // In that example a sample at 1300 moves consumed to 300 and leaves 200 bytes pending. Its
    // offset is below end, so the difference fits in 32 bits.
    if (next->offset > at) consumed += static_cast<uint32_t>(next->offset - at);
    // The ring has room for the sample, so its first bytes stay pending until later buffers bring
    // the rest.
    if (next->size <= longest) break;
    // The ring can never hold this sample whole: waiting for it would stall
    // the reading for good.
    MP4DebugLog::Int("Sample too large for the input buffer, passed over, track ", next->trackID);
    MP4DebugLog::Int("  sample number ", next->number);
    MP4DebugLog::Flush();
    // Moving past the record lets the loop dispatch the samples behind it; without this step the
    // same record would come up again.
    table.GetNextRecord();
  }
  // Released in one step after the loop, since data, position and size all refer to the pending
  // block as it was at the start.
  ring.ConsumeBytes(consumed);
}

// The pull thread ends the stream and ends a flush holding the receive
// lock, which comes after the pins lock: these take the receive lock alone.
// The pin list only changes under both, so either one keeps it still.
HRESULT CMP4SplitterFilter::DeliverEndOfStream() {
  CAutoLock receive(&receiveLock_);
  for (auto& output : outputs_)
    if (output->Pin()->IsConnected()) output->DeliverEndOfStream();
  return S_OK;
}

HRESULT CMP4SplitterFilter::DeliverBeginFlush() {
  // A delivery blocked downstream may hold the receive lock, and the flush is what frees it, so
  // this call must not wait for that lock.
  CAutoLock pins(&pinsLock_);
  for (auto& output : outputs_)
    if (output->Pin()->IsConnected()) output->DeliverBeginFlush();
  return S_OK;
}

HRESULT CMP4SplitterFilter::DeliverEndFlush() {
  CAutoLock receive(&receiveLock_);
  for (auto& output : outputs_)
    if (output->Pin()->IsConnected()) output->DeliverEndFlush();
  return S_OK;
}

// ---- information ------------------------------------------------------------

HRESULT CMP4SplitterFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  *info = FILTER_INFO();
  // The terminator is left out of the count, and a longer name would be cut so that the last
  // element of achName stays free for it.
  const size_t n = std::min(std::size(kFilterName) - 1, size_t(MAX_FILTER_NAME - 1));
  std::copy_n(kFilterName, n, info->achName);
  info->pGraph = GetFilterGraph();
  // The caller gets its own reference to the graph and has to release it.
  if (info->pGraph) info->pGraph->AddRef();
  return S_OK;
}

HRESULT CMP4SplitterFilter::QueryVendorInfo(char16_t** vendorInfo) {
  if (!vendorInfo) return E_POINTER;
  // A 72-byte block, as callers that free it expect.
  auto* text = static_cast<char16_t*>(CoTaskMemAlloc(72));
  if (!text) return E_OUTOFMEMORY;
  std::memset(text, 0, 72);
  // The size of the array includes its terminator, so the copy fills the block exactly. The caller
  // frees the block with CoTaskMemFree.
  std::copy_n(kVendorInfo, std::size(kVendorInfo), text);
  *vendorInfo = text;
  return S_OK;
}

HRESULT CMP4SplitterFilter::Analyzer::BuildFrameList(uint64_t* count) {
  CAutoLock lock(&filter_->framesLock_);
  // The track is chosen again for each build, because pins may have been connected or disconnected
  // since the last one. ListedVideoTrack takes pinsLock_ while framesLock_ is held.
  filter_->frames_.SelectTrack(filter_->ListedVideoTrack());
  return filter_->frames_.BuildFrameList(count);
}

int32_t CMP4SplitterFilter::ListedVideoTrack() {
  // The video the graph plays: the first video pin that is connected, else
  // the first video pin. No video pin, no frames.
  CAutoLock pins(&pinsLock_);
  const std::vector<MP4OutputTrack>& tracks = parser_.GetOutputTracks();
  int32_t first = kNoTrack;
  // With audio 1, video 2 unconnected and video 3 connected the result is 3; with neither video
  // connected it is 2. Both lengths are tested because the lists are separate.
  for (size_t i = 0; i < tracks.size() && i < outputs_.size(); ++i) {
    if (!tracks[i].video) continue;
    if (outputs_[i]->Pin()->IsConnected()) return tracks[i].trackID;
    if (first == kNoTrack) first = tracks[i].trackID;
  }
  return first;
}

HRESULT CMP4SplitterFilter::Analyzer::GetFrameInfo(int64_t index, MP4FrameInfo* info) {
  // The same lock as in BuildFrameList, so a query does not run in the middle of a rebuild.
  CAutoLock lock(&filter_->framesLock_);
  return filter_->frames_.GetFrameInfo(index, info);
}

HRESULT CMP4SplitterFilter::Fragments::GetUnreadFragments(uint32_t* count) {
  // Without a connected input the count is 0, so a number from an earlier connection is not
  // reported.
  if (!count) return E_POINTER;
  // The parse runs while the input pin connects, under the filter lock.
  CAutoLock lock(&filter_->filterLock_);
  *count = filter_->InputPin() && filter_->InputPin()->IsConnected() ? filter_->parser_.GetUnreadFragments() : 0;
  return S_OK;
}

}  // namespace mp4demux

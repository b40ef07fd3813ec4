/*
 * Joins the graph, the stream processor and the buffer analysis behind one COM object. After
 * Start, the demultiplexer's thread pushes data through the sink and HolderFeed into holder_,
 * which is bound to store_. Analyze then works from store_ and fills result_, which most getters
 * read. Open and Start empty the store before new data arrives, so call Analyze after the delivery
 * and the getters after Analyze.
 */
#include "bufferanalysis/hrd_analyzer.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "bufferanalysis/notifier.h"
#include "platform/com/class_factory.h"
#include "platform/text/utf.h"

namespace vessrin {

HRESULT HolderFeed::Detect(int64_t offset, const uint8_t* data, size_t size) {
  return holder_->Detect(offset, data, static_cast<uint32_t>(size));
}

// Always returns S_OK; how far the holder got is told only through *consumed.
HRESULT HolderFeed::Feed(int64_t offset, const uint8_t* data, size_t size, size_t* consumed) {
  uint32_t taken = 0;
  holder_->Feed(offset, data, static_cast<uint32_t>(size), &taken);
  *consumed = taken;
  return S_OK;
}

void HolderFeed::Flush(int64_t offset, const uint8_t* data, size_t size) {
  holder_->Flush(offset, data, static_cast<uint32_t>(size));
}

CHrdAnalyzer::CHrdAnalyzer() = default;

// Released here, before any member is destroyed, because a running sink still calls into feed_ and
// holder_.
CHrdAnalyzer::~CHrdAnalyzer() { graph_.Release(); }

HRESULT CHrdAnalyzer::QueryInterface(REFIID riid, void** ppv) {
  // The factory is a separate object, not another interface of this analyser.
  if (ppv && riid == IID_IClassFactory) return CreateComObject<ClassFactory>(riid, ppv, &CreateHrdAnalyzer);
  return ComObject<IHrdAnalyzer>::QueryInterface(riid, ppv);
}

HRESULT CHrdAnalyzer::Open(const OLECHAR* file) {
  if (!file) return E_POINTER;
  const std::string name = Utf16ToUtf8(file);
  std::error_code ec;
  const auto size = std::filesystem::file_size(std::filesystem::u8path(name), ec);
  // Any failure to read the size is reported as a missing file, and the current graph is left
  // untouched.
  if (ec) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  HRESULT hr = graph_.Build(name);
  if (FAILED(hr)) return hr;
  fileSize_ = static_cast<int64_t>(size);
  // Must follow Build, whose Release sets the graph's file size to 0.
  graph_.SetSource(true, fileSize_);
  store_.Clear();
  // Only the events are dropped here; points and picture rows of the last analysis stay until
  // Analyze clears them.
  result_.events.Clear();
  holder_.Reset();
  // Set last, so Start keeps using the previous name if this Open fails.
  fileName_ = name;
  return S_OK;
}

// Builds the graph anew from the opened file, so each start delivers from the beginning with fresh
// filters. pinIndex counts every output pin, not just video ones.
HRESULT CHrdAnalyzer::Start(int32_t pinIndex) {
  graph_.Stop();
  HRESULT hr = graph_.Build(fileName_);
  if (FAILED(hr)) return hr;
  graph_.SetSource(true, fileSize_);
  const HRESULT connected = graph_.Connect(pinIndex);
  if (FAILED(connected)) return connected;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Store, events and holder are reset and bound before Run, because the streaming thread may use
  // them as soon as the graph runs.
  store_.Clear();
  result_.events.Clear();
  holder_.Reset();
  if (FAILED(holder_.Bind(&store_, fileSize_))) return E_FAIL;
  hr = graph_.Run();
  if (FAILED(hr)) return hr;
  // Passes on Connect's own success code rather than Run's.
  return connected;
}

// With no sink the call succeeds and leaves *percent as it was, so the caller should set it
// beforehand.
HRESULT CHrdAnalyzer::GetProgress(int32_t* percent) {
  if (!percent) return E_POINTER;
  CTransFilter* sink = graph_.Sink();
  if (!sink) return S_OK;
  // 100 only once the sink has parsed the whole stream.
  const bool end = sink->EndSeen();
  int p = graph_.Progress();
  // A graph at 100 with the end not yet seen shows 99; once the end is seen the answer is 100 even
  // if the graph says 97. If the end comes between the two reads, the next poll shows it.
  if (p >= 100 && !end) p = 99;
  *percent = end ? 100 : p;
  return S_OK;
}

HRESULT CHrdAnalyzer::Analyze() {
  result_.Clear();
  CTransFilter* sink = graph_.Sink();
  if (sink && sink->EndSeen()) endOfStream_ = true;
  // Without a sink, whatever store_ still holds is analysed.
  if (!sink || !sink->Overflowed()) return AnalyzeStore(store_, endOfStream_, &result_, CurrentNotifier());

  // Bytes the receive buffer could not take were lost to the analysis: what
  // was collected is still analysed, but the user is told once that the
  // result is incomplete and the call fails.
  bool told = false;
  const Notifier notify = CurrentNotifier();
  // The wrapper passes every message on and notes whether the incomplete text was among them, so
  // that it is not shown a second time below.
  const HRESULT hr = AnalyzeStore(store_, endOfStream_, &result_, [&](const char* text, const char* caption) {
    told = told || std::strcmp(text, kIncompleteText) == 0;
    if (notify) notify(text, caption);
  });
  if (!told && notify) notify(kIncompleteText, kErrorCaption);
  return FAILED(hr) ? hr : E_FAIL;
}

// Holds the sink without stopping the graph or moving its position; with no sink it still reports
// success.
HRESULT CHrdAnalyzer::PauseFeed() {
  if (CTransFilter* sink = graph_.Sink()) sink->SetHold(true);
  return S_OK;
}

HRESULT CHrdAnalyzer::ResumeFeed() {
  if (CTransFilter* sink = graph_.Sink()) sink->SetHold(false);
  return S_OK;
}

HRESULT CHrdAnalyzer::GetPointCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = result_.points.Count();
  return S_OK;
}

HRESULT CHrdAnalyzer::GetPictureCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = result_.table.Count();
  return S_OK;
}

HRESULT CHrdAnalyzer::GetPictureTime(int32_t index, double* removal) {
  if (!removal) return E_POINTER;
  *removal = result_.table.Removal(index);
  return S_OK;
}

// Any negative index yields the origin (0, 0), even with no points at all. With 5 points, 0 to 4
// are read and 5 fails.
HRESULT CHrdAnalyzer::GetPoint(int32_t index, double* time, int32_t* fullness) {
  if (!time || !fullness) return E_POINTER;
  if (index >= result_.points.Count()) return E_FAIL;
  if (index < 0) {
    *time = 0;
    *fullness = 0;
    return S_OK;
  }
  *time = result_.points[index].time;
  *fullness = result_.points[index].fullness;
  return S_OK;
}

HRESULT CHrdAnalyzer::GetVideoPinName(int32_t index, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  std::u16string pinName;
  HRESULT hr = graph_.VideoPinName(index, &pinName);
  if (FAILED(hr)) return hr;
  *name = SysAllocString(pinName.c_str());
  return *name ? S_OK : E_OUTOFMEMORY;
}

// Shared by the MPEG-2 and H.264 getters, which read the same table columns and differ only in the
// row count that bounds the index.
HRESULT CHrdAnalyzer::PictureInfo(int32_t index, int32_t rows, double* arrival, double* removal, int32_t* size,
                                  int32_t* type, int32_t* extra) {
  if (!arrival || !removal || !size || !type || !extra) return E_POINTER;
  if (index < 0 || index >= rows) return E_FAIL;
  const PictureTimingTable& t = result_.table;
  *arrival = t.Arrival(index);
  *removal = t.Removal(index);
  *size = t.Size(index);
  *type = t.Type(index);
  *extra = t.Extra(index);
  return S_OK;
}

HRESULT CHrdAnalyzer::GetMpeg2PictureInfo(int32_t index, double* arrival, double* removal, int32_t* size,
                                          int32_t* type, int32_t* extra) {
  return PictureInfo(index, result_.table.Mpeg2Count(), arrival, removal, size, type, extra);
}

HRESULT CHrdAnalyzer::GetH264PictureInfo(int32_t index, double* arrival, double* removal, int32_t* size,
                                         int32_t* type, int32_t* extra) {
  return PictureInfo(index, result_.table.H264Count(), arrival, removal, size, type, extra);
}

// VC-1 rows offer only removal time and size, so this does not go through PictureInfo.
HRESULT CHrdAnalyzer::GetVc1PictureInfo(int32_t index, double* removal, int32_t* size) {
  if (!removal || !size) return E_POINTER;
  if (index < 0 || index >= result_.table.Vc1Count()) return E_FAIL;
  *removal = result_.table.Removal(index);
  *size = result_.table.Size(index);
  return S_OK;
}

HRESULT CHrdAnalyzer::GetBufferParams(int32_t* bufferBytes, int32_t* bitRate, double* frameRate) {
  if (!bufferBytes || !bitRate || !frameRate) return E_POINTER;
  *bufferBytes = result_.params.bufferBytes;
  *bitRate = result_.params.bitRate;
  *frameRate = result_.params.frameRate;
  return S_OK;
}

HRESULT CHrdAnalyzer::GetEvent(int32_t index, double* time, int32_t* code, int32_t* value) {
  if (!time || !code || !value) return E_POINTER;
  // Open and Start clear the events, so an index from an earlier analysis fails after either of
  // them.
  if (index < 0 || index >= result_.events.Count()) return E_FAIL;
  const BufferEvent& e = result_.events[index];
  *time = e.time;
  *code = e.code;
  *value = e.value;
  return S_OK;
}

// On E_FAIL the output is left unwritten.
HRESULT CHrdAnalyzer::GetRateMode(int32_t* constantRate) {
  if (!constantRate) return E_POINTER;
  switch (result_.resultKind) {
    case kResultConstantRate: *constantRate = 1; return S_OK;
    case kResultVariableRate: *constantRate = 0; return S_OK;
    default: return E_FAIL;
  }
}

// Reads the store rather than the results, so it does not depend on Analyze having run.
HRESULT CHrdAnalyzer::GetStreamKind(int32_t* kind) {
  if (!kind) return E_POINTER;
  *kind = store_.Kind();
  return S_OK;
}

HRESULT CreateHrdAnalyzer(REFIID riid, void** ppv) { return CreateComObject<CHrdAnalyzer>(riid, ppv); }

// A request for the class factory gets one; a request for IUnknown or the analyser interface
// creates an analyser directly. Anything else fails with *ppv null.
HRESULT HrdAnalyzerGetClassObject(REFCLSID, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IClassFactory) return CreateComObject<ClassFactory>(riid, ppv, &CreateHrdAnalyzer);
  if (riid == IID_IUnknown || riid == IID_IHrdAnalyzer) return CreateHrdAnalyzer(riid, ppv);
  return E_NOINTERFACE;
}

}  // namespace vessrin

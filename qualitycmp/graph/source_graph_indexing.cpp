// A media source's picture index: the index builder writes it beside the
// source while the session polls, the index reader opens it, and the MPEG
// demultiplexer positions by it; the file goes when the source does.

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "indexbuilder/mix_format.h"
#include "outside/quellmar/quellmar_interfaces.h"
#include "platform/com/module_loader.h"
#include "qualitycmp/graph/source_graph.h"

namespace {

// The MPEG demultiplexer, by its class or the class of its other build.
constexpr CLSID kMpegDemultiplexers[] = {quellmar::CLSID_Quellmar,
                                         MakeGuid("{731B8592-4001-46D4-B1A5-33EC792B4501}")};

// Names past the plain one the builder is offered before indexing fails.
constexpr int kMaxIndexNameRetries = 100;
constexpr int16_t kComplete = 100;

// Whether the media path an index stores names `mediaPath`; a relative
// stored path is taken from the index file's folder.
bool NamesFile(const std::string& stored, const std::string& indexFile, const std::string& mediaPath) {
  if (stored.empty()) return false;
  std::filesystem::path path(stored);
  if (path.is_relative()) path = std::filesystem::path(indexFile).parent_path() / path;
  std::error_code error;
  return std::filesystem::equivalent(path, mediaPath, error) && !error;
}

}  // namespace

ComPtr<IBaseFilter> CSourceGraph::Demultiplexer() const { return FilterOfClass(kMpegDemultiplexers); }

HRESULT CSourceGraph::StartIndexing(const std::string& mediaPath, const std::string& indexPath) {
  if (!Demultiplexer() || indexPath.empty()) return E_FAIL;
  indexer_ = nullptr;
  ComPtr<IMpgFileIndexator> indexer;
  HRESULT hr = CoCreateInstance(CLSID_MpgFileIndexator, nullptr, CLSCTX_INPROC_SERVER, IID_IMpgFileIndexator,
                                indexer.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  hr = indexer->put_InputMediaFile(Bstr(mediaPath).Get());
  if (FAILED(hr)) return hr;
  // A name another program holds is refused; the next number is tried.
  std::string name = indexPath;
  while (indexer->put_OutputIndexFile(Bstr(name).Get()) != S_OK) {
    if (retryCounter_ >= kMaxIndexNameRetries) return E_FAIL;
    ++retryCounter_;
    name = indexPath + std::to_string(retryCounter_);
  }
  indexFile_ = name;
  hr = indexer->put_IndexTypeGUID(Bstr(GuidToString(MpegMIX::MIX_ENTRY_IPB)).Get());
  if (SUCCEEDED(hr)) hr = indexer->StartIndexing();
  if (hr != S_OK) {
    // Not started: nothing is polled, so nothing may be left behind.
    indexer = nullptr;
    DeleteIndex();
    return FAILED(hr) ? hr : E_FAIL;
  }
  indexer_ = indexer;
  return S_OK;
}

IndexingPoll CSourceGraph::PollIndexing() {
  IndexingPoll poll;
  if (!indexer_) return poll;
  int16_t percent = 0;
  const HRESULT progress = indexer_->get_Progress(&percent);
  if (FAILED(progress)) percent = 0;
  poll.percent = std::clamp<int>(percent, 0, kComplete);
  // The builder answers S_FALSE once its worker has ended, at 100 % or
  // short of it; a failing answer ends the polling too.
  poll.running = progress == S_OK && percent != kComplete;
  if (poll.running) return poll;
  HRESULT status = E_FAIL;
  if (FAILED(indexer_->get_OperationStatus(&status))) status = E_FAIL;
  indexer_ = nullptr;
  if (percent == kComplete && SUCCEEDED(status) && AttachIndex(indexFile_) == S_OK)
    poll.attached = SetFrameTimeFormat() == S_OK;
  if (!poll.attached) DeleteIndex();
  return poll;
}

HRESULT CSourceGraph::AttachIndex(const std::string& indexFile) {
  indexReader_ = std::make_unique<CIndexReaderClient>(indexFile);
  ComPtr<IBaseFilter> demultiplexer = Demultiplexer();
  if (!demultiplexer) return S_FALSE;
  // The reader answers whatever media path the file holds: an index of
  // another file would position this one by foreign offsets.
  if (!NamesFile(indexReader_->MediaFileName(), indexFile, title_)) return S_FALSE;
  ComPtr<IMediaIndex> index = indexReader_->FindIndex();
  if (!index) return S_FALSE;
  ComPtr<quellmar::IQuellmarIndex> slot;
  HRESULT hr = demultiplexer->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  hr = slot->SetIndex(index.Get());
  indexAttached_ = SUCCEEDED(hr);
  index = nullptr;
  ComPtr<quellmar::IQuellmarValue> value;
  if (SUCCEEDED(demultiplexer->QueryInterface(quellmar::IQuellmarValue::iid, value.ReleaseAndGetVoidAddress()))) {
    int32_t stored = 0;
    value->GetValue(&stored);
    value->SetValue(3);
  }
  return hr;
}

void CSourceGraph::DetachIndex() {
  // Only an index that was handed over is taken back: a detach repositions
  // the demultiplexer's reading.
  ComPtr<IBaseFilter> demultiplexer = indexAttached_ ? Demultiplexer() : nullptr;
  indexAttached_ = false;
  if (demultiplexer) {
    ComPtr<quellmar::IQuellmarIndex> slot;
    if (SUCCEEDED(demultiplexer->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress())))
      slot->SetIndex(nullptr);
    // Without its index the source counts in time again and is raw.
    if (seeking_) seeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    positionable_ = false;
  }
  indexReader_.reset();
}

void CSourceGraph::DeleteIndex() {
  // Releasing the builder stops a build still running and closes its file.
  indexer_ = nullptr;
  if (!indexReader_ && indexFile_.empty()) return;
  DetachIndex();
  if (!indexFile_.empty()) unlink(indexFile_.c_str());
  indexFile_.clear();
}

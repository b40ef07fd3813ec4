/*
 * Drives the index builder component through one job and turns its answers into the codes the
 * polling dialog expects. Open creates the component on first use and names the media file; the
 * later steps share that builder_ and return E_UNEXPECTED while there is none.
 */
#include "mainprog/backend/indexing/index_builder_client.h"

#include "indexbuilder/mix_format.h"
#include "mainprog/backend/graph/component_loader.h"
#include "platform/com/bstr.h"

namespace {

constexpr int16_t kComplete = 100;

}  // namespace

CIndexBuilderClient::CIndexBuilderClient(Notifier* notifier, intptr_t owner) : CIndexTask(owner), notifier_(notifier) {}

CIndexBuilderClient::~CIndexBuilderClient() { builder_ = nullptr; }

HRESULT CIndexBuilderClient::Open(const std::string& mediaFile) {
  if (!builder_) {
    IMpgFileIndexator* builder = nullptr;
    const HRESULT hr = CreateComponentObject(CLSID_MpgFileIndexator, kIndexBuilderComponent, IID_IMpgFileIndexator,
                                             reinterpret_cast<void**>(&builder));
    if (FAILED(hr)) return hr;
    // Attach takes over the reference the creation returned; a plain assignment would add a second
    // one and keep the builder alive after the client.
    builder_.Attach(builder);
  }
  const Bstr name(mediaFile);
  const HRESULT opened = builder_->put_InputMediaFile(name.Get());
  // Failures land here too: any answer but S_OK is reported as a file that cannot be indexed, and
  // mediaFile_ and streamType_ keep their earlier values.
  if (opened != S_OK) return S_FALSE;
  mediaFile_ = mediaFile;
  Bstr type;
  streamType_ = SUCCEEDED(builder_->get_TypeOfStream(type.Out())) ? type.Utf8() : kStreamTypeUndefined;
  return opened;
}

HRESULT CIndexBuilderClient::SetIndexFile(const std::string& indexFile) {
  if (!builder_) return E_UNEXPECTED;
  const Bstr name(indexFile);
  const HRESULT hr = builder_->put_OutputIndexFile(name.Get());
  if (SUCCEEDED(hr)) indexFile_ = indexFile;
  return hr;
}

HRESULT CIndexBuilderClient::Start() {
  if (!builder_) return E_UNEXPECTED;
  // The index keeps the media file's full path.
  if (HRESULT hr = builder_->put_SaveRelativePath(0); FAILED(hr)) return hr;
  const Bstr entryType(GuidToString(MpegMIX::MIX_ENTRY_IPB));
  if (HRESULT hr = builder_->put_IndexTypeGUID(entryType.Get()); FAILED(hr)) {
    if (notifier_) notifier_->Message("Unable to build the index.", "Error", MessageIcon::kError);
    return hr;
  }
  if (HRESULT hr = builder_->StartIndexing(); FAILED(hr)) {
    if (notifier_) notifier_->Message("Unable to start the Indexator.", "Error", MessageIcon::kError);
    return hr;
  }
  return S_OK;
}

HRESULT CIndexBuilderClient::GetProgress(IndexProgress* progress) {
  if (!builder_) return E_UNEXPECTED;
  int16_t percent = 0;
  // S_FALSE passes the FAILED test below, so its percentage is still used; the value is kept for
  // the last line, which tells an ended worker from a running one.
  const HRESULT running = builder_->get_Progress(&percent);
  if (FAILED(running)) percent = 0;
  if (progress) {
    progress->percent = percent;
    int16_t streams = 0;
    if (FAILED(builder_->get_StreamsDetected(&streams))) streams = 0;
    progress->streamsDetected = streams;
    int32_t units = 0;
    if (FAILED(builder_->get_AccessUnitsProcessed(&units))) units = 0;
    progress->accessUnits = units;
  }
  HRESULT status = S_OK;
  // A status that cannot be read counts as no failure, which leaves the decision to the percentage
  // and to running.
  if (FAILED(builder_->get_OperationStatus(&status))) status = S_OK;
  if (FAILED(status)) return status;
  if (percent == kComplete) return 1;
  // S_FALSE: the worker has ended, short of the whole file.
  return running == S_FALSE ? E_FAIL : 0;
}

/*
 * Runs a scripted push source into a renderer and records what comes out. The renderer calls the
 * sink, which stores copies under its mutex, and the test reads them through accessors that copy
 * again under the same lock. RendererGraph's constructor adds both filters but leaves them
 * unconnected, so a test can check the result of Connect before it starts the graph through
 * Control.
 */
#include "qualitycmp/graph/tests/renderer_fixture.h"

#include "platform/com/module_loader.h"
#include "platform/dshow/registration.h"
#include "tests/dshow/bounded_wait.h"

namespace renderer_test {

Delivered RecordingSink::Copy(const CVideoFrame& picture) {
  Delivered d;
  picture.With([&](const uint8_t* bytes, int64_t size, int w, int h, int format) {
    d.bytes.assign(bytes, bytes + size);
    d.width = w;
    d.height = h;
    d.format = format;
    return 0;
  });
  return d;
}

HRESULT RecordingSink::OnFrame(CVideoFrame* picture, std::optional<int64_t>) {
  // The copy is made before the lock is taken, so readers wait only for the short push_back.
  Delivered d = Copy(*picture);
  std::lock_guard<std::mutex> hold(mutex_);
  pictures_.push_back(std::move(d));
  return S_OK;
}

void RecordingSink::OnPictureMoved(CVideoFrame* picture) {
  Delivered d = Copy(*picture);
  std::lock_guard<std::mutex> hold(mutex_);
  moved_.push_back(std::move(d));
}

// Any size is accepted, so a refusal seen in a test comes from the renderer.
HRESULT RecordingSink::SetSize(int, int) { return S_OK; }

void RecordingSink::OnEndOfStream() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++ends_;
}

void RecordingSink::OnPictureError(const std::string& why) {
  std::lock_guard<std::mutex> hold(mutex_);
  errors_.push_back(why);
}

std::vector<Delivered> RecordingSink::Pictures() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return pictures_;
}

std::vector<Delivered> RecordingSink::Moved() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return moved_;
}

int RecordingSink::Ends() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return ends_;
}

std::vector<std::string> RecordingSink::Errors() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return errors_;
}

bool RecordingSink::WaitForPictures(size_t count, int ms) const {
  // Pictures() takes the mutex itself, so it must not be held here: std::mutex is not recursive.
  return dshow_test::BoundedWait([&] { return Pictures().size() >= count; }, ms);
}

// For a format other than the two below, the type carries its GUID but no format block, which lets
// a test offer one the renderer cannot read.
CMediaType VideoType(const GUID& subtype, int biWidth, int biHeight, RECT source, const GUID& format) {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = subtype;
  mt.formattype = format;
  if (format == FORMAT_VideoInfo) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    info->rcSource = source;
    info->bmiHeader.biWidth = biWidth;
    info->bmiHeader.biHeight = biHeight;
  } else if (format == FORMAT_VideoInfo2) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    info->rcSource = source;
    info->bmiHeader.biWidth = biWidth;
    info->bmiHeader.biHeight = biHeight;
  }
  return mt;
}

std::vector<uint8_t> PatternPicture(size_t size, int seed) {
  std::vector<uint8_t> bytes(size);
  // The 7 * i term repeats every 256 bytes, so the middle term shifts each further block by 3 and
  // a misplaced block shows. Byte 256 with seed 1 is 1792 + 3 + 31 = 1826, stored as 34. Seeds 256
  // apart give the same picture.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + size_t(seed) * 31);
  return bytes;
}

RendererGraph::RendererGraph(const CMediaType& type, const GUID& accepted, std::vector<std::vector<uint8_t>> samples) {
  RegisterBuiltinClasses();
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph_.ReleaseAndGetVoidAddress()),
            S_OK);
  source_.Attach(dshow_test::PushSource::Create(type));
  for (auto& bytes : samples) {
    dshow_test::ScriptedSample s;
    s.bytes = std::move(bytes);
    source_->samples.push_back(std::move(s));
  }
  HRESULT hr = S_OK;
  renderer_.Attach(CSablemereRenderer::Create(&sink_, 1, &hr));
  EXPECT_EQ(hr, S_OK);
  renderer_->SetSubtype(accepted);
  graph_->AddFilter(source_.Get(), u"Source");
  graph_->AddFilter(static_cast<IBaseFilter*>(renderer_.Get()), u"Sablemere Renderer");
  ComPtr<IMediaFilter> filter;
  graph_->QueryInterface(IID_IMediaFilter, filter.ReleaseAndGetVoidAddress());
  // Without a clock the renderer does not wait for sample times, so tests run at full speed.
  filter->SetSyncSource(nullptr);
  graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
}

RendererGraph::~RendererGraph() {
  // The graph is stopped before its filters are removed, while the sink they deliver to still
  // exists.
  if (control_) control_->Stop();
  if (graph_) {
    graph_->RemoveFilter(static_cast<IBaseFilter*>(renderer_.Get()));
    graph_->RemoveFilter(source_.Get());
  }
}

HRESULT RendererGraph::Connect() {
  ComPtr<IPin> in;
  renderer_->FindPin(u"In", in.ReleaseAndGetAddressOf());
  // ConnectDirect inserts no converters, so the result is the two pins' own answer to the type.
  return graph_->ConnectDirect(source_->Output(), in.Get(), nullptr);
}

bool RendererGraph::WaitForCue(int ms) { return dshow_test::BoundedWait([&] { return renderer_->IsCued(); }, ms); }

}  // namespace renderer_test

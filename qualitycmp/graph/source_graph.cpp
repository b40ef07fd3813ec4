#include "qualitycmp/graph/source_graph.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mp4demux/mp4_refusals.h"
#include "outside/avifile/avi_file.h"
#include "outside/avisplitter/avi_tracks.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"
#include "outside/rawsource/raw_source_config.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/graphfile.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/graph/video_format_name.h"
#include "platform/text/utf.h"
#include "qualitycmp/core/position_per_mille.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/graph/decoder_parameters.h"

namespace {

// How long a state change may stay intermediate before the caller goes on.
constexpr auto kStateWait = std::chrono::seconds(3);
constexpr auto kStatePoll = std::chrono::milliseconds(100);

// Splitters whose frame positions are time slots, a dropped frame's too.
constexpr CLSID kTimeSlotSplitters[] = {MakeGuid("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}")};  // AVI splitter

// Filter names are at most 127 characters.
std::u16string FilterNameOf(const std::u16string& path) { return path.substr(0, 127); }

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  auto pins = pin_walk::Pins(filter, direction);
  return pins.empty() ? ComPtr<IPin>() : pins.front();
}

}  // namespace

GUID SubtypeOfMediaType(const std::string& mediaType) {
  if (mediaType == "YV12" || mediaType == "YV12 R") return MEDIASUBTYPE_YV12;
  if (mediaType == "UYVY") return MEDIASUBTYPE_UYVY;
  return GUID_NULL;
}

CSourceGraph::CSourceGraph(int sourceNumber, SourceEventSink* events, SourceSurfaceFactory surfaces)
    : number_(sourceNumber), events_(events), surfaces_(std::move(surfaces)) {}

CSourceGraph::~CSourceGraph() { TearDown(); }

// ---- building

HRESULT CSourceGraph::CreateGraph() {
  TearDown();
  undecodedVideo_.clear();
  return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          graph_.ReleaseAndGetVoidAddress());
}

void CSourceGraph::TearDown() {
  DeleteIndex();
  if (control_) {
    control_->Stop();
    WaitForState();
  }
  seeking_ = nullptr;
  control_ = nullptr;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    drawJob_.Wait();
    surface_.reset();
    visible_ = false;
  }
  if (graph_) {
    // Every filter leaves the graph disconnected, so none keeps another
    // (or the renderer its sink) alive past this object.
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> all;
    if (SUCCEEDED(graph_->EnumFilters(all.ReleaseAndGetAddressOf())) && all) {
      ComPtr<IBaseFilter> filter;
      for (int n = 0; n < 1024 && all->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter; ++n)
        filters.push_back(filter);
    }
    for (auto& filter : filters) graph_->RemoveFilter(filter.Get());
  }
  fileSource_ = nullptr;
  rawSource_ = nullptr;
  trailingBytes_ = 0;
  renderer_ = nullptr;
  graph_ = nullptr;
  positionable_ = false;
}

HRESULT CSourceGraph::AddRenderer(const GUID& subtype) {
  if (!graph_) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  ComPtr<CSablemereRenderer> renderer;
  renderer.Attach(CSablemereRenderer::Create(this, number_, &hr));
  if (FAILED(hr)) return hr;
  renderer->SetSubtype(subtype);
  hr = graph_->AddFilter(static_cast<IBaseFilter*>(renderer.Get()), u"Sablemere Renderer");
  if (FAILED(hr)) return hr;
  renderer_ = renderer;
  subtype_ = subtype;
  return S_OK;
}

HRESULT CSourceGraph::AddFileSource(const std::string& path, ComPtr<IBaseFilter>* source) {
  ComPtr<IBaseFilter> filter;
  HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                filter.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  ComPtr<IFileSourceFilter> load;
  hr = filter->QueryInterface(IID_IFileSourceFilter, load.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  const std::u16string wide = Utf8ToUtf16(path);
  hr = load->Load(wide.c_str(), nullptr);
  if (FAILED(hr)) return hr;
  hr = graph_->AddFilter(filter.Get(), FilterNameOf(wide).c_str());
  if (FAILED(hr)) return hr;
  *source = filter;
  return S_OK;
}

HRESULT CSourceGraph::ConnectMediaFile(HRESULT hr, const GUID& subtype) {
  if (SUCCEEDED(hr)) hr = AddRenderer(subtype);
  if (SUCCEEDED(hr)) hr = ConnectFileSource();
  if (FAILED(hr)) {
    TearDown();
    return hr;
  }
  ConfigureDecoders(graph_.Get());
  return S_OK;
}

HRESULT CSourceGraph::OpenMediaFile(const std::string& path, const GUID& subtype) {
  HRESULT hr = CreateGraph();
  if (SUCCEEDED(hr)) hr = AddFileSource(path, &fileSource_);
  title_ = path;
  return ConnectMediaFile(hr, subtype);
}

HRESULT CSourceGraph::OpenMediaFileBySystem(const std::string& path, const GUID& subtype) {
  HRESULT hr = CreateGraph();
  if (FAILED(hr)) return hr;
  const std::u16string wide = Utf8ToUtf16(path);
  const std::u16string name = FilterNameOf(wide);
  hr = graph_->AddSourceFilter(wide.c_str(), name.c_str(), fileSource_.ReleaseAndGetAddressOf());
  CLSID picked = GUID_NULL;
  // The plain file source was tried already, by OpenMediaFile.
  if (SUCCEEDED(hr) && (FAILED(fileSource_->GetClassID(&picked)) || picked == CLSID_AsyncReader)) hr = E_FAIL;
  title_ = path;
  return ConnectMediaFile(hr, subtype);
}

HRESULT CSourceGraph::OpenRawFile(const std::string& path, int width, int height, const std::string& mediaType) {
  int32_t format = 0;
  if (mediaType == "YV12") format = outside::kRawFormatYv12;
  if (mediaType == "YV12 R") format = outside::kRawFormatYv12R;
  if (mediaType == "UYVY") format = outside::kRawFormatUyvy;
  if (format == 0) return E_INVALIDARG;
  HRESULT hr = CreateGraph();
  title_ = path;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(outside::CLSID_RawVideoSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          rawSource_.ReleaseAndGetVoidAddress());
  const std::u16string wide = Utf8ToUtf16(path);
  if (SUCCEEDED(hr)) hr = graph_->AddFilter(rawSource_.Get(), FilterNameOf(wide).c_str());
  // The path goes in through Load, which takes any length; the record's
  // path field is only for what fits it.
  ComPtr<IFileSourceFilter> load;
  if (SUCCEEDED(hr)) hr = rawSource_->QueryInterface(IID_IFileSourceFilter, load.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = load->Load(wide.c_str(), nullptr);
  ComPtr<outside::IRawVideoSourceConfig> config;
  if (SUCCEEDED(hr))
    hr = rawSource_->QueryInterface(outside::IID_IRawVideoSourceConfig, config.ReleaseAndGetVoidAddress());
  outside::RawSourceRecord record{};
  if (SUCCEEDED(hr)) hr = config->GetParameters(record.data());
  if (SUCCEEDED(hr)) {
    outside::RawSourceParameters p = outside::ReadRawSourceRecord(record.data());
    p.width = width;
    p.height = height;
    p.frameRate = 50.0;
    p.formatCode = format;
    p.path.clear();  // the file Load opened stays
    hr = config->SetParameters(outside::WriteRawSourceRecord(p).data());
  }
  if (SUCCEEDED(hr)) config->GetTrailingBytes(&trailingBytes_);
  if (SUCCEEDED(hr)) hr = AddRenderer(SubtypeOfMediaType(mediaType));
  if (SUCCEEDED(hr)) hr = ConnectRawSource();
  if (FAILED(hr)) {
    TearDown();
    return hr;
  }
  return S_OK;
}

HRESULT CSourceGraph::ConnectRawSource() {
  if (!graph_ || !rawSource_ || !renderer_) return E_UNEXPECTED;
  auto outputs = pin_walk::Pins(rawSource_.Get(), PINDIR_OUTPUT);
  ComPtr<IPin> in = FirstPin(renderer_.Get(), PINDIR_INPUT);
  if (outputs.empty() || !in || pin_walk::PeerOf(outputs.back().Get()) || pin_walk::PeerOf(in.Get())) return E_FAIL;
  HRESULT hr = graph_->Connect(outputs.back().Get(), in.Get());
  if (FAILED(hr)) return hr;
  return FinishConnection();
}

HRESULT CSourceGraph::OpenGraphFile(const std::string& path, const GUID& subtype) {
  HRESULT hr = CreateGraph();
  title_ = path;
  if (SUCCEEDED(hr) && !IsGraphFile(path)) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = LoadGraphFile(graph_.Get(), path);
  if (SUCCEEDED(hr)) hr = AddRenderer(subtype);
  if (SUCCEEDED(hr)) hr = ConnectLoadedGraph();
  if (FAILED(hr)) {
    TearDown();
    return hr;
  }
  return S_OK;
}

HRESULT CSourceGraph::ConnectLoadedGraph() {
  ComPtr<IPin> in = FirstPin(renderer_.Get(), PINDIR_INPUT);
  ComPtr<IEnumFilters> all;
  if (!in || FAILED(graph_->EnumFilters(all.ReleaseAndGetAddressOf())) || !all) return E_FAIL;
  ComPtr<IBaseFilter> filter;
  for (int n = 0; n < 1024 && all->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter; ++n) {
    auto outputs = pin_walk::Pins(filter.Get(), PINDIR_OUTPUT);
    const bool dangling = !outputs.empty() && std::none_of(outputs.begin(), outputs.end(), [](const ComPtr<IPin>& pin) {
      return bool(pin_walk::PeerOf(pin.Get()));
    });
    if (!dangling) continue;
    HRESULT hr = graph_->ConnectDirect(outputs.front().Get(), in.Get(), nullptr);
    if (FAILED(hr)) return hr;
    return FinishConnection();
  }
  return E_FAIL;
}

HRESULT CSourceGraph::SaveGraph(const std::string& path) {
  if (!graph_ || !renderer_) return E_FAIL;
  // The renderer is left out, so the picture path upstream of it is saved
  // unconnected; the running graph itself is not touched.
  return SaveGraphFile(graph_.Get(), path, renderer_.Get());
}

HRESULT CSourceGraph::ConnectFileSource() {
  if (!graph_ || !fileSource_ || !renderer_) return E_UNEXPECTED;
  ComPtr<IPin> out = FirstPin(fileSource_.Get(), PINDIR_OUTPUT);
  ComPtr<IPin> in = FirstPin(renderer_.Get(), PINDIR_INPUT);
  if (!out || !in) return E_FAIL;
  HRESULT hr = graph_->Connect(out.Get(), in.Get());
  if (FAILED(hr)) return RefusalOf(out.Get(), hr);
  hr = FinishConnection();
  if (FAILED(hr)) return hr;
  // Index building runs beside the source; whatever it does, the source plays.
  if (indexingHook_) indexingHook_(*this);
  return S_OK;
}

HRESULT CSourceGraph::RefusalOf(IPin* out, HRESULT failure) {
  // Asked again of the MP4 demultiplexer alone; the graph goes with the
  // failed open, the demultiplexer with it.
  ComPtr<IBaseFilter> mp4;
  if (FAILED(CoCreateInstance(mp4demux::CLSID_MP4SplitterFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              mp4.ReleaseAndGetVoidAddress())) ||
      FAILED(graph_->AddFilter(mp4.Get(), u"MP4 Demultiplexer")))
    return failure;
  const ComPtr<IPin> in = FirstPin(mp4.Get(), PINDIR_INPUT);
  if (!in) return failure;
  const HRESULT refusal = graph_->ConnectDirect(out, in.Get(), nullptr);
  if (mp4demux::IsMP4Refusal(refusal)) return refusal;
  graph_->RemoveFilter(mp4.Get());
  undecodedVideo_ = VideoNoDecoderTakes(out);
  return failure;
}

std::string CSourceGraph::VideoNoDecoderTakes(IPin* out) {
  // Each filter joins the graph only to be asked; the graph goes with the
  // failed open.
  auto join = [&](const RegisteredFilter& candidate, IPin* pin) -> ComPtr<IBaseFilter> {
    ComPtr<IBaseFilter> filter;
    if (FAILED(CoCreateInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                filter.ReleaseAndGetVoidAddress())) ||
        FAILED(graph_->AddFilter(filter.Get(), Utf8ToUtf16(candidate.name).c_str())))
      return {};
    const ComPtr<IPin> in = FirstPin(filter.Get(), PINDIR_INPUT);
    if (in && SUCCEEDED(graph_->ConnectDirect(pin, in.Get(), nullptr))) return filter;
    graph_->RemoveFilter(filter.Get());
    return {};
  };
  auto decoded = [&](IPin* video) {
    for (const RegisteredFilter& candidate : filter_registry::Candidates(pin_walk::OfferedTypes(video)))
      if (join(candidate, video)) return true;
    return false;
  };
  for (const RegisteredFilter& candidate : filter_registry::Candidates(pin_walk::OfferedTypes(out))) {
    const ComPtr<IBaseFilter> splitter = join(candidate, out);
    if (!splitter) continue;
    for (const ComPtr<IPin>& video : pin_walk::Pins(splitter.Get(), PINDIR_OUTPUT)) {
      const std::string name = VideoFormatName(video.Get());
      if (!name.empty()) return decoded(video.Get()) ? std::string() : name;
    }
    graph_->RemoveFilter(splitter.Get());
  }
  return {};
}

HRESULT CSourceGraph::FinishConnection() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!surface_ && surfaces_) surface_ = surfaces_(150 * (number_ - 1), title_, width_, height_);
    visible_ = true;
  }
  // Pictures go at the pace of the releases, never of a clock.
  ComPtr<IMediaFilter> filter;
  HRESULT hr = graph_->QueryInterface(IID_IMediaFilter, filter.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = filter->SetSyncSource(nullptr);
  if (SUCCEEDED(hr)) hr = graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = graph_->QueryInterface(IID_IMediaSeeking, seeking_.ReleaseAndGetVoidAddress());
  return hr;
}

HRESULT CSourceGraph::SetFrameTimeFormat() {
  positionable_ = false;
  if (!seeking_) return E_FAIL;
  HRESULT hr = seeking_->IsFormatSupported(&TIME_FORMAT_FRAME);
  if (hr != S_OK) return hr;
  hr = seeking_->SetTimeFormat(&TIME_FORMAT_FRAME);
  positionable_ = hr == S_OK;
  if (positionable_) LoadEmptySlots();
  return hr;
}

void CSourceGraph::LoadEmptySlots() {
  // An AVI splitter gives every video chunk a frame position; an empty
  // chunk (a dropped frame) shows no picture. Where it leaves its gap is
  // where the splitter and the decoder time the pictures around it (see
  // AviTrack::dropped); the delay chunks of a packed bitstream leave none.
  if (!FilterOfClass(kTimeSlotSplitters)) return;
  avifile::AviFile file;
  if (FAILED(file.Open(title_))) return;
  avisplitter::AviTracks tracks;
  if (!tracks.Build(file) || !tracks.Video()) return;
  std::vector<int64_t> empty = tracks.Video()->dropped;
  std::lock_guard<std::mutex> hold(mutex_);
  numbering_.SetEmptySlots(std::move(empty));
}

// ---- state

HRESULT CSourceGraph::WaitForState() {
  if (!control_) return E_FAIL;
  const auto until = std::chrono::steady_clock::now() + kStateWait;
  for (;;) {
    OAFilterState state = 0;
    HRESULT hr = control_->GetState(0, &state);
    if (hr != VFW_S_STATE_INTERMEDIATE || std::chrono::steady_clock::now() >= until) return hr;
    std::this_thread::sleep_for(kStatePoll);
  }
}

HRESULT CSourceGraph::RunGraph() {
  if (!control_) return E_FAIL;
  HRESULT hr = control_->Run();
  WaitForState();
  return hr;
}

HRESULT CSourceGraph::PauseGraph() {
  if (!control_) return E_FAIL;
  HRESULT hr = control_->Pause();
  WaitForState();
  return hr;
}

HRESULT CSourceGraph::StopGraph() {
  if (!control_) return E_FAIL;
  HRESULT hr = control_->Stop();
  WaitForState();
  if (seeking_) {
    LONGLONG start = 0;
    seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  if (renderer_) renderer_->ResetReleases();
  return hr;
}

HRESULT CSourceGraph::SeekGraph(int64_t picture) {
  if (!control_ || !seeking_ || !positionable_) return E_NOTIMPL;
  HRESULT hr = control_->Stop();
  WaitForState();
  LONGLONG at = picture;
  if (SUCCEEDED(hr)) hr = seeking_->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  if (renderer_) renderer_->ResetReleases();
  return hr;
}

// ---- PairSource

void CSourceGraph::Run() { RunGraph(); }

void CSourceGraph::Pause() { PauseGraph(); }

ComPtr<IBaseFilter> CSourceGraph::FilterOfClass(std::span<const CLSID> classes) const {
  if (!graph_) return {};
  ComPtr<IEnumFilters> all;
  if (FAILED(graph_->EnumFilters(all.ReleaseAndGetAddressOf())) || !all) return {};
  ComPtr<IBaseFilter> filter;
  for (int n = 0; n < 1024 && all->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter; ++n) {
    CLSID clsid = GUID_NULL;
    if (FAILED(filter->GetClassID(&clsid))) continue;
    if (std::find(classes.begin(), classes.end(), clsid) != classes.end()) return filter;
  }
  return {};
}

int64_t CSourceGraph::ThousandFrames() const {
  // The AVI splitter keeps a frame position for every dropped frame (an
  // empty chunk), so a picture's position is its time in frames. The MP4
  // demultiplexer and an MPEG index count pictures whatever their times;
  // raw pictures are only ever counted.
  if (!positionable_ || !seeking_ || !FilterOfClass(kTimeSlotSplitters)) return 0;
  LONGLONG time = 0;
  if (FAILED(seeking_->ConvertTimeFormat(&time, &TIME_FORMAT_MEDIA_TIME, 1000, &TIME_FORMAT_FRAME))) return 0;
  return time > 0 ? time : 0;
}

void CSourceGraph::Stop(uint64_t epoch) {
  // The streaming threads have left the renderer once the graph stopped,
  // so nothing of the old epoch is announced after this.
  StopGraph();
  const int64_t thousandFrames = ThousandFrames();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    drawJob_.Wait();
    epoch_ = epoch;
    delivered_ = 0;
    numbering_.Restart(0, thousandFrames);
  }
  // Running again at once: the first picture waits for its release.
  RunGraph();
}

HRESULT CSourceGraph::Seek(int64_t picture, uint64_t epoch) {
  if (!positionable_) return E_NOTIMPL;
  // Stopped while it moves, so no streaming thread is left in the
  // renderer; the first picture after the move is `picture` itself.
  int64_t slot = picture;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    slot = numbering_.SlotOf(picture);
  }
  HRESULT hr = picture < 0 ? E_INVALIDARG : SeekGraph(slot);
  if (SUCCEEDED(hr)) {
    const int64_t thousandFrames = ThousandFrames();
    {
      std::lock_guard<std::mutex> hold(mutex_);
      drawJob_.Wait();
      epoch_ = epoch;
      delivered_ = picture;
      // The pictures' times count from the position moved to.
      numbering_.Restart(slot, thousandFrames);
    }
    hr = RunGraph();
  }
  if (FAILED(hr)) Stop(epoch);
  return hr;
}

void CSourceGraph::Release() {
  if (renderer_) renderer_->ReleasePicture();
}

void CSourceGraph::SetBypass(bool bypass) {
  if (renderer_) renderer_->SetBypass(bypass);
}

void CSourceGraph::SetOffset(int rows, int columns) {
  if (renderer_) renderer_->SetOffset(rows, columns);
}

void CSourceGraph::SetOutline(const SourceOutline& outline) {
  std::lock_guard<std::mutex> hold(mutex_);
  outline_ = outline;
  DrawLocked();
  drawJob_.Wait();
}

void CSourceGraph::SetChannel(int channel) {
  std::lock_guard<std::mutex> hold(mutex_);
  channel_ = channel;
  DrawLocked();
  drawJob_.Wait();
}

void CSourceGraph::SetVisible(bool visible) {
  std::lock_guard<std::mutex> hold(mutex_);
  visible_ = visible;
  DrawLocked();
  drawJob_.Wait();
}

int CSourceGraph::Width() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return width_;
}

int CSourceGraph::Height() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return height_;
}

int CSourceGraph::Format() const {
  if (subtype_ == MEDIASUBTYPE_YV12) return CVideoFrame::kYv12;
  if (subtype_ == MEDIASUBTYPE_UYVY) return CVideoFrame::kUyvy;
  return CVideoFrame::kNone;
}

int64_t CSourceGraph::Frames() const {
  LONGLONG duration = 0;
  if (!positionable_ || !seeking_ || FAILED(seeking_->GetDuration(&duration)) || duration <= 0) return -1;
  std::lock_guard<std::mutex> hold(mutex_);
  // Positions of empty chunks hold no picture.
  return std::max<int64_t>(duration - numbering_.EmptySlots(), 1);
}

int CSourceGraph::PositionPerMille() const {
  if (!seeking_) return 0;
  LONGLONG duration = 0, current = 0;
  if (FAILED(seeking_->GetDuration(&duration)) || FAILED(seeking_->GetCurrentPosition(&current))) return 0;
  return PerMille(current, duration);
}

bool CSourceGraph::Positionable() const { return positionable_; }

// ---- pictures

HRESULT CSourceGraph::SetSize(int width, int height) {
  std::lock_guard<std::mutex> hold(mutex_);
  width_ = width;
  height_ = height;
  return S_OK;
}

void CSourceGraph::PostLocked(SourceEvent::Kind kind, const std::string& text) {
  if (events_) events_->Post({kind, number_, epoch_, delivered_, text});
}

HRESULT CSourceGraph::OnFrame(CVideoFrame* picture, std::optional<int64_t> start) {
  if (!picture) return E_POINTER;
  const int w = picture->Width(), h = picture->Height();
  std::lock_guard<std::mutex> hold(mutex_);
  if (lockedWidth_ == 0 && lockedHeight_ == 0 && w > 0 && h > 0) {
    lockedWidth_ = w;
    lockedHeight_ = h;
  }
  if (w != lockedWidth_ || h != lockedHeight_) {
    // Never shown or measured; the session ends the run instead of waiting.
    PostLocked(SourceEvent::Kind::kError, "picture " + std::to_string(delivered_) + " is " + std::to_string(w) +
                                              " x " + std::to_string(h) + ", the first was " +
                                              std::to_string(lockedWidth_) + " x " + std::to_string(lockedHeight_));
    return E_FAIL;
  }
  // The picture before is still being drawn from latest_.
  drawJob_.Wait();
  latest_.Assign(*picture);
  delivered_ = numbering_.Next(start);
  PostLocked(SourceEvent::Kind::kPicture, {});
  // Drawn while this thread reads the next picture; the session takes its
  // own copy of latest_ meanwhile, as the drawing only reads it.
  DrawLocked();
  ++delivered_;
  return S_OK;
}

void CSourceGraph::OnPictureMoved(CVideoFrame* picture) {
  if (!picture) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (picture->Width() != lockedWidth_ || picture->Height() != lockedHeight_) return;
  drawJob_.Wait();
  latest_.Assign(*picture);
  DrawLocked();
  drawJob_.Wait();
}

void CSourceGraph::OnEndOfStream() {
  std::lock_guard<std::mutex> hold(mutex_);
  // The last picture is drawn before the end is told.
  drawJob_.Wait();
  PostLocked(SourceEvent::Kind::kEnd, trailingBytes_ > 0 ? "the last " + std::to_string(trailingBytes_) +
                                                               " bytes are not a whole picture"
                                                         : std::string());
}

void CSourceGraph::OnPictureError(const std::string& why) {
  std::lock_guard<std::mutex> hold(mutex_);
  drawJob_.Wait();
  PostLocked(SourceEvent::Kind::kError, "picture " + std::to_string(delivered_) + ": " + why);
}

void CSourceGraph::DrawLocked() {
  // drawing_, latest_'s bytes and the surface's back buffer are the job's
  // until it has run.
  drawJob_.Wait();
  if (!visible_ || !surface_) return;
  const CVideoFrame& frame = latest_;
  const int w = frame.Width(), h = frame.Height(), format = frame.Format();
  if (w <= 0 || h <= 0 || w != lockedWidth_ || h != lockedHeight_) return;
  // The outline: luma samples just outside the left and top edges and on
  // the right and bottom ones. (0, 0, w, h) marks nothing, nor does a
  // source without an outline yet, and then the picture is converted as it
  // is, without a marked copy.
  const SourceOutline o = outline_.value_or(SourceOutline{0, 0, w, h, 0});
  const auto inside = [&](int64_t j, int64_t i) { return j >= 0 && i >= 0 && j < w && i < h; };
  const int64_t top = std::max(o.y1, 0), left = std::max(o.x1, 0);
  const bool sidesMarked = top <= std::min(o.y2, h - 1) && (inside(int64_t{o.x1} - 1, top) || inside(o.x2, top));
  const bool edgesMarked = left <= std::min(o.x2, w - 1) && (inside(left, int64_t{o.y1} - 1) || inside(left, o.y2));
  const uint8_t* picture = frame.With([](const uint8_t* bytes, int64_t, int, int, int) { return bytes; });
  if (sidesMarked || edgesMarked) {
    frame.With([&](const uint8_t* bytes, int64_t size, int, int, int) {
      drawing_.assign(bytes, bytes + size);
      return 0;
    });
    auto mark = [&](int64_t j, int64_t i) {
      if (!inside(j, i)) return;
      const int64_t at = format == CVideoFrame::kUyvy ? 2 * (i * w + j) + 1 : i * w + j;
      if (at < static_cast<int64_t>(drawing_.size())) drawing_[static_cast<size_t>(at)] = 255;
    };
    for (int64_t i = top; i <= std::min(o.y2, h - 1); ++i) {
      mark(int64_t{o.x1} - 1, i);
      mark(o.x2, i);
    }
    for (int64_t j = left; j <= std::min(o.x2, w - 1); ++j) {
      mark(j, int64_t{o.y1} - 1);
      mark(j, o.y2);
    }
    picture = drawing_.data();
  }
  // Without latest_'s lock: only its writers change it, and they wait for
  // the job first.
  drawJob_.Start([this, surface = surface_.get(), picture, w, h, format, channel = channel_] {
    ptrdiff_t pitch = 0;
    if (uint8_t* bits = surface->BeginPicture(w, h, &pitch)) {
      // Converted straight into the window's buffer.
      ConvertToRgb32(format, w, h, picture, bits, pitch, channel);
      surface->EndPicture();
      return;
    }
    rgb_.resize(static_cast<size_t>(w) * h * 4);
    if (ConvertToRgb32(format, w, h, picture, rgb_.data(), ptrdiff_t{4} * w, channel) == S_OK)
      surface->Present(rgb_.data(), w, h);
  });
}

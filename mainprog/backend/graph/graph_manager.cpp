/*
 * Builds and runs the graph that plays one media file, from the file source through a
 * demultiplexer and a decoder to the sample renderer, and ties it to a codec view and a video
 * window. BuildPlaybackGraph does this in a fixed order, as later steps test which pins the
 * earlier ones connected; a failed step after Init releases the whole graph. Afterwards seeking,
 * playing and the information calls work on what was built, and they answer E_POINTER when the
 * part they need is absent. Commands go through the player thread of CDSPlayer, while the frame
 * numbers for arriving pictures are passed on in atomics.
 */
#include "mainprog/backend/graph/graph_manager.h"

#include "mainprog/backend/graph/container_names.h"
#include "mainprog/backend/navigator.h"
#include "mp4demux/mp4_refusals.h"
#include "mp4demux/mp4_unread_fragments.h"
#include "moduleconfig/interfaces.h"
#include "outside/quellmar/quellmar_interfaces.h"
#include "platform/com/variant.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/graph/video_format_name.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

CGraphManager::CGraphManager(const GraphManagerParts& parts) : CDSPlayer(parts.notifier), parts_(parts) {}

CGraphManager::~CGraphManager() {
  if (MediaControl()) {
    // Stopping needs the player thread, so it comes before StopPlayerThread; the graph is released
    // only after that thread has ended, as it polls the graph while idle.
    Stop(false);
    WaitForStableState();
  }
  StopPlayerThread();
  // No picture may reach the window or the view once they are gone.
  if (renderer_) static_cast<CSampleRenderer*>(renderer_.Get())->DetachSink();
  ReleaseGraph();
}

// Answers a snapshot, or default settings when there is no source for them. Callers that test
// several settings keep one snapshot, so that the values belong together.
std::shared_ptr<const AppSettings> CGraphManager::Settings() const {
  return parts_.settings ? parts_.settings->Current() : std::make_shared<const AppSettings>();
}

void CGraphManager::Message(const char* text) {
  if (parts_.notifier) parts_.notifier->Message(text, "Error", MessageIcon::kError);
}

void CGraphManager::ReleaseGraph() {
  // The graph goes first: its filters stop delivering before the window
  // and the view they draw into are let go.
  CDSPlayer::ReleaseGraph();
  videoPin_ = {};
  audioPin_ = {};
  source_ = aviSplitter_ = mpegDemux_ = mp4Demux_ = renderFilter_ = FilterWrapper();
  avcDecoder_ = mpeg4Decoder_ = mpeg2Decoder_ = FilterWrapper();
  // Detached before the reference is dropped, because letting go does not end the renderer while
  // someone else still holds it.
  if (renderer_) static_cast<CSampleRenderer*>(renderer_.Get())->DetachSink();
  renderer_ = nullptr;
  window_.reset();
  unsizedWidth_ = unsizedHeight_ = 0;
  refusals_.Detach();
  view_.reset();
  codecKind_ = kCodecNone;
}

// Adds no filters; it only resets the owner's colour mode unless the settings say to remember it.
// The playback graph comes from BuildPlaybackGraph.
HRESULT CGraphManager::BuildGraph() {
  if (!Settings()->m_bRememberVPresentMode && parts_.owner) parts_.owner->ResetColourMode();
  return S_OK;
}

// Replaces the base handling without calling it, so the graph is not stopped here; the owner is
// told by a posted message instead.
HRESULT CGraphManager::OnComplete() {
  refusals_.TellNewTools(parts_.notifier);
  if (parts_.owner) parts_.owner->Post(EngineMessage::kEndOfStream);
  return S_OK;
}

// `kind` must hold kStreamNone on entry: it is written only when a splitter takes the file, and
// its value is tested and stored either way.
HRESULT CGraphManager::BuildPlaybackGraph(const std::string& mediaFile, int32_t* kind) {
  if (!kind) return E_POINTER;
  HRESULT hr = Init();
  if (FAILED(hr)) return hr;
  const auto fail = [this](HRESULT failure) {
    ReleaseGraph();
    return failure;
  };
  hr = AddFileSource(mediaFile);
  if (FAILED(hr)) return fail(hr);
  mediaFile_ = mediaFile;

  // The splitters are tried in turn, MP4, MPEG, then AVI, and the first to connect and offer video
  // wins. The MP4 result is kept because a refusal has to be reported once the others have failed
  // too.
  const HRESULT mp4 = AddMp4Demultiplexer();
  if (SUCCEEDED(mp4))
    *kind = kStreamMp4;
  else if (SUCCEEDED(AddMpegDemultiplexer()))
    *kind = kStreamMpeg;
  else if (SUCCEEDED(AddAviSplitter()))
    *kind = kStreamAvi;
  kind_ = *kind;
  // A cut or fragmented MP4 file is refused for what it is, not as one
  // nothing reads.
  if (*kind == kStreamNone && mp4demux::IsMP4Refusal(mp4)) return fail(mp4);

  const auto settings = Settings();
  const bool internal = settings->m_bInternalMode != 0;
  hr = AddVideoDecoder();
  // Internal mode carries on with the decoders added so far, but ConnectDecoderToRenderer still
  // fails unless one of them takes the video.
  if (FAILED(hr) && !internal) return fail(hr);
  hr = ConnectDecoderToRenderer();
  if (FAILED(hr)) return fail(hr);
  // Has to follow the rendering: until then no decoder has a connected pin, and the one needed
  // could not be told from the rest.
  RemoveUnconnectedFilters();
  hr = CreateCodecView();
  // In internal mode the view may be missing, and the window is then created with a null view.
  if (FAILED(hr) && !internal) return fail(hr);

  if (!parts_.windows) return fail(E_POINTER);
  const CSampleRenderer* renderer = static_cast<CSampleRenderer*>(renderer_.Get());
  hr = E_FAIL;
  window_ = parts_.windows->Create(renderer->Frame().Width(), renderer->Frame().Height(), view_.get(), &hr);
  // The factory may give no window and yet leave a success code; E_FAIL keeps that from passing as
  // success.
  if (!window_) return fail(FAILED(hr) ? hr : E_FAIL);
  window_->SetTitle(mediaFile);
  if (seeking_) seeking_->SetTimeFormat(&TIME_FORMAT_FRAME);
  if (kind_ == kStreamMp4) TellUnreadFragments();
  return S_OK;
}

void CGraphManager::TellUnreadFragments() {
  ComPtr<mp4demux::IMP4UnreadFragments> fragments;
  uint32_t count = 0;
  if (!parts_.notifier || !mp4Demux_ ||
      FAILED(mp4Demux_.Get()->QueryInterface(mp4demux::IMP4UnreadFragments::iid, fragments.ReleaseAndGetVoidAddress())) ||
      FAILED(fragments->GetUnreadFragments(&count)) || count == 0)
    return;
  parts_.notifier->Message(mp4demux::UnreadFragmentsText(count), "Warning", MessageIcon::kWarning);
}

HRESULT CGraphManager::AddFileSource(const std::string& mediaFile) {
  const std::u16string name = Utf8ToUtf16(mediaFile);
  HRESULT hr = AddFileSourceFilter(CLSID_AsyncReader, u"AsyncReader", name.c_str(), &source_);
  if (FAILED(hr)) Message("Cannot add File Source (Async.) to the graph.");
  return hr;
}

// The register bit in the settings decides whether the registered filter or the one from the
// filter file is used, and which name it gets in the graph. `out` is set only once the graph has
// accepted the filter, so a failure leaves it as it was.
HRESULT CGraphManager::AddPlaybackFilter(PlaybackFilter which, FilterWrapper* out) {
  const PlaybackFilterInfo& info = PlaybackFilterOf(which);
  const bool registered = (Settings()->m_dwRegister & info.registerBit) != 0;
  FilterWrapper filter;
  HRESULT hr = CreatePlaybackFilter(which, registered, parts_.notifier, &filter);
  if (FAILED(hr)) return hr;
  hr = AddFilter(filter, std::u16string(registered ? info.registeredName : info.fileName));
  if (FAILED(hr)) {
    if (!registered) Message(std::string(info.addFailedText).c_str());
    return hr;
  }
  *out = filter;
  return S_OK;
}

// Connecting is not enough: a splitter without a video output also fails, and the next one is
// tried. The audio pin is looked up only in internal mode with audio decoding on, and its absence
// is no error.
HRESULT CGraphManager::AttachSplitter(FilterWrapper& splitter) {
  HRESULT hr = ConnectFilters(source_, splitter, false);
  if (FAILED(hr)) return hr;
  videoPin_ = FindOutputPin(splitter, MEDIATYPE_Video);
  if (!videoPin_) return E_FAIL;
  const auto settings = Settings();
  if (settings->m_bInternalMode && settings->m_bAddAudioDecoding) audioPin_ = FindOutputPin(splitter, MEDIATYPE_Audio);
  return S_OK;
}

HRESULT CGraphManager::AddMp4Demultiplexer() {
  HRESULT hr = AddPlaybackFilter(PlaybackFilter::kMp4Demuxer, &mp4Demux_);
  if (FAILED(hr)) return hr;
  if (!source_ || !mp4Demux_) {
    Message("Cannot add Veloran MP4 Demultiplexer.");
    return E_FAIL;
  }
  return AttachSplitter(mp4Demux_);
}

HRESULT CGraphManager::AddMpegDemultiplexer() {
  HRESULT hr = AddPlaybackFilter(PlaybackFilter::kMpegDemuxer, &mpegDemux_);
  if (FAILED(hr)) return hr;
  return AttachSplitter(mpegDemux_);
}

HRESULT CGraphManager::AddAviSplitter() {
  HRESULT hr = AddFilterByClsid(CLSID_AviSplitter, u"AVI Splitter Filter", &aviSplitter_);
  if (FAILED(hr)) return hr;
  if (!source_ || !aviSplitter_) {
    Message("Cannot add AVI Splitter Filter.");
    return E_FAIL;
  }
  return AttachSplitter(aviSplitter_);
}

// All three decoders go into the graph before rendering, so that Render can choose among them. The
// first failure ends the sequence and leaves the remaining ones out.
HRESULT CGraphManager::AddVideoDecoder() {
  HRESULT hr = AddPlaybackFilter(PlaybackFilter::kAvcDecoder, &avcDecoder_);
  if (SUCCEEDED(hr)) hr = AddPlaybackFilter(PlaybackFilter::kMpeg2Decoder, &mpeg2Decoder_);
  if (SUCCEEDED(hr)) hr = AddPlaybackFilter(PlaybackFilter::kMpeg4Decoder, &mpeg4Decoder_);
  return hr;
}

HRESULT CGraphManager::ConnectDecoderToRenderer() {
  HRESULT hr = S_OK;
  CSampleRenderer* renderer = CSampleRenderer::Create(this, &hr);
  if (FAILED(hr)) {
    // Create hands back an object even when it reports failure. Nothing owns it yet, so it is
    // released by hand.
    renderer->Release();
    return hr;
  }
  renderer_.Attach(renderer);
  renderFilter_ = renderer_.Get();
  hr = AddFilter(renderFilter_, u"Render");
  if (FAILED(hr)) return hr;
  // Without a splitter that took the file there is nothing to render.
  if (!videoPin_) return E_FAIL;
  // Render tries filters already in the graph before registered ones, which is why the decoders
  // and the renderer are added first. It can still succeed by way of other filters, so the checks
  // below ask whether our own decoder and renderer were really connected.
  hr = graph_->Render(videoPin_.Get());
  const bool decoded = HasConnectedPin(avcDecoder_) || HasConnectedPin(mpeg2Decoder_) || HasConnectedPin(mpeg4Decoder_);
  // Which video no decoder took, for the refusal to name it.
  if (!decoded) undecodedVideo_ = VideoFormatName(videoPin_.Get());
  if (FAILED(hr)) return hr;
  if (!decoded) {
    Message("Cannot find Decoder. \n(Unsupported format)");
    return E_FAIL;
  }
  if (!HasConnectedPin(renderFilter_)) {
    Message("Cannot connect to Render.");
    return E_FAIL;
  }
  const auto settings = Settings();
  // The result is ignored: a file whose audio cannot be rendered still plays its video.
  if (settings->m_bInternalMode && settings->m_bAddAudioDecoding && audioPin_) graph_->Render(audioPin_.Get());
  return S_OK;
}

// Picks the codec by which decoder has a connected pin. `view_` is set only after Connect
// succeeds, so a failure leaves it null, though codecKind_ still names the decoder found.
HRESULT CGraphManager::CreateCodecView() {
  view_.reset();
  FilterWrapper* decoder = nullptr;
  if (HasConnectedPin(avcDecoder_)) {
    codecKind_ = kCodecAvc;
    decoder = &avcDecoder_;
  } else if (HasConnectedPin(mpeg2Decoder_)) {
    codecKind_ = kCodecMpeg2;
    decoder = &mpeg2Decoder_;
  } else if (HasConnectedPin(mpeg4Decoder_)) {
    codecKind_ = kCodecMpeg4;
    decoder = &mpeg4Decoder_;
    refusals_.Attach(mpeg4Decoder_.Get());
  } else {
    codecKind_ = kCodecNone;
    return E_FAIL;
  }
  std::unique_ptr<CodecView> view = parts_.views ? parts_.views->Create(codecKind_) : nullptr;
  if (!view) return E_FAIL;
  const HRESULT hr = view->Connect(decoder->Get(), parts_.settings);
  if (FAILED(hr)) return hr;
  view_ = std::move(view);
  return S_OK;
}

// No version number is compared: the demultiplexer passes when it offers the index interface.
// Without an MPEG demultiplexer the answer is E_NOINTERFACE, with the same warning.
HRESULT CGraphManager::CheckDemultiplexerVersion(IMediaIndex* index) {
  ComPtr<quellmar::IQuellmarIndex> indexed;
  HRESULT hr = mpegDemux_ ? mpegDemux_.Get()->QueryInterface(quellmar::IQuellmarIndex::iid,
                                                             indexed.ReleaseAndGetVoidAddress())
                          : E_NOINTERFACE;
  if (FAILED(hr) || !indexed) {
    if (parts_.notifier)
      parts_.notifier->Message("Incorrect Demultiplexer version, please re-install the application.", "Warning",
                               MessageIcon::kWarning);
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  hr = indexed->SetIndex(index);
  // The demultiplexer counts in frames only once it has an index: the
  // frame format asked for while building takes effect from here.
  if (SUCCEEDED(hr) && seeking_) seeking_->SetTimeFormat(&TIME_FORMAT_FRAME);
  return hr;
}

HRESULT CGraphManager::SeekToFrame(int32_t frame, bool pauseFirst) {
  if (!seeking_) return E_POINTER;
  if (pauseFirst) Pause(false);
  // Stored before SetPositions, as pictures from the new position may arrive while it is still at
  // work. The flag comes last with release order, so a thread that reads it with acquire and finds
  // it set also sees both numbers.
  seekTarget_.store(frame, std::memory_order_release);
  pictureCounter_.store(frame, std::memory_order_release);
  seeked_.store(true, std::memory_order_release);
  // The pictures are named by their display numbers; the splitter may count
  // its frames otherwise.
  LONGLONG position = parts_.navigator ? parts_.navigator->SeekFrameOf(frame) : frame;
  HRESULT hr = seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  if (FAILED(hr)) return hr;
  // A graph that never settles fails the seek rather than hold the engine.
  if (WaitForStableState() == VFW_S_STATE_INTERMEDIATE) return E_FAIL;
  seeking_->GetCurrentPosition(&position);
  // A window left black is explained.
  refusals_.TellNewTools(parts_.notifier);
  return S_OK;
}

HRESULT CGraphManager::PlayFromCurrentFrame() {
  if (!parts_.navigator) return E_POINTER;
  const std::optional<FrameRecord> current = parts_.navigator->GetCurrentFrame();
  if (!current) return E_POINTER;
  HRESULT hr = SeekToFrame(current->number, true);
  if (FAILED(hr)) return hr;
  // The paused picture is delivered once more when the graph runs.
  pictureCounter_.fetch_sub(1, std::memory_order_acq_rel);
  // The counter is stepped back before this, since pictures start arriving once the graph runs.
  return Run(false);
}

// The answer is in units of 100 ns, so 10 seconds give 100,000,000. The time format is switched
// for the query and set back to frames before the result is tested, as SeekToFrame passes frame
// numbers. 0 means no seeking interface or a failed query.
int64_t CGraphManager::GetDuration() {
  if (!seeking_) return 0;
  LONGLONG duration = 0;
  seeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
  const HRESULT hr = seeking_->GetDuration(&duration);
  seeking_->SetTimeFormat(&TIME_FORMAT_FRAME);
  if (FAILED(hr)) {
    Message("GetDuration() FAILED");
    return 0;
  }
  return duration;
}

HRESULT CGraphManager::SetUseClock(bool useClock) {
  if (!graph_) return E_POINTER;
  FilterWrapperArray filters;
  EnumFilters(filters);
  // The default clock is set in both cases and then taken from each filter if none is wanted;
  // without a clock, samples are not held back until their time. The result is that of
  // SetDefaultSyncSource alone.
  HRESULT hr = graph_->SetDefaultSyncSource();
  WaitForStableState();
  if (!useClock) {
    for (FilterWrapper& filter : filters) filter.Get()->SetSyncSource(nullptr);
    WaitForStableState();
  }
  return hr;
}

HRESULT CGraphManager::GetFileInfoText(StreamDescription* description) {
  if (!view_ || !description) return E_POINTER;
  // This is the result returned; trouble in finding the container type below does not change it
  // and leaves fileType as the view left it.
  const HRESULT hr = view_->GetFileInfoText(description);
  switch (kind_) {
    case kStreamMpeg: {
      ComPtr<IModuleConfig> config;
      if (!mpegDemux_ ||
          FAILED(mpegDemux_.Get()->QueryInterface(IModuleConfig::iid, config.ReleaseAndGetVoidAddress())))
        break;
      VARIANT value, asInteger;
      // Both are initialised up front so that VariantClear is valid even when GetValue or the
      // conversion fails.
      VariantInit(&value);
      VariantInit(&asInteger);
      if (SUCCEEDED(config->GetValue(&quellmar::kParamContainer, &value)) &&
          SUCCEEDED(VariantChangeType(&asInteger, &value, 0, VT_I4)))
        description->fileType = ContainerTypeText(asInteger.lVal);
      VariantClear(&value);
      VariantClear(&asInteger);
      break;
    }
    case kStreamMp4: description->fileType = "MP4"; break;
    case kStreamAvi: description->fileType = "AVI"; break;
    default: description->fileType = "UNKNOWN"; break;
  }
  return hr;
}

HRESULT CGraphManager::UpdateVideoWindowSize() {
  if (!window_) return E_POINTER;
  int width, height;
  {
    // The render lock is taken before the picture's own lock, and both are let go before the
    // window is resized, so that call does not run with them held.
    std::lock_guard render(renderLock_);
    std::lock_guard lock(lastPicture_->Lock());
    width = lastPicture_->Width();
    height = lastPicture_->Height();
  }
  window_->UpdateWindowSize(width, height, Settings()->m_nVideoScale);
  return S_OK;
}

HRESULT CGraphManager::ShowVideoWindow(int showCommand) {
  if (!window_) return E_POINTER;
  window_->Show(showCommand);
  return S_OK;
}

HRESULT CGraphManager::FillHeadersTree(HeaderTreeTarget* target) {
  if (!view_ || !target) return E_POINTER;
  return view_->FillHeadersTree(target);
}

HRESULT CGraphManager::GetMbInfoText(std::string* text) {
  if (!view_ || !window_ || !text) return E_POINTER;
  // Only the top left corner of the selection counts, however large it is.
  const RECT selection = window_->Selection();
  return view_->GetMbInfoText(selection.left, selection.top, text);
}

HRESULT CGraphManager::SavePicture(const std::string& path) {
  if (!window_) return E_POINTER;
  return window_->SaveBitmap(path);
}

/*
 * Passes requests from the user interface to the engine thread and brings the results back as Qt
 * signals. Each request is posted as a task that calls navigator_ there, so callers return before
 * the work is done and learn the outcome from a signal, if there is one. In the other direction,
 * engine messages and settings changes are queued to the bridge's own thread. Making an index is
 * the long case: it holds the engine thread inside the navigator's Open, so cancelling it goes
 * past the task queue. Closing a stream also starts a timer that later gives free heap pages back.
 */
#include "mainprog/backend/qt/engine_bridge.h"

#include <QMetaObject>
#include <chrono>
#include <thread>

#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/indexing/index_builder_client.h"
#include "outside/graphview/graph_viewer_interfaces.h"
#include "platform/com/module_loader.h"
#include "platform/memory/heap_policy.h"

EngineBridge::EngineBridge(SettingsStore* settings, CodecViewFactory* views, VideoWindowFactory* windows,
                           QObject* parent, ProgressSink* progress)
    : QObject(parent), settings_(settings), navigator_(settings, progress, this) {
  // The bridge serves as owner and as notifier at once. The null entry is the navigator, which
  // SetEngine fills in with itself.
  navigator_.SetEngine(this, {nullptr, settings, this, this, views, windows});
  returnPages_.setSingleShot(true);
  returnPages_.setInterval(kReturnPagesAfterMs);
  connect(&returnPages_, &QTimer::timeout, this, [this] {
    // After the close and before any open given later. What the stream's
    // threads, pictures and display freed stays in the heap otherwise.
    engine_.Post([this] {
      if (navigator_.IsOpen()) return;
      heap_policy::ReturnFreePages();
      emit freePagesReturned();
    });
  });
}

// The order matters. Indexing is cancelled first because RunAndWait would otherwise wait behind
// it, and the navigator is closed on the engine thread before that thread is stopped.
EngineBridge::~EngineBridge() {
  returnPages_.stop();
  // An index step still running ends at its next look, not at the end of
  // the whole build, and a wait for the index dialog ends at once.
  CancelIndexing();
  engine_.RunAndWait([this] { navigator_.Close(); });
  engine_.Stop();
}

// Covers both ways of indexing: the flag ends the polling loop in RunIndexCreation, and Abandon
// ends a wait for the dialog. It is called directly, since a posted task would sit behind the very
// step it should stop.
void EngineBridge::CancelIndexing() {
  cancelIndexing_.store(true);
  if (indexCall_) indexCall_->Abandon();
}

// A null view removes the dialog, and RunIndexCreation then builds the index itself.
void EngineBridge::SetIndexCreationView(IndexCreationView* view) {
  indexCall_ = view ? std::make_unique<IndexCreationCall>(this, view) : nullptr;
}

void EngineBridge::Open(const std::string& indexFile, const std::string& mediaFile, bool buildIndex) {
  returnPages_.stop();
  // Reset before the task is posted, not inside it, so that a cancel arriving while the task still
  // waits is not wiped out.
  cancelIndexing_.store(false);
  if (indexCall_) indexCall_->Rearm();
  engine_.Post([this, indexFile, mediaFile, buildIndex] {
    buildIndex_ = buildIndex;
    int32_t kind = 0;
    const HRESULT hr = navigator_.Open(indexFile, mediaFile, &kind);
    // Needed after a cancelled index step, when the navigator's Open returns with its graph still
    // standing.
    if (FAILED(hr)) navigator_.Close();
    emit opened(hr, kind);
  });
}

void EngineBridge::Close() {
  engine_.Post([this] { navigator_.Close(); });
  // Starting a running timer begins its interval again, so several closes in a row lead to one
  // return of pages, counted from the last.
  returnPages_.start();
}

void EngineBridge::GoToFrame(int32_t position, bool force) {
  engine_.Post(EngineThread::Latest::kPosition, [this, position, force] {
    // The position is reported whatever the result, so after a failed move the receiver still
    // learns where the navigator stands.
    const HRESULT hr = navigator_.GoToFrame(position, force);
    emit positioned(hr, navigator_.CurrentPosition());
  });
}

void EngineBridge::Step(bool forward) {
  engine_.Post(EngineThread::Latest::kPosition, [this, forward] {
    const HRESULT hr = forward ? navigator_.GoToNextFrame() : navigator_.GoToPrevFrame();
    emit positioned(hr, navigator_.CurrentPosition());
  });
}

void EngineBridge::GoToEnd(bool last) {
  engine_.Post(EngineThread::Latest::kPosition, [this, last] {
    const HRESULT hr = last ? navigator_.GoToLastFrame() : navigator_.GoToFirstFrame();
    emit positioned(hr, navigator_.CurrentPosition());
  });
}

void EngineBridge::PlayPause() {
  engine_.Post([this] { navigator_.PlayPause(); });
}

void EngineBridge::PauseAndWait(int attempts) {
  engine_.Post([this, attempts] { navigator_.PauseAndWait(attempts); });
}

void EngineBridge::SetUseClock(bool useClock) {
  engine_.Post([this, useClock] { navigator_.SetUseClock(useClock); });
}

void EngineBridge::SavePicture(const std::string& path) {
  engine_.Post([this, path] { emit pictureSaved(navigator_.SavePicture(path)); });
}

void EngineBridge::SaveStatistics(const std::string& path) {
  engine_.Post([this, path] { navigator_.SaveStatistics(path); });
}

void EngineBridge::ShowVideoWindow(bool show) {
  engine_.Post([this, show] { navigator_.ShowVideoWindow(show ? 5 : 0); });  // SW_SHOW, SW_HIDE
}

void EngineBridge::UpdateVideoWindowSize() {
  engine_.Post([this] { navigator_.UpdateVideoWindowSize(); });
}

// Doesn't wait: playerState_ holds the answer of the last refresh that finished, not the one just
// asked for.
void EngineBridge::RefreshPlayerState() {
  engine_.Post([this] { playerState_.store(navigator_.GetPlayerState(), std::memory_order_release); });
}

void EngineBridge::DescribeGraph() {
  engine_.Post([this] {
    // The viewer is created at the first request and kept. If creation fails graphViewer_ stays
    // null, so the next request tries again, and the signal's false tells this case from a viewer
    // that ran.
    if (!graphViewer_) {
      ComPtr<IGraphViewer> viewer;
      const HRESULT hr =
          CoCreateInstance(CLSID_GraphViewer, nullptr, CLSCTX_ALL, IGraphViewer::iid, viewer.ReleaseAndGetVoidAddress());
      if (FAILED(hr)) {
        emit graphDescribed(hr, false, QString());
        return;
      }
      graphViewer_ = viewer.Get();
    }
    ComPtr<IGraphViewer> viewer;
    graphViewer_->QueryInterface(IGraphViewer::iid, viewer.ReleaseAndGetVoidAddress());
    CGraphManager* player = navigator_.Player();
    HRESULT hr = viewer->ViewGraph(player ? player->Graph() : nullptr);
    Bstr text;
    if (SUCCEEDED(hr)) hr = viewer->GetGraphText(text.Out());
    emit graphDescribed(hr, true, QString::fromStdString(text.Utf8()));
  });
}

void EngineBridge::RequestInfoPages(bool headers, bool mb) {
  engine_.Post([this, headers, mb] {
    // The signal carries a snapshot because headerTree_ itself is filled again by the next
    // request. With no stream open neither signal is sent.
    if (headers && SUCCEEDED(navigator_.FillHeadersTree(&headerTree_))) emit headersFilled(headerTree_.Snapshot());
    std::string text;
    if (mb && SUCCEEDED(navigator_.GetMbInfoText(&text))) emit mbInfo(QString::fromStdString(text));
  });
}

// The answer is called on the engine thread, and not at all when there is no player, no view or no
// rectangle at that point.
void EngineBridge::QueryMbRect(int x, int y, std::function<void(RECT)> answer) {
  engine_.Post(EngineThread::Latest::kMbRect, [this, x, y, answer = std::move(answer)] {
    CGraphManager* player = navigator_.Player();
    CodecView* view = player ? player->View() : nullptr;
    RECT rect{};
    if (view && view->GetMbRect(&rect, x, y)) answer(rect);
  });
}

// Called on the engine thread from the navigator's Open, and holds it until the index is done,
// failed or cancelled.
int EngineBridge::RunIndexCreation(int32_t kind, const std::string& mediaFile, const std::string& indexFile) {
  // The dialog decides for every kind (it ends at once with IDOK for one it
  // does not index).
  if (indexCall_) return indexCall_->Run(kind, mediaFile, indexFile);
  // Only MPEG streams are indexed; the others have their list already.
  if (kind != kStreamMpeg) return IDOK;
  CIndexBuilderClient client(this);
  if (client.Open(mediaFile) != S_OK || client.SetIndexFile(indexFile) != S_OK || client.Start() != S_OK)
    return IDCANCEL;
  // GetProgress answers 1 when finished and 0 while still building; anything else ends as
  // IDCANCEL. The result is tested before the cancel flag, so a build that finishes just as the
  // user cancels counts as done. The flag is read once a round, about every 300 ms.
  for (;;) {
    IndexProgress progress;
    const HRESULT hr = client.GetProgress(&progress);
    emit indexProgress(progress.percent);
    if (hr == 1) return IDOK;
    if (hr != 0) return IDCANCEL;
    if (cancelIndexing_.load()) {
      client.Cancel();
      return IDCANCEL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

void EngineBridge::Post(EngineMessage message) {
  QMetaObject::invokeMethod(
      this,
      [this, message] {
        emit engineMessage(static_cast<int>(message));
        // The picture was taken: the engine may tell of the next one.
        if (message == EngineMessage::kPictureShown)
          engine_.Post([this] {
            // Looked up again on the engine thread, because the stream may have been closed since
            // the message was sent.
            if (CGraphManager* player = navigator_.Player()) player->PictureMessageTaken();
          });
      },
      Qt::QueuedConnection);
}

void EngineBridge::ResetColourMode() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The copy is taken when the queued call runs, not when it was asked for, so settings
        // published in between are kept and only the colour mode changes.
        AppSettings changed = *settings_->Current();
        changed.m_eVPresentMode = 0;
        settings_->Publish(changed);
      },
      Qt::QueuedConnection);
}

// Returns without waiting for the user: with Qt's default connection, a receiver living in another
// thread gets the text through its event loop.
void EngineBridge::Message(const std::string& text, const std::string& caption, MessageIcon icon) {
  emit message(QString::fromStdString(text), QString::fromStdString(caption), static_cast<int>(icon));
}

#include "mainprog/backend/graph/ds_player.h"

#include <array>
#include <chrono>

#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"

CDSPlayer::CDSPlayer(Notifier* notifier) : CDSCustomGraph(notifier) {}

CDSPlayer::~CDSPlayer() { StopPlayerThread(); }

void CDSPlayer::StopPlayerThread() {
  std::lock_guard lock(threadLock_);
  if (!thread_.joinable()) return;
  // Graph state calls never wait for streaming threads, so the player
  // thread's current step ends and the join is bounded; it is never killed.
  exit_.Set();
  wake_.Set();
  thread_.join();
}

HRESULT CDSPlayer::StartThreadIfNone() {
  std::lock_guard lock(threadLock_);
  if (thread_.joinable() && !threadEnded_) return S_OK;
  if (thread_.joinable()) thread_.join();  // it has left its loop
  exit_.Reset();
  threadEnded_ = false;
  try {
    thread_ = std::thread([this] { ThreadEntry(); });
  } catch (const std::system_error&) {
    threadEnded_ = true;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CDSPlayer::Command(Event& command, Event& acknowledgement, Event& drop1, Event& drop2, bool noWait) {
  drop1.Reset();
  drop2.Reset();
  commandPending_ = true;
  HRESULT started = StartThreadIfNone();
  command.Set();
  wake_.Set();
  if (noWait) return started;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAcknowledgeMs);
  constexpr uint32_t kSliceMs = 50;
  for (;;) {
    if (acknowledgement.Wait(kSliceMs)) return S_OK;
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (threadEnded_) {
      // It left its loop after failing the command: no acknowledgement
      // will come.
      if (!commandPending_) break;
      // It left just before the command came: a new thread carries it out.
      StartThreadIfNone();
    }
  }
  const HRESULT code = error_.GetCode();
  return FAILED(code) ? code : -1;
}

HRESULT CDSPlayer::Run(bool noWait) { return Command(run_, started_, pause_, stop_, noWait); }
HRESULT CDSPlayer::Pause(bool noWait) { return Command(pause_, paused_, run_, stop_, noWait); }
HRESULT CDSPlayer::Stop(bool noWait) { return Command(stop_, stopped_, run_, pause_, noWait); }

int CDSPlayer::GetState(LONG timeoutMs) {
  CAutoLock lock(&graphLock_);
  if (!control_) return kPlayerNoGraph;
  OAFilterState state = State_Stopped;
  const HRESULT hr = control_->GetState(timeoutMs, &state);
  if (hr == S_OK && state >= State_Stopped && state <= State_Running) return state;
  if (hr == VFW_S_CANT_CUE) return kPlayerCantCue;
  if (hr == VFW_S_STATE_INTERMEDIATE) return kPlayerIntermediate;
  return kPlayerFailed;
}

HRESULT CDSPlayer::WaitForStableState(uint32_t timeoutMs) {
  ComPtr<IMediaControl> control = SharedControl();
  if (!control) return S_OK;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  constexpr auto kPoll = std::chrono::milliseconds(100);
  for (;;) {
    // The graph's own wait ends as soon as the state is reached, so a
    // paused seek is answered when its picture arrives, not at the next
    // poll; a graph that answers at once is asked again a poll later.
    const auto asked = std::chrono::steady_clock::now();
    OAFilterState state = State_Stopped;
    const HRESULT hr = control->GetState(static_cast<LONG>(kPoll.count()), &state);
    const auto now = std::chrono::steady_clock::now();
    if (hr != VFW_S_STATE_INTERMEDIATE || now >= deadline) return hr;
    if (now - asked < kPoll) std::this_thread::sleep_for(kPoll - (now - asked));
  }
}

void CDSPlayer::ChangeState(int newState) {
  int oldState = lastState_;
  if (oldState != newState) OnStateChange(&oldState, &newState);
  lastState_ = newState;
}

HRESULT CDSPlayer::CommandFailed(HRESULT hr, const char* where) {
  SetError(hr, where);
  int oldState = lastState_;
  int newState = GetState(0);
  OnStateChange(&oldState, &newState);
  lastState_ = kPlayerFailed;
  return hr;
}

HRESULT CDSPlayer::OnStart() {
  started_.Reset();
  if (!ready_) return E_FAIL;
  CAutoLock lock(&playerLock_);
  if (GetState(0) != kPlayerRunning) ChangeState(kPlayerRunning);
  lastState_ = kPlayerRunning;
  ComPtr<IMediaControl> control = SharedControl();
  const HRESULT hr = control ? control->Run() : E_POINTER;
  if (FAILED(hr)) return CommandFailed(hr, "CDSPlayer::OnStart()");
  if (GetState(0) != kPlayerRunning) ChangeState(kPlayerRunning);
  lastState_ = kPlayerRunning;
  started_.Set();
  return hr;
}

HRESULT CDSPlayer::OnPause() {
  CAutoLock lock(&playerLock_);
  paused_.Reset();
  if (GetState(0) != kPlayerIntermediate) ChangeState(kPlayerIntermediate);
  ComPtr<IMediaControl> control = SharedControl();
  const HRESULT hr = control ? control->Pause() : E_POINTER;
  if (FAILED(hr)) return CommandFailed(hr, "CDSPlayer::OnPause()");
  lastState_ = kPlayerIntermediate;
  paused_.Set();
  return hr;
}

HRESULT CDSPlayer::OnStop() {
  CAutoLock lock(&playerLock_);
  stopped_.Reset();
  ComPtr<IMediaControl> control = SharedControl();
  const HRESULT hr = control ? control->Stop() : E_POINTER;
  if (FAILED(hr)) {
    SetError(hr, "CDSPlayer::OnStop()");
  } else {
    stopped_.Set();
  }
  return hr;
}

HRESULT CDSPlayer::OnComplete() {
  // Runs on the player thread: stop the graph here rather than through
  // Stop(), which would wait for this very thread to acknowledge.
  CAutoLock lock(&playerLock_);
  OnStop();
  return S_OK;
}

HRESULT CDSPlayer::OnError(CErrorRecord&) { return S_OK; }
HRESULT CDSPlayer::OnStateChange(int*, int*) { return S_OK; }
HRESULT CDSPlayer::OnThreadStart() { return S_OK; }
void CDSPlayer::OnThreadExit() {}

HRESULT CDSPlayer::OnIdle() {
  ComPtr<IMediaEventEx> events = SharedEvents();
  if (events) {
    LONG code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
      events->FreeEventParams(code, param1, param2);
      if (code == EC_COMPLETE) return OnComplete();
      if (code == EC_ERRORABORT) {
        // A filter gave up: nothing more will be shown, so the program
        // treats it as the end of the stream, with the cause kept.
        SetError(static_cast<HRESULT>(param1), "EC_ERRORABORT");
        return OnComplete();
      }
    }
  }
  // A graph whose events can be waited for ends the wait as one arrives,
  // so the end of the stream is taken at once rather than at the next poll.
  OAEVENT handle = 0;
  if (events && events->GetEventHandle(&handle) == S_OK && handle) {
    const std::array<Event*, 2> wakes = {&wake_, reinterpret_cast<Event*>(handle)};
    Event::WaitAny(wakes, 100);
  } else {
    wake_.Wait(100);
  }
  return S_OK;
}

void CDSPlayer::SetError(HRESULT hr, const char* text) {
  threadResult_ = hr;
  error_.Set(text ? text : "", hr);
}

void CDSPlayer::ThreadEntry() {
  try {
    PlayerThreadProc();
  } catch (...) {
    threadResult_ = E_FAIL;
  }
  threadEnded_ = true;
}

void CDSPlayer::PlayerThreadProc() {
  const bool comInitialised = SUCCEEDED(CoInitialize(nullptr));
  OnThreadStart();
  HRESULT result = S_OK;
  try {
    const std::array<Event*, 4> commands = {&run_, &pause_, &stop_, &exit_};
    bool leave = false;
    while (!leave && SUCCEEDED(result)) {
      const int command = Event::WaitAny(commands, 0);
      if (command >= 0 && command < 3) commandPending_ = false;
      switch (command) {
        case 0: result = OnStart(); break;
        case 1: result = OnPause(); break;
        case 2: result = OnStop(); break;
        case 3: leave = true; break;
        default: {
          result = OnIdle();
          const int state = GetState(0);
          if (state != lastState_) ChangeState(state);
          if (state == kPlayerNoGraph) leave = true;
          break;
        }
      }
    }
  } catch (const CErrorRecord& error) {
    result = error.GetCode();
    error_ = error;
  } catch (...) {
    result = E_FAIL;
    error_.Set("CDSPlayer::PlayerThreadProc() Unexpected error.", E_FAIL);
  }
  threadResult_ = result;
  if (FAILED(result)) OnError(error_);
  OnThreadExit();
  if (comInitialised) CoUninitialize();
}

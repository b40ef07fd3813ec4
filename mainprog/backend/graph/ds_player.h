#pragma once
// CDSPlayer drives its graph from one player thread: the control thread
// signals run, pause or stop and waits (up to 1000 ms) for the
// acknowledgement; while idle the thread polls the graph for the end of the
// stream and for state changes.
//
// Locks: the player lock (held by OnStart, OnPause, OnStop, OnComplete) is
// always taken before the graph lock (held by GetState), never after.
//
// A class deriving from CDSPlayer must call StopPlayerThread() in its own
// destructor: the thread calls the derived overrides until it has ended.

#include <atomic>
#include <mutex>
#include <thread>

#include "mainprog/backend/graph/ds_graph.h"
#include "mainprog/backend/graph/error_record.h"
#include "platform/com/event.h"

// Player states, as GetState answers them.
enum PlayerState : int {
  kPlayerStopped = 0,
  kPlayerPaused = 1,
  kPlayerRunning = 2,
  kPlayerCantCue = 16,        // the graph answered VFW_S_CANT_CUE
  kPlayerIntermediate = 32,   // VFW_S_STATE_INTERMEDIATE; also recorded after a pause
  kPlayerNoGraph = 48,        // no IMediaControl
  kPlayerFailed = 64,         // any other answer, or a failed run or pause
};

class CDSPlayer : public CDSCustomGraph {
 public:
  // How long the control thread waits for an acknowledgement.
  static constexpr uint32_t kAcknowledgeMs = 1000;

  explicit CDSPlayer(Notifier* notifier = nullptr);
  ~CDSPlayer() override;

  // Each drops the other two pending commands, starts the player thread
  // when there is none and signals the command. Without `noWait`: 0 when
  // acknowledged within 1000 ms, else the recorded error code when it is
  // negative, else -1. With `noWait`: 0, or E_FAIL when the thread could
  // not be started.
  virtual HRESULT Run(bool noWait);
  virtual HRESULT Pause(bool noWait);
  virtual HRESULT Stop(bool noWait);

  // The player state of the graph (PlayerState), asked under the graph lock.
  int GetState(LONG timeoutMs);
  // Asks the graph, waiting up to 100 ms each time, while it answers
  // VFW_S_STATE_INTERMEDIATE, at most `timeoutMs`; the last answer (0
  // without a graph). A remaining VFW_S_STATE_INTERMEDIATE means the graph
  // did not settle.
  HRESULT WaitForStableState(uint32_t timeoutMs = 5000);

  int LastState() const { return lastState_; }
  HRESULT ThreadResult() const { return threadResult_; }
  const CErrorRecord& Error() const { return error_; }

 protected:
  virtual HRESULT OnStart();
  virtual HRESULT OnPause();
  virtual HRESULT OnStop();
  // The end of the stream, or a filter giving up: stops the graph.
  virtual HRESULT OnComplete();
  virtual HRESULT OnError(CErrorRecord& error);
  virtual HRESULT OnStateChange(int* oldState, int* newState);
  virtual void PlayerThreadProc();
  virtual HRESULT OnThreadStart();
  virtual void OnThreadExit();
  // Takes the graph's pending events: EC_COMPLETE calls OnComplete, an
  // EC_ERRORABORT is recorded and then handled as the end; with none left
  // it waits up to 100 ms (a new command, or a new event of a graph with
  // an event handle, ends the wait).
  virtual HRESULT OnIdle();
  virtual void SetError(HRESULT hr, const char* text);

  // Sets the exit event and joins the player thread.
  void StopPlayerThread();

  CCritSec playerLock_;

 private:
  HRESULT StartThreadIfNone();
  HRESULT Command(Event& command, Event& acknowledgement, Event& drop1, Event& drop2, bool noWait);
  void ThreadEntry();
  // A failed run or pause: recorded, the graph's own state reported, 64
  // kept.
  HRESULT CommandFailed(HRESULT hr, const char* where);
  // Records a new state, telling OnStateChange when it differs.
  void ChangeState(int newState);

  Event run_{false}, pause_{false}, stop_{false}, exit_{false};
  Event started_{false}, paused_{false}, stopped_{false};
  // Set with every command, so an idle wait ends at once.
  Event wake_{false};

  std::mutex threadLock_;  // guards thread_ (control thread and destructor)
  std::thread thread_;
  std::atomic<bool> threadEnded_ = true;
  // A command was signalled and the thread has not taken it yet.
  std::atomic<bool> commandPending_ = false;

  std::atomic<HRESULT> threadResult_ = S_OK;
  std::atomic<int> lastState_ = kPlayerNoGraph;
  CErrorRecord error_;
};

#pragma once
// The index step of an opening stream, run by the user interface: the
// engine thread asks for it and waits for the answer, IDOK or IDCANCEL,
// while the user interface shows its index-creating dialog.

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The user interface's side.
class IndexCreationView {
 public:
  virtual ~IndexCreationView() = default;
  // On the user interface's thread: has the index of `mediaFile` made in
  // `indexFile` and calls `done` once with IDOK or IDCANCEL (it may do so
  // before it returns).
  virtual void Show(int32_t kind, const std::string& mediaFile, const std::string& indexFile,
                    std::function<void(int)> done) = 0;
};

class IndexCreationCall {
 public:
  // `context` lives on the user interface's thread; neither is owned.
  IndexCreationCall(QObject* context, IndexCreationView* view);
  ~IndexCreationCall();

  // Engine thread (never the user interface's): shows the view and waits
  // for its answer; IDCANCEL at once when abandoned.
  int Run(int32_t kind, const std::string& mediaFile, const std::string& indexFile);
  // Any thread: a waiting Run, and every later one until Rearm, ends with
  // IDCANCEL (the engine is shutting down or the open was cancelled).
  void Abandon();
  void Rearm();

 private:
  // Shared with the answers still to come, which may arrive after the call
  // is gone.
  struct State {
    std::mutex mutex;
    std::condition_variable answered;
    bool abandoned = false;
  };
  QObject* context_;
  IndexCreationView* view_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

/*
 * Turns a dialog on another thread into a blocking call: Run queues the view's Show on the
 * context's thread and sleeps until an answer or Abandon wakes it. Both sides meet in the shared
 * state, whose mutex guards the abandoned flag and the answer.
 */
#include "mainprog/backend/qt/index_creation_call.h"

#include <QMetaObject>
#include <optional>

#include "mainprog/backend/navigator_ports.h"

IndexCreationCall::IndexCreationCall(QObject* context, IndexCreationView* view) : context_(context), view_(view) {}

IndexCreationCall::~IndexCreationCall() { Abandon(); }

int IndexCreationCall::Run(int32_t kind, const std::string& mediaFile, const std::string& indexFile) {
  auto answer = std::make_shared<std::optional<int>>();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->abandoned) return IDCANCEL;
  }
  // Holds the state and the answer by shared pointer, so a late call still writes to living
  // memory; a second answer is ignored.
  auto done = [state = state_, answer](int result) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!answer->has_value()) *answer = result;
    state->answered.notify_all();
  };
  QMetaObject::invokeMethod(
      context_, [view = view_, kind, mediaFile, indexFile, done] { view->Show(kind, mediaFile, indexFile, done); },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The condition also catches an answer given before the wait began.
  state_->answered.wait(lock, [&] { return answer->has_value() || state_->abandoned; });
  return answer->value_or(IDCANCEL);
}

void IndexCreationCall::Abandon() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->abandoned = true;
  state_->answered.notify_all();
}

void IndexCreationCall::Rearm() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->abandoned = false;
}

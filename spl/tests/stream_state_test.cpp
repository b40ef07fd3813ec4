#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/stream_state.h"

namespace {

enum E_TestState : int32_t { Something = 7 };

class Announcer : public SPL::StreamState<E_TestState> {
 public:
  void Say() { Announce(Something, nullptr); }
};

// Logs its name and runs an action on its first call.
class Listener : public SPL::BaseNotify {
 public:
  Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void Notify(SPL::StreamStateHelper* source) override {
    log_->push_back(name_);
    EXPECT_EQ(source->GetState(), Something);
    if (action) std::exchange(action, nullptr)();
  }
  std::function<void()> action;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(StreamState, ListenerAddedDuringANotificationHearsItAfterTheOthers) {
  std::vector<std::string> log;
  Announcer stream;
  Listener a("a", &log), b("b", &log), late("late", &log);
  a.action = [&] { stream.AddListener(&late); };
  stream.AddListener(&a);
  stream.AddListener(&b);
  stream.Say();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "late"}));
}

TEST(StreamState, ListenerRemovedBeforeItsTurnIsNotCalledAndNobodyIsSkipped) {
  std::vector<std::string> log;
  Announcer stream;
  Listener a("a", &log), b("b", &log), c("c", &log), d("d", &log);
  b.action = [&] {
    stream.RemoveListener(&a);  // already called
    stream.RemoveListener(&c);  // not yet called
  };
  for (Listener* l : {&a, &b, &c, &d}) stream.AddListener(l);
  stream.Say();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
  log.clear();
  stream.Say();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "d"}));
}

TEST(StreamState, AddingTwiceOrRemovingAnAbsentListenerChangesNothing) {
  std::vector<std::string> log;
  Announcer stream;
  Listener a("a", &log), absent("absent", &log);
  stream.AddListener(&a);
  stream.AddListener(&a);
  stream.RemoveListener(&absent);
  stream.Say();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

}  // namespace

/*
 * Tests how a stream state passes announcements to its listeners: in which order, to whom, and
 * what happens when the list changes in the middle of one. An announcer exposes the announcing
 * calls, and the listeners write to one shared log, so a single comparison checks both who was
 * called and in what order. A listener can carry an action that runs inside its first
 * notification, which is how listeners are added and removed during an announcement. Two filters
 * are covered: whether anyone hears payload pieces, and the mask of states a listener asks for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/stream_state.h"

namespace {

// The first three values fit a 64-bit state mask. 70 does not, so no listener can select or
// decline it.
enum E_TestState : int32_t { Something = 7, Piece = 8, Other = 9, PastTheMask = 70 };

class Announcer : public SPL::StreamState<E_TestState> {
 public:
  void Say() { Announce(Something, nullptr); }
  void Say(E_TestState state) { Announce(state, nullptr); }
  // The event is a member, so the pointer the stream keeps stays valid after the call and can be
  // read back through GetEvent().
  void SayPiece() { AnnouncePayloadPiece(Piece, &piece_); }

 private:
  SPL::BaseEvent piece_;
};

// Logs its name and runs an action on its first call.
class Listener : public SPL::BaseNotify {
 public:
  // The log is not owned and has to outlive the listener.
  Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void Notify(SPL::StreamStateHelper* source) override {
    log_->push_back(name_);
    // Only Something and Piece are expected here; any other state fails the test that sent it.
    if (source->GetState() != Piece) {
      EXPECT_EQ(source->GetState(), Something);
    }
    // The action is taken out before it runs, so it runs once even if it causes another
    // notification.
    if (action) std::exchange(action, nullptr)();
  }
  bool HearsPayload() const override { return hearsPayload; }
  std::function<void()> action;
  bool hearsPayload = true;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(StreamState, ListenerAddedDuringANotificationHearsItAfterTheOthers) {
  std::vector<std::string> log;
  Announcer stream;
  Listener a("a", &log), b("b", &log), late("late", &log);
  // The list grows while it is being walked, at a moment when b has not been called yet.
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
  // Removing a, which lies before the current position, must not make the walk jump over d.
  // Removing c must take effect at once, as its owner may destroy it right after.
  b.action = [&] {
    stream.RemoveListener(&a);  // already called
    stream.RemoveListener(&c);  // not yet called
  };
  for (Listener* l : {&a, &b, &c, &d}) stream.AddListener(l);
  stream.Say();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
  log.clear();
  // A second announcement shows that both removals last beyond the one they happened in.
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

// Payload pieces reach the listeners only while one of them hears payload;
// then every listener is called as for any announcement. The stream's state
// and event are the piece's either way.
struct PieceCase {
  const char* name;
  std::vector<bool> hears;      // the listeners added, in order
  std::vector<int> removed;     // indexes removed before the piece
  // Listeners are named by their index, so "1" is the second one added.
  std::vector<std::string> called;
};

class PayloadPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(PayloadPieces, ReachTheListenersOnlyWhenOneHearsThem) {
  std::vector<std::string> log;
  Announcer stream;
  std::vector<std::unique_ptr<Listener>> listeners;
  for (size_t i = 0; i < GetParam().hears.size(); ++i) {
    listeners.push_back(std::make_unique<Listener>(std::to_string(i), &log));
    listeners.back()->hearsPayload = GetParam().hears[i];
    stream.AddListener(listeners.back().get());
    stream.AddListener(listeners.back().get());  // twice: counted once
  }
  for (int i : GetParam().removed) {
    stream.RemoveListener(listeners[static_cast<size_t>(i)].get());
    stream.RemoveListener(listeners[static_cast<size_t>(i)].get());  // twice: counted once
  }
  // None of the listeners has an action, so the log depends on the payload flags and the removals
  // alone.
  stream.SayPiece();
  EXPECT_EQ(log, GetParam().called);
  // Holds even in the cases where nobody was called: the state and event are set whether or not
  // the piece is passed on.
  EXPECT_EQ(stream.GetState(), Piece);
  EXPECT_NE(stream.GetEvent(), nullptr);
  log.clear();
  stream.Say();
  std::vector<std::string> all;
  for (size_t i = 0; i < listeners.size(); ++i)
    if (std::find(GetParam().removed.begin(), GetParam().removed.end(), static_cast<int>(i)) == GetParam().removed.end())
      all.push_back(std::to_string(i));
  EXPECT_EQ(log, all) << "other announcements reach every listener";
}

// In OneOfTwoHearersRemoved, listener 0 leaves and 2 still hears payload, so 1 is called too
// although it does not ask for it. A count that dropped twice for the repeated removal would reach
// zero there and silence both.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadPieces,
    testing::Values(PieceCase{"NoListener", {}, {}, {}},
                    PieceCase{"OnlyHeaderReaders", {false, false}, {}, {}},
                    PieceCase{"OneHearerCallsEveryone", {false, true, false}, {}, {"0", "1", "2"}},
                    PieceCase{"TheHearerRemoved", {false, true}, {1}, {}},
                    PieceCase{"OneOfTwoHearersRemoved", {true, false, true}, {0}, {"1", "2"}},
                    PieceCase{"AHeaderReaderRemoved", {false, true}, {0}, {"1"}}),
    [](const auto& info) { return info.param.name; });

TEST(PayloadPieces, AHearerRemovedDuringANotificationStopsThem) {
  std::vector<std::string> log;
  Announcer stream;
  Listener reader("reader", &log), hearer("hearer", &log);
  reader.hearsPayload = false;
  // The hearer leaves before its turn, so it misses this announcement as well. What remains is a
  // listener that does not hear payload, and the next piece must reach nobody.
  reader.action = [&] { stream.RemoveListener(&hearer); };
  stream.AddListener(&reader);
  stream.AddListener(&hearer);
  stream.Say();
  EXPECT_EQ(log, (std::vector<std::string>{"reader"}));
  log.clear();
  stream.SayPiece();
  EXPECT_TRUE(log.empty());
}

// Logs its name and the state, for the states it says it hears.
class Selective : public SPL::BaseNotify {
 public:
  Selective(std::string name, uint64_t states, std::vector<std::string>* log)
      : name_(std::move(name)), states_(states), log_(log) {}
  void Notify(SPL::StreamStateHelper* source) override {
    // The state's number follows the name, so few hearing Something logs "few7".
    log_->push_back(name_ + std::to_string(source->GetState()));
    if (action) std::exchange(action, nullptr)();
  }
  // The answer is the same for every source and does not change while the listener is registered.
  uint64_t StatesHeard(const SPL::StreamStateHelper& source) const override {
    (void)source;
    return states_;
  }
  std::function<void()> action;

 private:
  std::string name_;
  uint64_t states_;
  std::vector<std::string>* log_;
};

// A listener is called only for the states it hears (states outside the
// mask always); a state nobody hears any more is not announced at all.
TEST(StreamState, ListenersAreCalledOnlyForTheStatesTheyHear) {
  std::vector<std::string> log;
  Announcer stream;
  Selective few("few", SPL::StateBit(Something) | SPL::StateBit(Piece), &log);
  Selective other("other", SPL::StateBit(Other), &log);
  Selective all("all", SPL::kAllStates, &log);
  for (Selective* l : {&few, &other, &all}) stream.AddListener(l);
  // Something reaches few and all, Other reaches other and all, and 70 reaches all three because
  // no mask covers it.
  for (E_TestState s : {Something, Other, PastTheMask}) stream.Say(s);
  stream.SayPiece();
  EXPECT_EQ(log, (std::vector<std::string>{"few7", "all7", "other9", "all9", "few70", "other70", "all70", "few8",
                                           "all8"}));
  EXPECT_TRUE(stream.HearsState(Other));
  // The only other hearer of Other leaves during a notification.
  few.action = [&] { stream.RemoveListener(&all); };
  log.clear();
  // few comes first and removes all before its turn, so only "few7" is logged. The Piece that
  // follows finds few as its single hearer.
  stream.Say(Something);
  stream.Say(Piece);
  EXPECT_EQ(log, (std::vector<std::string>{"few7", "few8"}));
  // One hearer of Other has gone but another is left, so the state must still count as heard.
  EXPECT_TRUE(stream.HearsState(Other));
  stream.RemoveListener(&other);
  // With the last hearer gone, the combined answer has to shrink; a mask that only ever gained
  // bits would still say yes.
  EXPECT_FALSE(stream.HearsState(Other));
  // few is still registered, and a state outside the mask counts as heard by it.
  EXPECT_TRUE(stream.HearsState(PastTheMask));
  log.clear();
  stream.Say(Other);
  EXPECT_TRUE(log.empty());
}

}  // namespace

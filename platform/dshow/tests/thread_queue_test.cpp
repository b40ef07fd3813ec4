/*
 * Exercises the worker thread's command exchange, the scheduling changes made by a streaming
 * pause, and the output queue that delivers samples on its own thread. The queue tests connect a
 * mock source to a capture sink whose gate can hold a delivery, which makes a backlog, a flush or
 * a destruction happen at a known moment. Waits on other threads are bounded, so most failures
 * show as failed expectations instead of a hang.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/com/com_ptr.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/outputqueue.h"
#include "platform/dshow/thread.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/mock_filter.h"

namespace {

using dshow_test::BoundedWait;
using dshow_test::CaptureSink;
using dshow_test::MockFilter;
using dshow_test::MockOutputPin;

// Answers each command with its double and leaves on command 0. Close only joins, so a started
// worker must be sent 0 before destruction or the join would never return.
class Doubler : public CAMThread {
 public:
  ~Doubler() override { Close(); }
  std::atomic<int> handled{0};

 protected:
  DWORD ThreadProc() override {
    for (;;) {
      DWORD cmd = GetRequest();
      if (cmd == 0) {
        Reply(0);
        return 0;
      }
      // Counted before the reply, so a caller released by Reply already sees its own command
      // included. Command 0 returns earlier and is not counted.
      ++handled;
      Reply(cmd * 2);
    }
  }
};

int TimerSlackOf(pid_t tid) {
  std::ifstream file("/proc/" + std::to_string(tid) + "/timerslack_ns");
  // Stays -1 if the file cannot be opened, for instance because the thread has gone, and so never
  // matches the slack of 1 the test looks for.
  long slack = -1;
  file >> slack;
  return int(slack);
}

// A streaming thread's pause: ordinary and with the least timer slack
// while it waits, as it was again afterwards, and never shorter than asked.
struct PauseCase {
  const char* name;
  bool throughput;  // made a throughput thread first
  int slack;        // its own timer slack before the pause (0: the default)
};

class StreamingPause : public testing::TestWithParam<PauseCase> {};

TEST_P(StreamingPause, IsOrdinaryWhileWaitingAndLeavesTheThreadAsItWas) {
  const PauseCase& c = GetParam();
  std::atomic<pid_t> tid{0};
  // Plain variables suffice: the streaming thread writes them and the test reads them only after
  // join. Only tid is read while that thread runs, so it is atomic.
  int policyBefore = -1, policyAfter = -1, slackBefore = -1, slackAfter = -1;
  std::chrono::steady_clock::duration waited{};
  constexpr auto kPause = std::chrono::milliseconds(600);
  std::thread streaming([&] {
    if (c.throughput) RunAsThroughputThread();
    if (c.slack) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(c.slack), 0, 0, 0);
    policyBefore = sched_getscheduler(0);
    slackBefore = int(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
    const auto start = std::chrono::steady_clock::now();
    // Published after the earlier state has been recorded and right before the pause, so the test
    // starts looking at the thread when it is about to wait.
    tid = pid_t(gettid());
    PauseStreamingUntil(start + kPause);
    waited = std::chrono::steady_clock::now() - start;
    policyAfter = sched_getscheduler(0);
    slackAfter = int(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
  });
  ASSERT_TRUE(BoundedWait([&] { return tid != 0; }, 2000));
  // The 500 ms limit is shorter than the 600 ms pause, so the changed state has to be seen while
  // the thread is still waiting.
  EXPECT_TRUE(BoundedWait([&] { return sched_getscheduler(tid) == SCHED_OTHER && TimerSlackOf(tid) == 1; }, 500));
  streaming.join();
  EXPECT_EQ(policyBefore, c.throughput ? SCHED_BATCH : SCHED_OTHER);
  EXPECT_EQ(policyAfter, policyBefore);
  EXPECT_EQ(slackAfter, slackBefore);
  if (c.slack) {
    EXPECT_EQ(slackBefore, c.slack);
  }
  EXPECT_GE(waited, kPause);
}

// The slack values are nanoseconds. 200000 is well above the usual default and 3 is just above the
// minimum of 1, so both must be lowered and then restored exactly.
INSTANTIATE_TEST_SUITE_P(Threads, StreamingPause,
                         testing::Values(PauseCase{"Throughput", true, 0}, PauseCase{"Ordinary", false, 0},
                                         PauseCase{"ThroughputWithItsOwnSlack", true, 200000},
                                         PauseCase{"OrdinaryWithItsOwnSlack", false, 3}),
                         [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST(WorkerThread, CallWorkerReturnsTheWorkersReply) {
  Doubler worker;
  EXPECT_EQ(worker.CallWorker(3), static_cast<DWORD>(E_FAIL));  // no worker yet
  ASSERT_EQ(worker.Create(), S_OK);
  // A second Create is refused while the first worker is still joinable.
  EXPECT_EQ(worker.Create(), E_FAIL);
  EXPECT_TRUE(worker.ThreadExists());
  // Callers on several threads are served one at a time.
  std::vector<std::thread> callers;
  std::atomic<int> right{0};
  // Commands start at 1 because 0 would end the worker. Each caller checks for its own double, so
  // a mixed-up reply, such as 6 for command 4, would lower the count.
  for (DWORD i = 1; i <= 8; ++i)
    callers.emplace_back([&, i] {
      if (worker.CallWorker(i) == i * 2) ++right;
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(right, 8);
  // Ends the worker's loop, which lets the Close that follows join it.
  EXPECT_EQ(worker.CallWorker(0), 0u);
  worker.Close();
  EXPECT_FALSE(worker.ThreadExists());
  EXPECT_EQ(worker.handled, 8);
}

// A source pin feeding a capture sink through a queue, stopped and paused
// with the sink first.
struct QueueRig {
  ComPtr<MockFilter> src;
  ComPtr<CaptureSink> sink;
  MockOutputPin* out = nullptr;
  std::unique_ptr<COutputQueue> queue;

  explicit QueueRig(LONG buffers = 8) {
    src.Attach(MockFilter::Create("S", nullptr));
    sink.Attach(CaptureSink::Create());
    dshow_test::PinScript script;
    // The requested number of buffers, each 16 bytes, with alignment 1 and no prefix. The count
    // limits how many samples can be outstanding at once.
    script.buffers = {buffers, 16, 1, 0};
    CMediaType any(MEDIATYPE_Stream);
    script.offered.push_back(any);
    out = src->AddOutput(u"Out", script);
    EXPECT_EQ(out->Connect(sink->Input(), nullptr), S_OK);
    EXPECT_EQ(sink->Pause(), S_OK);
    EXPECT_EQ(src->Pause(), S_OK);
    HRESULT hr = E_FAIL;
    // Always uses a delivery thread instead of choosing by the pin, with batches of three samples.
    queue = std::make_unique<COutputQueue>(sink->Input(), &hr, FALSE, TRUE, 3);
    EXPECT_EQ(hr, S_OK);
  }
  ~QueueRig() {
    // Opened first because destroying the queue waits for a delivery in progress, which a closed
    // gate would hold forever.
    sink->OpenGate();
    sink->Stop();
    // Does nothing if the test has already destroyed the queue.
    queue.reset();
    src->Stop();
    out->Disconnect();
    sink->Input()->Disconnect();
  }
  // A sample whose first byte is `tag`.
  HRESULT Send(BYTE tag) {
    ComPtr<IMediaSample> s;
    HRESULT hr = out->GetDeliveryBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* p = nullptr;
    s->GetPointer(&p);
    p[0] = tag;
    s->SetActualDataLength(1);
    // Gives the queue's immediate answer. The sink's own result for this sample may arrive later,
    // on the queue's thread.
    return queue->Receive(s.Get());
  }
  std::vector<int> Tags() {
    std::vector<int> tags;
    // An empty sample shows as -1, which no byte tag can equal.
    for (const auto& s : sink->Samples()) tags.push_back(s.bytes.empty() ? -1 : s.bytes[0]);
    return tags;
  }
};

TEST(OutputQueue, DeliversSamplesSegmentsAndEndOfStreamInOrder) {
  QueueRig rig;
  rig.queue->NewSegment(0, 100, 1.0);
  for (BYTE i = 0; i < 5; ++i) ASSERT_EQ(rig.Send(i), S_OK);
  rig.queue->NewSegment(100, 200, 1.0);
  ASSERT_EQ(rig.Send(5), S_OK);
  rig.queue->EOS();
  ASSERT_TRUE(rig.sink->WaitForEndOfStream(5000));
  std::vector<std::string> expected = {"NewSegment", "Sample", "Sample",     "Sample",     "Sample",
                                       "Sample",     "NewSegment", "Sample", "EndOfStream"};
  EXPECT_EQ(rig.sink->Events(), expected);
  EXPECT_EQ(rig.Tags(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // The start time of the second segment, showing that its values arrived and not just the event.
  EXPECT_EQ(rig.sink->Input()->CurrentStartTime(), 100);
}

TEST(OutputQueue, KeepsTheOrderOfABacklogLongerThanManyBatches) {
  // With 200 buffers, the 199 samples sent behind the held one never wait for a free buffer. Tags
  // 0 to 199 also fit in a byte without repeating.
  QueueRig rig(200);
  rig.sink->CloseGate();
  ASSERT_EQ(rig.Send(0), S_OK);
  // Sample 0 must be held in the sink before the rest are sent, or some could be delivered before
  // the backlog builds up.
  ASSERT_TRUE(rig.sink->WaitForGatedReceive(5000));
  // Queued behind the held delivery, then delivered in runs of three while
  // the queue reuses its storage.
  for (int i = 1; i < 200; ++i) ASSERT_EQ(rig.Send(BYTE(i)), S_OK);
  rig.queue->EOS();
  rig.sink->OpenGate();
  ASSERT_TRUE(rig.sink->WaitForEndOfStream(5000));
  std::vector<int> expected(200);
  for (int i = 0; i < 200; ++i) expected[i] = i;
  EXPECT_EQ(rig.Tags(), expected);
  // More after the backlog is gone reach the sink as well.
  ASSERT_EQ(rig.Send(7), S_OK);
  ASSERT_TRUE(rig.sink->WaitForCount(201, 5000));
}

TEST(OutputQueue, RememberedRefusalDropsSamplesUntilEndFlush) {
  QueueRig rig;
  // Makes the sink refuse its second sample, index 1. The sink still records it, which is why tag
  // 1 appears in the final list.
  rig.sink->receiveResults[1] = S_FALSE;
  ASSERT_EQ(rig.Send(0), S_OK);
  ASSERT_EQ(rig.Send(1), S_OK);
  // Send(1) returns before the sink has answered, so the refusal has to be awaited before the next
  // sends can be expected to fail.
  ASSERT_TRUE(BoundedWait([&] { return rig.queue->LastResult() == S_FALSE; }, 5000));
  EXPECT_EQ(rig.Send(2), S_FALSE);
  EXPECT_EQ(rig.Send(3), S_FALSE);
  rig.queue->BeginFlush();
  rig.queue->EndFlush();
  EXPECT_EQ(rig.queue->LastResult(), S_OK);
  ASSERT_EQ(rig.Send(4), S_OK);
  // Three samples reach the sink: 0, 1 and 4. Samples 2 and 3 were turned away by the queue
  // itself.
  ASSERT_TRUE(rig.sink->WaitForCount(3, 5000));
  EXPECT_EQ(rig.Tags(), (std::vector<int>{0, 1, 4}));
}

TEST(OutputQueue, FlushWaitsForABlockedDeliveryAndNothingCrossesIt) {
  QueueRig rig;
  rig.sink->CloseGate();
  ASSERT_EQ(rig.Send(0), S_OK);
  ASSERT_TRUE(rig.sink->WaitForGatedReceive(5000));
  // Queued behind the blocked delivery: these must be dropped by the flush.
  ASSERT_EQ(rig.Send(1), S_OK);
  ASSERT_EQ(rig.Send(2), S_OK);

  std::atomic<bool> flushed{false};
  std::thread flusher([&] {
    rig.queue->BeginFlush();
    rig.queue->EndFlush();
    flushed = true;
  });
  // BeginFlush must get through to the sink while a delivery is still blocked there; otherwise
  // nothing could release that delivery.
  ASSERT_TRUE(BoundedWait([&] {
    auto e = rig.sink->Events();
    return !e.empty() && e.back() == "BeginFlush";
  }, 5000));
  // Gives EndFlush time to return too early, which the next check would catch.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(flushed);  // EndFlush waits for the delivery in progress
  rig.sink->OpenGate();
  flusher.join();
  EXPECT_TRUE(flushed);

  ASSERT_EQ(rig.Send(3), S_OK);
  rig.queue->EOS();
  ASSERT_TRUE(rig.sink->WaitForEndOfStream(5000));
  std::vector<std::string> expected = {"BeginFlush", "EndFlush", "Sample", "EndOfStream"};
  EXPECT_EQ(rig.sink->Events(), expected);  // the gated sample met the flush
  // Tag 0 was held when the flush came, and 1 and 2 were queued behind it, so only the sample sent
  // afterwards remains.
  EXPECT_EQ(rig.Tags(), (std::vector<int>{3}));
}

TEST(OutputQueue, DestructionReleasesWhatIsQueued) {
  QueueRig rig;
  rig.sink->CloseGate();
  ASSERT_EQ(rig.Send(0), S_OK);
  ASSERT_TRUE(rig.sink->WaitForGatedReceive(5000));
  for (BYTE i = 1; i < 5; ++i) ASSERT_EQ(rig.Send(i), S_OK);
  // The destructor asks the thread to end, then waits for the delivery in
  // progress; the samples behind it are never delivered.
  std::thread destroyer([&] { rig.queue.reset(); });
  // Lets the destructor make its request before the gate opens; otherwise the thread could go on
  // to deliver the queued samples.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rig.sink->OpenGate();
  destroyer.join();
  // Every buffer came back to the allocator.
  ComPtr<IMemAllocatorCallbackTemp> cb;
  ASSERT_EQ(rig.out->Allocator()->QueryInterface(IID_IMemAllocatorCallbackTemp, cb.ReleaseAndGetVoidAddress()),
            S_OK);
  LONG free = 0;
  cb->GetFreeCount(&free);
  // The rig's default buffer count. Five were in use, so a sample still referenced would leave
  // fewer than eight free.
  EXPECT_EQ(free, 8);
}

}  // namespace

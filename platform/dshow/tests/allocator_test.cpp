/*
 * Pins down what a memory allocator and its samples promise: which properties are accepted, when
 * buffers can be had, who is woken, and what a sample remembers. Most tests start from a small
 * committed allocator, often with a single buffer, so that one held sample is enough to exhaust
 * it. Samples are given back by clearing their ComPtr, which is what frees a buffer, wakes a
 * waiter or fires the release callback. The threaded tests depend on the order of release,
 * decommit and join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/com/com_ptr.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/mediatype.h"
#include "tests/dshow/bounded_wait.h"

namespace {

using dshow_test::BoundedWait;

// Uses EXPECT rather than ASSERT because a fatal assertion returns from the function without a
// value, which only a void function allows. Alignment 1 and prefix 0 leave the size as asked.
ComPtr<IMemAllocator> CommittedAllocator(LONG count, LONG size) {
  ComPtr<IMemAllocator> a;
  EXPECT_EQ(CMemAllocator::Create(a.ReleaseAndGetAddressOf()), S_OK);
  ALLOCATOR_PROPERTIES want{count, size, 1, 0}, got;
  EXPECT_EQ(a->SetProperties(&want, &got), S_OK);
  EXPECT_EQ(a->Commit(), S_OK);
  return a;
}

// One row of the property table. When setResult is a failure the test stops there, so the later
// fields of such a row are not looked at.
struct PropertiesCase {
  const char* name;
  ALLOCATOR_PROPERTIES request;
  HRESULT setResult;
  HRESULT commitResult;
  LONG expectedSize;  // after rounding, when accepted
};

class AllocatorProperties : public testing::TestWithParam<PropertiesCase> {};

TEST_P(AllocatorProperties, AreCheckedOnSetAndCommit) {
  const PropertiesCase& c = GetParam();
  ComPtr<IMemAllocator> a;
  ASSERT_EQ(CMemAllocator::Create(a.ReleaseAndGetAddressOf()), S_OK);
  ALLOCATOR_PROPERTIES request = c.request, actual;
  ASSERT_EQ(a->SetProperties(&request, &actual), c.setResult);
  if (FAILED(c.setResult)) return;
  // The allocator may enlarge the size so that prefix and data together fill whole alignment
  // steps: 100 + 4 = 104 goes up to 112 with alignment 16, and 112 - 4 leaves 108 for data.
  EXPECT_EQ(actual.cbBuffer, c.expectedSize);
  EXPECT_EQ(a->Commit(), c.commitResult);
  if (SUCCEEDED(c.commitResult)) {
    ComPtr<IMediaSample> s;
    ASSERT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
    BYTE* p = nullptr;
    s->GetPointer(&p);
    // It is the data pointer, past the prefix, that has to be aligned. The row with alignment 16
    // and prefix 4 gives this check its force; with alignment 1 it holds for any address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(c.request.cbAlign), 0u);
    EXPECT_EQ(s->GetSize(), c.expectedSize);
  }
  a->Decommit();
}

// A bad alignment is refused at once, while a zero count or size is taken by SetProperties and
// refused only by Commit. The last row asks for about 4.6e18 bytes, a product that does not fit in
// 32 bits, and must end as E_OUTOFMEMORY. The lambda turns each row's name into the test's name,
// so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocatorProperties,
    testing::Values(PropertiesCase{"Plain", {2, 100, 1, 0}, S_OK, S_OK, 100},
                    PropertiesCase{"SizeRoundedWithPrefixToAlignment", {2, 100, 16, 4}, S_OK, S_OK, 108},
                    PropertiesCase{"AlignmentZero", {2, 100, 0, 0}, VFW_E_BADALIGN, S_OK, 0},
                    PropertiesCase{"AlignmentNotPowerOfTwo", {2, 100, 12, 0}, VFW_E_BADALIGN, S_OK, 0},
                    PropertiesCase{"CountZero", {0, 100, 1, 0}, S_OK, VFW_E_SIZENOTSET, 100},
                    PropertiesCase{"SizeZero", {2, 0, 1, 0}, S_OK, VFW_E_SIZENOTSET, 0},
                    PropertiesCase{"CountTimesSizeBeyondMemory", {0x7FFFFFFF, 0x7FFFFFF0, 1, 0}, S_OK, E_OUTOFMEMORY,
                                   0x7FFFFFF0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Allocator, CommittedOrLentOutPropertiesStayPut) {
  ComPtr<IMemAllocator> a = CommittedAllocator(1, 64);
  ALLOCATOR_PROPERTIES want{2, 64, 1, 0}, got;
  EXPECT_EQ(a->SetProperties(&want, &got), VFW_E_ALREADY_COMMITTED);
  ComPtr<IMediaSample> s;
  ASSERT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  // Decommitting with a sample still out does not finish the job: the properties stay locked until
  // that sample comes back, which is why SetProperties now fails for a different reason than
  // before.
  a->Decommit();
  EXPECT_EQ(a->SetProperties(&want, &got), VFW_E_BUFFERS_OUTSTANDING);
  EXPECT_EQ(a->Commit(), S_FALSE);  // the buffers still out are kept
  a->Decommit();
  s = nullptr;
  EXPECT_EQ(a->SetProperties(&want, &got), S_OK);
  // Without AM_GBF_NOWAIT this call could block, but on a decommitted allocator it must fail
  // straight away.
  EXPECT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  EXPECT_EQ(a->Commit(), S_OK);
  EXPECT_EQ(a->Commit(), S_OK);
  a->Decommit();
}

TEST(Allocator, GetBufferWaitsUntilAnotherThreadReleases) {
  ComPtr<IMemAllocator> a = CommittedAllocator(1, 64);
  ComPtr<IMediaSample> held;
  ASSERT_EQ(a->GetBuffer(held.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  ComPtr<IMediaSample> nowait;
  EXPECT_EQ(a->GetBuffer(nowait.ReleaseAndGetAddressOf(), nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    ComPtr<IMediaSample> s;
    EXPECT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
    got = true;
  });
  // Gives the waiter time to block. A slow thread cannot make the next check fail wrongly, as the
  // only buffer is still held here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got);
  // The release has to come before the join: the waiter can finish only once this buffer is back.
  held = nullptr;
  waiter.join();
  EXPECT_TRUE(got);
  a->Decommit();
}

TEST(Allocator, DecommitWakesEveryWaiterWithNotCommitted) {
  ComPtr<IMemAllocator> a = CommittedAllocator(1, 64);
  ComPtr<IMediaSample> held;
  ASSERT_EQ(a->GetBuffer(held.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      ComPtr<IMediaSample> s;
      EXPECT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
      ++woken;
    });
  // Lets the waiters block first. One that arrives late finds the allocator decommitted and gets
  // the same result, so the outcome does not hang on this delay. `held` stays out throughout,
  // leaving Decommit as the waiters' only way on.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  a->Decommit();
  // Counted before the joins, since joining a thread that was never woken would hang without
  // recording the failure.
  EXPECT_TRUE(BoundedWait([&] { return woken == 3; }, 1000));
  for (auto& t : waiters) t.join();
}

TEST(Allocator, SamplesOutliveTheirCreatorAndDecommitFreesAtTheLastRelease) {
  // Under the address sanitizer a use after free or a leak here fails.
  ComPtr<IMediaSample> a1, a2;
  {
    ComPtr<IMemAllocator> a = CommittedAllocator(2, 256);
    ASSERT_EQ(a->GetBuffer(a1.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(a->GetBuffer(a2.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
    a->Decommit();
  }
  // The test's own allocator pointer is gone by now and both samples are still out. Writing the
  // last byte of one, releasing it, then writing to the other shows that the first release does
  // not free memory the second still uses.
  BYTE* p = nullptr;
  a1->GetPointer(&p);
  p[255] = 7;
  a1 = nullptr;
  a2->GetPointer(&p);
  p[0] = 1;
  a2 = nullptr;
}

// Takes a buffer from inside the callback, on the first notice only, and keeps it for the test to
// inspect. The allocator pointer is not counted, so the test has to keep the allocator alive.
class CountingNotify : public ComObject<IMemAllocatorNotifyCallbackTemp> {
 public:
  explicit CountingNotify(IMemAllocator* a) : allocator_(a) {}
  HRESULT NotifyRelease() override {
    // Taking a buffer here would deadlock if the allocator still held its lock.
    if (++calls == 1) lastGet = allocator_->GetBuffer(kept.ReleaseAndGetAddressOf(), nullptr, nullptr, AM_GBF_NOWAIT);
    return S_OK;
  }
  int calls = 0;
  // Starts as a failure so that a callback that never ran cannot pass for a successful GetBuffer.
  HRESULT lastGet = E_FAIL;
  ComPtr<IMediaSample> kept;

 private:
  IMemAllocator* allocator_;
};

TEST(Allocator, NotifyCallbackRunsOutsideTheLock) {
  ComPtr<IMemAllocator> a = CommittedAllocator(1, 16);
  ComPtr<IMemAllocatorCallbackTemp> cb;
  ASSERT_EQ(a.As(&cb), S_OK);
  auto* notify = new CountingNotify(a.Get());
  ASSERT_EQ(cb->SetNotify(notify), S_OK);
  ComPtr<IMediaSample> s;
  ASSERT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  LONG free = -1;
  cb->GetFreeCount(&free);
  EXPECT_EQ(free, 0);
  // Giving back the only buffer runs the callback on this thread, so its results can be checked on
  // the next line without waiting.
  s = nullptr;
  EXPECT_EQ(notify->calls, 1);
  EXPECT_EQ(notify->lastGet, S_OK);
  // The callback is removed before the kept sample is released, so that release sends no further
  // notice to the object about to be let go.
  cb->SetNotify(nullptr);
  notify->kept = nullptr;
  notify->Release();
  a->Decommit();
}

// expectedStop is compared only when GetTime is expected to succeed. With a start alone, GetTime
// answers VFW_S_NO_STOP_TIME and a stop one unit after the start: 1000 gives 1001.
struct TimeCase {
  const char* name;
  bool setStart, setStop;
  HRESULT expected;
  REFERENCE_TIME expectedStop;
};

class SampleTime : public testing::TestWithParam<TimeCase> {};

TEST_P(SampleTime, AnswersWhatWasSet) {
  ComPtr<IMemAllocator> a = CommittedAllocator(1, 16);
  ComPtr<IMediaSample> s;
  ASSERT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  REFERENCE_TIME start = 1000, stop = 5000;
  s->SetTime(GetParam().setStart ? &start : nullptr, GetParam().setStop ? &stop : nullptr);
  REFERENCE_TIME gotStart = 0, gotStop = 0;
  EXPECT_EQ(s->GetTime(&gotStart, &gotStop), GetParam().expected);
  if (SUCCEEDED(GetParam().expected)) {
    EXPECT_EQ(gotStart, 1000);
    EXPECT_EQ(gotStop, GetParam().expectedStop);
  }
  // A sample handed out again has no time.
  s = nullptr;
  // With a count of 1 this is the same buffer again, so a time left over from its previous use
  // would show up here.
  ASSERT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(s->GetTime(&gotStart, &gotStop), VFW_E_SAMPLE_TIME_NOT_SET);
  s = nullptr;
  a->Decommit();
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleTime,
                         testing::Values(TimeCase{"StartAndStop", true, true, S_OK, 5000},
                                         TimeCase{"StartOnly", true, false, VFW_S_NO_STOP_TIME, 1001},
                                         TimeCase{"Unset", false, false, VFW_E_SAMPLE_TIME_NOT_SET, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MediaSample, PropertiesRoundTripAndRefuseShortStructures) {
  ComPtr<IMemAllocator> a = CommittedAllocator(1, 32);
  ComPtr<IMediaSample> s;
  ASSERT_EQ(a->GetBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  ComPtr<IMediaSample2> s2;
  ASSERT_EQ(s.As(&s2), S_OK);
  AM_SAMPLE2_PROPERTIES p;
  ASSERT_EQ(s2->GetProperties(sizeof p, reinterpret_cast<BYTE*>(&p)), S_OK);
  EXPECT_EQ(p.cbData, sizeof p);
  EXPECT_EQ(p.cbBuffer, 32);
  p.dwTypeSpecificFlags = AM_VIDEO_FLAG_FIELD1FIRST;
  // The flags decide which of the fields count: the time flags make tStart and tStop valid, and
  // the splice point flag is what IsSyncPoint reports.
  p.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
  p.tStart = 10;
  p.tStop = 20;
  p.lActual = 5;
  ASSERT_EQ(s2->SetProperties(sizeof p, reinterpret_cast<const BYTE*>(&p)), S_OK);
  EXPECT_EQ(s->IsSyncPoint(), S_OK);
  EXPECT_EQ(s->GetActualDataLength(), 5);
  REFERENCE_TIME t0, t1;
  EXPECT_EQ(s->GetTime(&t0, &t1), S_OK);
  EXPECT_EQ(t1, 20);
  AM_SAMPLE2_PROPERTIES back;
  ASSERT_EQ(s2->GetProperties(sizeof back, reinterpret_cast<BYTE*>(&back)), S_OK);
  EXPECT_EQ(back.dwTypeSpecificFlags, AM_VIDEO_FLAG_FIELD1FIRST);

  // A size even one byte short is refused instead of being filled in part.
  EXPECT_EQ(s2->GetProperties(sizeof p - 1, reinterpret_cast<BYTE*>(&p)), E_INVALIDARG);
  EXPECT_EQ(s2->SetProperties(48, reinterpret_cast<const BYTE*>(&p)), E_INVALIDARG);
  // One byte more than the 32-byte buffer can hold.
  p.lActual = 33;
  EXPECT_EQ(s2->SetProperties(sizeof p, reinterpret_cast<const BYTE*>(&p)), VFW_E_BUFFER_OVERFLOW);
  s2 = nullptr;
  s = nullptr;
  a->Decommit();
}

TEST(MediaSample, AttachedTypeIsCopiedInAndHandedOutAsANewBlock) {
  HRESULT hr;
  BYTE bytes[4] = {1, 2, 3, 4};
  // This sample is made without an allocator and wraps the caller's own array, which must outlive
  // it. SetPointer also sets the actual length to the full 4 bytes.
  auto* s = new CMediaSample("wrapper", nullptr, &hr);
  ASSERT_EQ(s->SetPointer(bytes, 4), S_OK);
  EXPECT_EQ(s->GetActualDataLength(), 4);
  AM_MEDIA_TYPE* mt = nullptr;
  EXPECT_EQ(s->GetMediaType(&mt), S_FALSE);
  EXPECT_EQ(mt, nullptr);
  CMediaType type(MEDIATYPE_Video);
  type.SetFormat(bytes, 4);
  ASSERT_EQ(s->SetMediaType(&type), S_OK);
  // Clearing the original's format block before reading back shows that the sample holds its own
  // copy.
  type.ResetFormatBuffer();
  ASSERT_EQ(s->GetMediaType(&mt), S_OK);
  ASSERT_EQ(mt->cbFormat, 4u);
  EXPECT_EQ(mt->pbFormat[3], 4);
  // The type handed out belongs to the caller, who frees both it and its format block.
  DeleteMediaType(mt);
  LONGLONG m0, m1;
  EXPECT_EQ(s->GetMediaTime(&m0, &m1), VFW_E_MEDIA_TIME_NOT_SET);
  EXPECT_EQ(s->SetActualDataLength(5), VFW_E_BUFFER_OVERFLOW);
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace

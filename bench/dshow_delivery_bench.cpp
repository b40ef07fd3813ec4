// Sample delivery through the media-graph engine next to FFmpeg doing the
// same work in the same run:
//  - a million small samples: push source → copying transform → output
//    queue → counting sink, against a producer thread copying each packet
//    from one buffer pool into another and passing it through libavutil's
//    thread message queue to a counting consumer thread;
//  - GetBuffer/Release pairs on a memory allocator against
//    av_buffer_pool_get/av_buffer_unref pairs.
//
//   dshow_delivery_bench [samples]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/error.h>
#include <libavutil/threadmessage.h>
}

#include "platform/dshow/allocator.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/graph_state.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/push_source.h"

namespace {

using Clock = std::chrono::steady_clock;
// Small on purpose of the measurement: at 64 bytes the copy costs little, so the times show mostly
// the overhead per sample.
constexpr int kSampleSize = 64;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Builds source, transform and sink, and returns the seconds from Run until the sink has seen the
// end of the stream. A failed connection ends the program, as there would be nothing to compare.
double OurDelivery(size_t count) {
  using namespace dshow_test;
  CMediaType type(MEDIATYPE_Stream);
  ComPtr<PushSource> source;
  source.Attach(PushSource::Create(type));
  ScriptedSample s;
  s.bytes.assign(kSampleSize, 0x5A);
  // One scripted sample is repeated count times, so memory use does not grow with the count.
  source->samples.push_back(s);
  source->repeat = count;
  source->bufferCount = 16;
  ComPtr<MockTransform> transform;
  transform.Attach(MockTransform::Create("T", nullptr, type, type, /*useQueue=*/true));
  // Sixteen buffers of kSampleSize bytes, alignment 1, no prefix; the FFmpeg side has a queue of
  // the same depth.
  transform->Output()->Script().buffers = {16, kSampleSize, 1, 0};
  ComPtr<CaptureSink> sink;
  sink.Attach(CaptureSink::Create());
  // The sink only counts, like the consumer thread in FfmpegDelivery.
  sink->countOnly = true;
  if (source->Output()->Connect(transform->Input(), nullptr) != S_OK ||
      transform->Output()->Connect(sink->Input(), nullptr) != S_OK) {
    std::fprintf(stderr, "connection failed\n");
    std::exit(1);
  }
  // Pausing comes before the clock starts, so the cost of that state change stays out of the
  // result. The list runs from sink to source, so downstream filters are ready before data can
  // reach them.
  PauseAll({sink.Get(), transform.Get(), source.Get()});
  auto t0 = Clock::now();
  RunAll({sink.Get(), transform.Get(), source.Get()});
  // Polled, so the sink wakes no waiting thread per sample.
  while (!sink->EndOfStreamSeen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double seconds = Seconds(t0);
  // The 1 ms poll adds about a millisecond at the end, little against a long run. A wrong count is
  // reported, but the time is still returned.
  if (sink->SampleCount() != count) std::fprintf(stderr, "delivered %zu of %zu\n", sink->SampleCount(), count);
  StopAll({sink.Get(), transform.Get(), source.Get()});
  return seconds;
}

// This thread produces and a second one consumes. Each message is just an AVBufferRef pointer, and
// sending it passes ownership to the consumer, which unreferences it and so returns the buffer to
// copyPool.
double FfmpegDelivery(size_t count) {
  AVThreadMessageQueue* queue = nullptr;
  if (av_thread_message_queue_alloc(&queue, 16, sizeof(AVBufferRef*)) < 0) std::exit(1);
  AVBufferPool* sourcePool = av_buffer_pool_init(kSampleSize, nullptr);
  AVBufferPool* copyPool = av_buffer_pool_init(kSampleSize, nullptr);
  uint8_t payload[kSampleSize];
  std::memset(payload, 0x5A, sizeof payload);
  size_t received = 0;
  auto t0 = Clock::now();
  // received is written by this thread alone and read after join, so it needs no lock or atomic.
  std::thread consumer([&] {
    AVBufferRef* buf = nullptr;
    while (av_thread_message_queue_recv(queue, &buf, 0) >= 0) {
      ++received;
      av_buffer_unref(&buf);
    }
  });
  for (size_t i = 0; i < count; ++i) {
    AVBufferRef* in = av_buffer_pool_get(sourcePool);
    std::memcpy(in->data, payload, kSampleSize);
    AVBufferRef* out = av_buffer_pool_get(copyPool);
    std::memcpy(out->data, in->data, kSampleSize);
    av_buffer_unref(&in);
    // With flags 0 the send blocks while 16 messages are waiting, so the producer cannot run ahead
    // without limit.
    av_thread_message_queue_send(queue, &out, 0);
  }
  // Receivers get this error only once the queue is empty, so the consumer still takes every
  // queued buffer before its loop ends. Without it, join would wait forever.
  av_thread_message_queue_set_err_recv(queue, AVERROR_EOF);
  consumer.join();
  double seconds = Seconds(t0);
  if (received != count) std::fprintf(stderr, "ffmpeg delivered %zu of %zu\n", received, count);
  av_thread_message_queue_free(&queue);
  av_buffer_pool_uninit(&sourcePool);
  av_buffer_pool_uninit(&copyPool);
  return seconds;
}

// Properties must be set before Commit, and GetBuffer needs a committed allocator. One sample is
// out at a time, so the four buffers never run out and no call has to wait.
double OurBufferPairs(size_t count) {
  ComPtr<IMemAllocator> allocator;
  CMemAllocator::Create(allocator.ReleaseAndGetAddressOf());
  ALLOCATOR_PROPERTIES want{4, kSampleSize, 1, 0}, got;
  allocator->SetProperties(&want, &got);
  allocator->Commit();
  auto t0 = Clock::now();
  for (size_t i = 0; i < count; ++i) {
    IMediaSample* s = nullptr;
    allocator->GetBuffer(&s, nullptr, nullptr, 0);
    // Dropping the last reference hands the buffer back to the allocator for the next round.
    s->Release();
  }
  double seconds = Seconds(t0);
  allocator->Decommit();
  return seconds;
}

// The first get allocates a buffer; each unref returns it to the pool, so later rounds measure
// reuse and not allocation.
double FfmpegBufferPairs(size_t count) {
  AVBufferPool* pool = av_buffer_pool_init(kSampleSize, nullptr);
  auto t0 = Clock::now();
  for (size_t i = 0; i < count; ++i) {
    AVBufferRef* b = av_buffer_pool_get(pool);
    av_buffer_unref(&b);
  }
  double seconds = Seconds(t0);
  av_buffer_pool_uninit(&pool);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  // Zero, also the result of an argument that is not a number, becomes 1, so the divisions by
  // count below stay valid.
  if (count == 0) count = 1;
  double ours = OurDelivery(count), theirs = FfmpegDelivery(count);
  // Ratios are our time over FFmpeg's, so below 1 means ours is faster; 0.2 s for 1000000 samples
  // is 200 ns each.
  std::printf("delivery   %zu samples: ours %.3f s (%.0f ns/sample), ffmpeg %.3f s (%.0f ns/sample), ratio %.2f\n",
              count, ours, ours * 1e9 / count, theirs, theirs * 1e9 / count, ours / theirs);
  ours = OurBufferPairs(count);
  theirs = FfmpegBufferPairs(count);
  std::printf("get/release %zu pairs: ours %.3f s (%.0f ns/pair), ffmpeg %.3f s (%.0f ns/pair), ratio %.2f\n", count,
              ours, ours * 1e9 / count, theirs, theirs * 1e9 / count, ours / theirs);
  return 0;
}

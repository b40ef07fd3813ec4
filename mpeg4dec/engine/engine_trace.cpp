/*
 * Passes each formatted text, cut to 511 characters, to one process-wide sink.
 */
#include "mpeg4dec/engine/engine_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace mpeg4dec {

namespace {
std::atomic<EngineTraceSink> traceSink{nullptr};
}

void EngineTrace(const char* format, ...) {
  // One load serves both test and call, so a concurrent change to null cannot come between.
  const EngineTraceSink sink = traceSink.load(std::memory_order_relaxed);
  if (!sink) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  sink(text);
}

EngineTraceSink SetEngineTraceSink(EngineTraceSink sink) { return traceSink.exchange(sink); }

}  // namespace mpeg4dec

#pragma once
// Stand-ins for the session's tests: a byte source in memory that can fail
// a read, a processor that records its calls and takes what it is told, and
// probe orders that install that processor as an elementary stream or as a
// multiplex with a pre-scan.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "analyser/model/format_probes.h"
#include "analyser/model/input_source.h"
#include "spl/parser_processor_base.h"

namespace session_test {

class MemorySource : public CInputSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t GetSize() const override { return static_cast<int64_t>(bytes_.size()); }
  bool Seek(int64_t position) override;
  int64_t GetPosition() const override { return position_; }
  HRESULT Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) override;

  // The read with this number (1 for the first) fails with `failure`.
  int failOnRead = 0;
  HRESULT failure = HRESULT_FROM_WIN32(ERROR_CANTREAD);
  int reads = 0;
  int64_t furthestRead = 0;  // end of the furthest byte handed out

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// Hands out everything it holds in one read, whatever size was asked for
// (up to the buffer's free space): a parse from it meets no read boundary.
class OneReadSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  HRESULT Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) override;
};

struct ProcessCall {
  int64_t offset;
  uint32_t size;
  bool last;  // ProcessLast
  const uint8_t* data = nullptr;
};

struct Take {
  uint32_t processed;
  uint32_t pending = 0;
};

class ScriptedProcessor : public SPL::ParserProcessorBase {
 public:
  // What Process call number `call` (0 for the first) takes of `size`
  // bytes; by default everything.
  std::function<Take(size_t call, uint32_t size)> script = [](size_t, uint32_t size) { return Take{size}; };

  bool Process(int64_t offset, const uint8_t* data, uint32_t size, bool first, bool unitStart = false) override;
  bool ProcessLast(int64_t offset, const uint8_t* data, uint32_t size) override;
  void Reset() override { ++resets; }
  void Flush() override {}
  uint32_t GetProcessed() const override { return take_.processed; }
  uint32_t GetPending() const override { return take_.pending; }
  void ResetParser() override {}
  std::unique_ptr<SPL::ParserProcessorBase> CreateInstance() const override {
    return std::make_unique<ScriptedProcessor>();
  }

  std::vector<ProcessCall> calls;
  int resets = 0;
  // For the multiplex scan.
  size_t completeAfterCalls = SIZE_MAX;
  bool found = true;
  int settled = 0;

 private:
  Take take_{0};
  size_t processCalls_ = 0;
};

// The processor the last start of these orders installed (the session owns it).
ScriptedProcessor* LastScripted();
// Runs before a start hands its processor over (to set a script).
void OnScriptedStart(std::function<void(ScriptedProcessor&)> setup);

// One row that accepts any data as an elementary stream.
std::span<const FormatRow> ScriptedElementaryOrder();
// One row that accepts any data as a multiplex with a pre-scan.
std::span<const FormatRow> ScriptedMultiplexOrder();

}  // namespace session_test

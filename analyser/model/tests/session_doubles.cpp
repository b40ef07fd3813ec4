/*
 * Feeds a session from memory and answers it with a processor whose takes a test scripts. A start
 * through either probe order creates the processor, publishes it in a file-wide pointer, runs the
 * registered setup on it and then hands it to the session. A test therefore registers its setup
 * before the session starts and fetches the processor afterwards.
 */
#include "analyser/model/tests/session_doubles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace session_test {

bool MemorySource::Seek(int64_t position) {
  if (position < 0) return false;
  // A position past the end is accepted; Read then counts zero bytes as available.
  position_ = position;
  return true;
}

HRESULT MemorySource::Read(SPL::BufferSequential* buffer, uint32_t maxBytes, uint32_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  // Counted before the compare, so 0 fails no read; a failing read leaves the position and the
  // buffer as they were.
  if (++reads == failOnRead) return failure;
  const uint32_t wanted = std::min(maxBytes, buffer->GetFreeSize());
  const int64_t available = std::max<int64_t>(0, GetSize() - position_);
  const auto got = static_cast<uint32_t>(std::min<int64_t>(wanted, available));
  if (got) std::memcpy(buffer->GetWritePtr(), bytes_.data() + position_, got);
  buffer->Commit(got);
  position_ += got;
  furthestRead = std::max(furthestRead, position_);
  if (bytesRead) *bytesRead = got;
  // With 16 bytes wanted, 10 left gives S_FALSE and exactly 16 left gives S_OK.
  return got == wanted ? S_OK : S_FALSE;
}

HRESULT OneReadSource::Read(SPL::BufferSequential* buffer, uint32_t, uint32_t* bytesRead) {
  return MemorySource::Read(buffer, UINT32_MAX, bytesRead);
}

bool ScriptedProcessor::Process(int64_t offset, const uint8_t* data, uint32_t size, bool, bool) {
  calls.push_back({offset, size, false, data});
  // Kept for GetProcessed and GetPending. ProcessLast does not advance the script's call number.
  take_ = script(processCalls_++, size);
  return true;
}

bool ScriptedProcessor::ProcessLast(int64_t offset, const uint8_t*, uint32_t size) {
  calls.push_back({offset, size, true});
  take_ = Take{size};
  return true;
}

namespace {

ScriptedProcessor* gLast = nullptr;
// Stays in force for later starts until it is replaced.
std::function<void(ScriptedProcessor&)> gSetup;

HRESULT StartScripted(CAnalysisSession& session, int32_t) {
  auto processor = std::make_unique<ScriptedProcessor>();
  // Taken before the move; valid only while the session keeps the processor.
  gLast = processor.get();
  if (gSetup) gSetup(*processor);
  session.SetProcessor(std::move(processor));
  return S_OK;
}

bool AcceptAnything(const uint8_t*, uint32_t, int32_t*) { return true; }

ScriptedProcessor& Scripted(SPL::ParserProcessorBase& p) { return static_cast<ScriptedProcessor&>(p); }

const MultiplexScan kScriptedScan = {
    [](SPL::ParserProcessorBase& p) { return Scripted(p).calls.size() >= Scripted(p).completeAfterCalls; },
    [](SPL::ParserProcessorBase& p) { return Scripted(p).found; },
    [](SPL::ParserProcessorBase& p) { ++Scripted(p).settled; },
};

const FormatRow kElementary[] = {
    {"scripted", CAnalysisSession::kStreamVideo, &AcceptAnything, &StartScripted, nullptr},
};
const FormatRow kMultiplex[] = {
    {"scripted multiplex", CAnalysisSession::kStreamProgram, &AcceptAnything, &StartScripted, &kScriptedScan},
};

}  // namespace

ScriptedProcessor* LastScripted() { return gLast; }
void OnScriptedStart(std::function<void(ScriptedProcessor&)> setup) { gSetup = std::move(setup); }
std::span<const FormatRow> ScriptedElementaryOrder() { return kElementary; }
std::span<const FormatRow> ScriptedMultiplexOrder() { return kMultiplex; }

}  // namespace session_test

/*
 * Runs H.264 bytes through a processor with a recorder attached to its stream, and returns the
 * events the recorder collected as a copy that outlives both. The listener goes on before the
 * first byte is fed, or units announced until then would be missed.
 */
#include "spl/tests/h264_run.h"

#include <cctype>
#include <memory>

namespace spl_test {

std::string FixtureTestName(const char* file) {
  std::string name;
  bool upper = true;
  for (const char* p = file; *p && *p != '.'; ++p) {
    // Separators are dropped and only raise the next letter; several in a row act as one.
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    upper = false;
  }
  return name;
}

std::vector<H264Event> RunH264(const std::vector<uint8_t>& bytes, const FeedOptions& options) {
  H264Processor processor;
  H264Recorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, bytes.data(), bytes.size(), options);
  return recorder.events;
}

std::vector<H264Event> RunH264InPieces(const std::vector<uint8_t>& bytes, const std::function<uint32_t()>& nextPiece,
                                       uint32_t capacity) {
  auto processor = std::make_unique<H264InPlace>(capacity);
  H264Recorder recorder;
  processor->GetStream().AddListener(&recorder);
  FeedPieces(*processor, bytes.data(), bytes.size(), nextPiece);
  return recorder.events;
}

}  // namespace spl_test

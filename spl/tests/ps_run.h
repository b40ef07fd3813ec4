#pragma once
// Runs a program stream through the library the way the analysis session
// does: a pre-scan, the end of detection, and the parse from the start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/parser_processor.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_program_stream_parser_consumer.h"
#include "spl/tests/feed.h"
#include "spl/tests/mux_recorder.h"

namespace spl_test {

using PSProcessor =
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>;

// Feeds the first `prescan` bytes, ends detection (the recorder hears the
// streams announced), rewinds and feeds the whole file.
template <class Processor>
void RunSessionLike(Processor& processor, const std::vector<uint8_t>& file, MuxRecorder& recorder,
                    const FeedOptions& options = {}, size_t prescan = SIZE_MAX) {
  Feed(processor, file.data(), std::min(prescan, file.size()), options);
  processor.GetStream().AddListener(&recorder);
  processor.GetStream().ResetDetection();
  processor.Reset();
  recorder.packets.clear();
  recorder.packs = 0;
  recorder.systemHeaders = 0;
  Feed(processor, file.data(), file.size(), options);
}

}  // namespace spl_test

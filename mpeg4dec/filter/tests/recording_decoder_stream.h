#pragma once
// A stand-in decoding engine for the decoder filter's tests and benchmark:
// it decodes nothing, but answers the command interface as the engine does
// and logs every call. Each push with data makes one synthetic 4:2:0
// picture and converts it into the caller's output buffer with the real
// colour converter; the first push reports the picture format.
//
// The factory takes no argument, so the script and the log are process-wide;
// a test sets the script (which also empties the log) before it starts.

#include <cstdint>
#include <string>
#include <vector>

#include "mpeg4dec/engine/decoder_commands.h"

namespace mpeg4dec {
struct DecoderStream;
}

namespace halcyd_test {

struct StubScript {
  int32_t width = 176;
  int32_t height = 144;
  // The push with data at this index (0-based) reports a new coded size.
  int32_t resizeAtPush = -1;
  int32_t resizeWidth = 0;
  int32_t resizeHeight = 0;
  // What a push with data answers (0: "call again"), and whether it makes
  // a picture.
  int32_t pushResult = 1;
  bool pictureEveryPush = true;
  // Further calls each push with data asks for ("call again", answer 0),
  // each taking out one more picture, before it answers pushResult.
  int32_t callsOwed = 0;
  // Pictures still buffered when the drain starts.
  int32_t drainPictures = 0;
  // The reset's answer (non-zero: the engine refuses).
  int32_t resetResult = 0;
  // Convert the synthetic picture into the output buffer (off: the
  // benchmark's "instant" engine).
  bool convert = true;
  // Picture coding types, in output order, repeated.
  std::vector<int32_t> codingTypes = {0};
  // Stop time reported = start + this.
  int64_t duration = 0;
  // When set, the start of each picture made, in order (an engine that
  // holds references back); otherwise the time of the sample pushed.
  std::vector<int64_t> pictureStarts;
};

struct StubCall {
  std::string what;  // "Push", "Drain", "Done", "Free" or the command's name
  uint32_t command = 0;
  int32_t size = 0;
  mpeg4dec::DecoderOptions options{};  // SET_OPTIONS
  int64_t time = 0;                    // SET_SAMPLE_TIME
  bool preroll = false;                // SET_SAMPLE_TIME's third word
  mpeg4dec::DecoderOutputDesc desc{};  // OPEN
};

void SetStubScript(const StubScript& script);
std::vector<StubCall> StubLog();
// The names of the logged calls, in order.
std::vector<std::string> StubCallNames();
// Streams made and not yet freed.
int StubStreamsAlive();

mpeg4dec::DecoderStream* CreateRecordingDecoderStream();

// The value of the synthetic luma sample (x, y) of picture `n`.
inline uint8_t StubLuma(int32_t x, int32_t y, int32_t n) { return static_cast<uint8_t>(16 + (x + 2 * y + 3 * n) % 200); }

}  // namespace halcyd_test

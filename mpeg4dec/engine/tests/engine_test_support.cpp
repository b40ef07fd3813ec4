#include "mpeg4dec/engine/tests/engine_test_support.h"

#include <algorithm>

namespace mpeg4dec_test {

using namespace mpeg4dec;

bool RecordingDecoder::DecodePicture(const HeaderParser& h, CoreBitReader&, FrameStore& target) {
  const DecodedPicture& p = target.picture;
  SeenPicture s;
  s.codingType = h.vop.vop_coding_type;
  s.coded = h.vop.vop_coded;
  s.quant = h.vop.quant;
  s.fcodeForward = h.vop.vop_fcode_forward;
  s.fcodeBackward = h.vop.vop_fcode_backward;
  s.vopTime100ns = h.vop.vopTime100ns;
  s.sampleTime = JoinTime(p.time.startLow, p.time.startHigh);
  s.timeValid = p.time.valid != 0;
  const bool fail = std::find(failAt.begin(), failAt.end(), static_cast<int>(seen.size())) != failAt.end();
  seen.push_back(s);
  return !fail;
}

DriverRun RunDriver(const std::vector<uint8_t>& stream, const CoreOptions& options, std::mt19937* rng,
                    size_t maxPiece, std::vector<int> failAt) {
  Mpeg4DecoderCore core;
  RecordingDecoder decoder;
  decoder.failAt = std::move(failAt);
  RecordingOutput output;
  core.SetPictureDecoder(&decoder);
  core.SetOutputHook(&output);
  core.options = options;
  DriverRun run;
  auto account = [&](const DecodeResult& r) {
    run.skipped += r.skipped;
    run.droppedB += r.droppedB;
  };
  size_t pos = 0;
  int piece = 0;
  while (pos < stream.size()) {
    size_t n = stream.size() - pos;
    if (rng) n = std::min(n, std::uniform_int_distribution<size_t>(1, maxPiece)(*rng));
    SampleTimeInfo time;
    time.start = 1000 * piece;
    time.valid = 1;
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(stream.data() + pos, static_cast<int32_t>(n), time, pending, r);
    account(r);
    // Pictures still pending: collect them before the next piece.
    while (pending > 1) {
      core.DecodeData(stream.data() + pos, 0, time, pending, r);
      account(r);
    }
    pos += n;
    ++piece;
  }
  // Drain: one picture per call until nothing is left; bounded by the stream.
  for (size_t i = 0; i <= stream.size(); ++i) {
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
    account(r);
    if (pending == 0) break;
  }
  run.seen = decoder.seen;
  run.delivered = output.delivered;
  run.unsupported = core.picturesUnsupported;
  return run;
}

std::vector<Unit> SplitUnits(const std::vector<uint8_t>& s) {
  std::vector<Unit> units;
  bool mpeg4 = false;
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0) continue;
    const bool isMpeg4 = s[i + 2] == 1;
    const bool isShort = !mpeg4 && (s[i + 2] & 0xFC) == 0x80;
    if (!isMpeg4 && !isShort) continue;
    mpeg4 |= isMpeg4;
    if (!units.empty()) units.back().end = i;
    units.push_back(Unit{i, s.size(), isShort});
    i += 2;
  }
  return units;
}

}  // namespace mpeg4dec_test

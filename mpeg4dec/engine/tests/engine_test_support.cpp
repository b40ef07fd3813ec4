/*
 * Runs a decoder core over a stream cut into pieces and records both the pictures it was asked to
 * decode and those it delivered. RunDriver does the cutting and timing and hands over to
 * RunPieces, which attaches a stamping decoder and a recording output to the core. The stamp is
 * the picture's index in decoding order, written into the picture itself, so a delivered picture
 * can be traced back after reordering. SplitUnits finds start codes without the engine's parsers,
 * which lets tests place cuts and feed single units independently.
 */
#include "mpeg4dec/engine/tests/engine_test_support.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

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
  // The size of seen before the push is this picture's index, so failAt {0} damages the first one.
  // A failed picture is still recorded, which keeps later indices in step.
  const bool fail = std::find(failAt.begin(), failAt.end(), static_cast<int>(seen.size())) != failAt.end();
  seen.push_back(s);
  return !fail;
}

bool StampingDecoder::DecodePicture(const HeaderParser& h, CoreBitReader& unit, FrameStore& target) {
  const bool ok = RecordingDecoder::DecodePicture(h, unit, target);
  // The base call has already appended the picture, hence the - 1. Pictures reported as damaged
  // are stamped too.
  StampPicture(target, static_cast<uint32_t>(seen.size() - 1));
  return ok;
}

void StampPicture(FrameStore& store, uint32_t stamp) {
  // The fill comes first because it would wipe the stamp. The stamp is stored lowest byte first,
  // as ReadStamp expects: 258 becomes 2, 1, 0, 0.
  FillFrameStore(store, 0x80);
  uint8_t* y = store.Origin(kPlaneY);
  for (int i = 0; i < 4; ++i) y[i] = static_cast<uint8_t>(stamp >> (8 * i));
}

uint32_t ReadStamp(const FrameStore& store) {
  const uint8_t* y = store.Origin(kPlaneY);
  return uint32_t{y[0]} | uint32_t{y[1]} << 8 | uint32_t{y[2]} << 16 | uint32_t{y[3]} << 24;
}

DriverRun RunPieces(const std::vector<uint8_t>& stream, const std::vector<Piece>& pieces, const CoreOptions& options,
                    std::vector<int> failAt, Mpeg4DecoderCore* given) {
  Mpeg4DecoderCore own;
  Mpeg4DecoderCore& core = given ? *given : own;
  StampingDecoder decoder;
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
  for (const Piece& p : pieces) {
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(stream.data() + p.offset, static_cast<int32_t>(p.size), p.time, pending, r);
    account(r);
    // Pictures still pending: collect them before the next piece.
    while (pending > 1) {
      core.DecodeData(stream.data() + p.offset, 0, p.time, pending, r);
      account(r);
    }
  }
  // Drain: one picture per call until nothing is left; bounded by the stream.
  const size_t before = output.delivered.size();
  // Even an empty stream gets one drain call, and a core that never reports 0 pending stops after
  // stream.size() + 1 calls.
  for (size_t i = 0; i <= stream.size(); ++i) {
    int32_t pending = 0;
    DecodeResult r{};
    core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
    account(r);
    if (pending == 0) break;
  }
  run.deliveredByDrain = static_cast<int64_t>(output.delivered.size() - before);
  // The decoder and the output are locals, while a core passed in by the caller lives on; it must
  // not keep pointers to them.
  core.SetPictureDecoder(nullptr);
  core.SetOutputHook(nullptr);
  run.seen = decoder.seen;
  run.delivered = output.delivered;
  run.stamps = output.stamps;
  run.unsupported = core.picturesUnsupported;
  return run;
}

DriverRun RunDriver(const std::vector<uint8_t>& stream, const CoreOptions& options, std::mt19937* rng,
                    size_t maxPiece, std::vector<int> failAt) {
  std::vector<Piece> pieces;
  for (size_t pos = 0; pos < stream.size();) {
    size_t n = stream.size() - pos;
    if (rng) n = std::min(n, std::uniform_int_distribution<size_t>(1, maxPiece)(*rng));
    SampleTimeInfo time;
    time.start = 1000 * static_cast<int64_t>(pieces.size());
    time.valid = 1;
    pieces.push_back(Piece{pos, n, time});
    pos += n;
  }
  return RunPieces(stream, pieces, options, std::move(failAt));
}

std::vector<Unit> SplitUnits(const std::vector<uint8_t>& s) {
  std::vector<Unit> units;
  bool mpeg4 = false;
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0) continue;
    const bool isMpeg4 = s[i + 2] == 1;
    // The short video start code is 22 bits long, so the mask drops the last two bits of the third
    // byte and 0x80 to 0x83 all match. Once an MPEG-4 code has been seen, these patterns no longer
    // start a unit.
    const bool isShort = !mpeg4 && (s[i + 2] & 0xFC) == 0x80;
    if (!isMpeg4 && !isShort) continue;
    mpeg4 |= isMpeg4;
    if (!units.empty()) units.back().end = i;
    units.push_back(Unit{i, s.size(), isShort});
    i += 2;
  }
  return units;
}

void WriteCode(test_support::BitWriter& w, const VlcCodeText* list, int value) {
  for (; list->text; ++list) {
    if (list->value != value) continue;
    for (const char* c = list->text; *c; ++c) w.Bit(*c == '1');
    return;
  }
  ADD_FAILURE() << "no code word for " << value;
}

void WriteStreamFile(const std::string& path, const std::vector<uint8_t>& stream) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(stream.data(), 1, stream.size(), f);
  std::fclose(f);
}

}  // namespace mpeg4dec_test

// The audio parsers and probes in the mutation loop.

#include <gtest/gtest.h>

#include <memory>

#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/aes3/aes3_stream_descriptor.h"
#include "spl/tests/audio_payloads.h"
#include "spl/tests/audio_run.h"
#include "spl/tests/mutation.h"

namespace {

using namespace spl_test;

// Every announced frame starts inside the input, after the previous one,
// and covers at least a header.
void Check(const std::vector<AudioFrame>& frames, size_t size) {
  // Starts below zero so that a frame at offset 0 passes the strict comparison.
  int64_t previous = -1;
  for (const AudioFrame& f : frames) {
    EXPECT_GT(f.offset, previous);
    EXPECT_LT(f.offset, static_cast<int64_t>(size));
    // 4 bytes is the MPEG audio header, the shortest among the three formats run here.
    EXPECT_GE(f.length, 4);
    EXPECT_GT(f.duration, 0);
    previous = f.offset;
  }
}

template <AudioFormat kFormat>
void RunPlain(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  // Each read asks for 1 to 3000 bytes, drawn afresh from the shared generator, so frames and
  // headers get cut at varying places. The 1 keeps a read from asking for nothing.
  Check(RunAudio(kFormat, mutant, {.bufferCapacity = 16 * 1024, .nextChunk = [&rng] { return 1 + rng() % 3000; }}),
        mutant.size());
}

template <AudioFormat kFormat>
void RunInPlace(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  std::vector<PayloadPiece> pieces;
  // Cuts the mutant into pieces of 1 to 400 bytes, the last one limited to what is left. Since n
  // is at least 1, the loop ends; an empty mutant gives no pieces. Each piece carries its position
  // in the mutant, which lets Check compare frame offsets with the mutant's size.
  for (size_t at = 0; at < mutant.size();) {
    const size_t n = std::min<size_t>(1 + rng() % 400, mutant.size() - at);
    pieces.push_back({static_cast<int64_t>(at), {mutant.begin() + static_cast<std::ptrdiff_t>(at),
                                                 mutant.begin() + static_cast<std::ptrdiff_t>(at + n)}});
    at += n;
  }
  Check(RunAudioPieces(kFormat, pieces), mutant.size());
}

// Every probe in both modes, over the whole mutant and over a prefix, each
// in a block of exactly its size.
void RunProbes(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  // The prefix is 0 to 4095 bytes long, or the whole mutant if that is shorter, so the probes also
  // meet empty input and headers cut off at the end.
  for (size_t size : {mutant.size(), std::min<size_t>(mutant.size(), rng() % 4096)}) {
    // With no slack behind the data, a read past the end leaves the allocation, where a tool such
    // as AddressSanitizer can report it. Size 0 still gets one byte.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(mutant.begin(), size, copy.get());
    const uint32_t n = static_cast<uint32_t>(size);
    // Fresh descriptors for each mode keep the strict run's state out of the lenient one.
    for (bool strict : {true, false}) {
      SPL_AAC::AACStreamDescriptor aac;
      SPL_AC3::AC3StreamDescriptor ac3;
      SPL_AES::AESStreamDescriptor mpegAudio;
      // Whether a mutant is accepted is left open; only the results are checked. An accepting ADTS
      // probe must also give a resume position, while the loop below passes over null ones.
      if (aac.Detect(copy.get(), n, strict)) {
        EXPECT_GE(aac.GetResumePos(), copy.get());
        EXPECT_LE(aac.GetConfigSize(), n);
      }
      ac3.Detect(copy.get(), n, strict);
      mpegAudio.Detect(copy.get(), n, strict);
      for (const uint8_t* resume : {aac.GetResumePos(), ac3.GetResumePos(), mpegAudio.GetResumePos()}) {
        if (!resume) continue;
        EXPECT_GE(resume, copy.get());
        // Equality is allowed: a position just behind the last byte means that no data is left to
        // keep.
        EXPECT_LE(resume, copy.get() + n);
      }
    }
  }
}

// The AES3 probe over each PES payload of the mutant's audio PID.
void RunAes3(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  (void)rng;
  // One probe sees all pieces in turn, so state from earlier, perhaps damaged, payloads meets the
  // later ones.
  SPL_AES3::AES3StreamDescriptor probe;
  // A piece is what one transport packet carries, at most 184 bytes, not a whole PES payload.
  // unitStart is true only for the first piece left after the PES header is removed. TsPayload
  // drops empty pieces, so the block below has at least one byte.
  for (const PayloadPiece& piece : TsPayload(mutant, 0x101)) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[piece.bytes.size()]);
    std::copy(piece.bytes.begin(), piece.bytes.end(), copy.get());
    probe.Detect(copy.get(), static_cast<uint32_t>(piece.bytes.size()), piece.unitStart);
  }
}

template <AudioFormat kFormat>
void AddTargets(std::vector<MutationTarget>& targets, const char* file) {
  targets.push_back({file, "Plain", &RunPlain<kFormat>});
  targets.push_back({file, "InPlace", &RunInPlace<kFormat>});
  // RunProbes takes no format: all three probes run over every file added here, including those of
  // the other formats.
  targets.push_back({file, "Probes", &RunProbes});
}

// Five elementary-stream files with three targets each, plus the AES3 one, make 16 targets.
std::vector<MutationTarget> Targets() {
  std::vector<MutationTarget> targets;
  AddTargets<AudioFormat::Aac>(targets, "a_aac.aac");
  AddTargets<AudioFormat::Ac3>(targets, "a_ac3.ac3");
  for (const char* file : {"a_mp2.mp2", "a_mp2_lowrate.mp2", "a_mp3.mp3"}) AddTargets<AudioFormat::MpegAudio>(targets, file);
  targets.push_back({"ts_s302m_24.ts", "Aes3Probe", &RunAes3});
  return targets;
}

INSTANTIATE_TEST_SUITE_P(Audio, ParserMutation, testing::ValuesIn(Targets()), MutationTargetName);

}  // namespace

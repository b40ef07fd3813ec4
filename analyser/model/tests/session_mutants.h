#pragma once
// Damaged copies of a stream, each drawn from its own seed so that one of
// them can be made again alone: bits flipped, byte runs overwritten with
// zeros, ones or start codes, the file cut short, another stream spliced in,
// chunks repeated or cut out, and the length fields that follow start codes
// and sync bytes broken. Most damage lands just after a start code or sync
// byte, where the headers are.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace model_test {

enum class MutantKind {
  BitFlips,
  ZeroRun,
  OnesRun,
  StartCodeRun,
  Truncation,
  Splice,
  DuplicatedChunk,
  RemovedChunk,
  CorruptLength,
  Mixed,  // two to five of the above
};

const char* MutantKindName(MutantKind kind);

// Whether a header begins at data[i]: an MPEG start code prefix, a transport
// packet's sync byte, an MPEG audio or ADTS sync word, an AC-3 sync word, a
// PVA packet.
bool IsLandmark(const std::vector<uint8_t>& data, size_t i);
// A start code, sync word or packet start with random fields.
std::vector<uint8_t> StartCodePattern(std::mt19937_64& rng);

struct Mutant {
  MutantKind kind;
  std::vector<uint8_t> bytes;
};

// A mutant of original; a splice takes its other part from one of donors
// (which may include original itself).
Mutant MakeMutant(const std::vector<uint8_t>& original, std::span<const std::vector<uint8_t>* const> donors,
                  std::mt19937_64& rng);

}  // namespace model_test

#pragma once
// Damaged copies of a stream looped to just over two or three session reads,
// damaged on and around the places where one read ends and the next begins
// (the multiples of the read size): bits flipped there, the file cut a few
// bytes before or after one, a start code or sync word written across or
// just before one, the stream's own next header moved onto one by inserting or
// removing the bytes before it, a few bytes inserted or removed just before
// one so that everything after it moves. Each is drawn from its own seed, as
// session_mutants.h does, so that one can be made again alone.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace model_test {

enum class BoundaryKind {
  BitFlips,
  Truncation,
  PatternAcross,  // a start code or sync word written across or before
  UnitAcross,     // the next start code or sync byte moved to start across the end of a read
  Shift,          // bytes inserted or removed just before
  Mixed,          // a kind of its own drawn at each boundary
};

const char* BoundaryKindName(BoundaryKind kind);

struct BoundaryMutant {
  BoundaryKind kind;
  std::vector<uint8_t> bytes;
};

// Whole copies of original, one after another, until at least minSize bytes
// (empty for an empty original). In a transport stream (188- or 192-byte
// packets) each copy carries on the continuity counters of the one before:
// else a packet whose counter repeats its PID's last across a join is a
// duplicate and dropped, and the copies would differ.
std::vector<uint8_t> Looped(const std::vector<uint8_t>& original, size_t minSize);

// original looped to two or three times readSize and a little more, then
// damaged at every multiple of readSize it reaches.
BoundaryMutant MakeBoundaryMutant(const std::vector<uint8_t>& original, size_t readSize, std::mt19937_64& rng);

}  // namespace model_test

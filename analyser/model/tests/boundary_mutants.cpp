#include "analyser/model/tests/boundary_mutants.h"

#include <algorithm>
#include <array>
#include <map>

#include "analyser/model/tests/session_mutants.h"

namespace model_test {

namespace {

using Bytes = std::vector<uint8_t>;

size_t Pick(std::mt19937_64& rng, size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; }

// How far from a boundary the damage reaches.
constexpr size_t kReach = 8;

auto At(Bytes& data, size_t i) { return data.begin() + static_cast<std::ptrdiff_t>(i); }

void FlipBitsAround(Bytes& data, size_t boundary, std::mt19937_64& rng) {
  for (size_t i = 0, n = 1 + Pick(rng, 8); i < n; ++i) {
    const size_t at = boundary - kReach + Pick(rng, 2 * kReach);
    if (at < data.size()) data[at] ^= static_cast<uint8_t>(1u << Pick(rng, 8));
  }
}

// Starts so that it ends exactly at the boundary, or runs across it by up
// to its whole length; written over the data or put in between.
void PatternAcross(Bytes& data, size_t boundary, std::mt19937_64& rng) {
  const Bytes pattern = StartCodePattern(rng);
  const size_t at = std::min(data.size(), boundary - pattern.size() + Pick(rng, pattern.size() + 1));
  if (rng() % 2) {
    for (size_t i = 0; i < pattern.size() && at + i < data.size(); ++i) data[at + i] = pattern[i];
  } else {
    data.insert(At(data, at), pattern.begin(), pattern.end());
  }
}

// The first start code or sync byte (IsLandmark) after a place a little
// before the boundary is moved so that it starts 0 to 4 bytes before it:
// the bytes in front of it are cut out, or copies of the bytes in front of
// it put in between. The unit before it loses or gains those bytes; the
// header itself stays whole.
void UnitAcross(Bytes& data, size_t boundary, std::mt19937_64& rng) {
  const size_t target = boundary - Pick(rng, 5);
  size_t header = boundary - std::min(boundary, size_t{1} + Pick(rng, 400));
  const size_t end = std::min(data.size(), boundary + 4096);
  while (header < end && !IsLandmark(data, header)) ++header;
  if (header >= end || header == 0) return;
  if (header > target) {
    data.erase(At(data, target), At(data, header));
  } else if (header < target) {
    const size_t n = target - header;
    const Bytes filler(At(data, header - std::min(header, n)), At(data, header));
    data.insert(At(data, header), filler.begin(), filler.end());
    data.insert(At(data, header), n - filler.size(), 0x00);
  }
}

// Everything after it moves by a byte or a few: the units that ended at or
// near the boundary now straddle it.
void Shift(Bytes& data, size_t boundary, std::mt19937_64& rng) {
  const size_t at = std::min(data.size(), boundary - 1 - Pick(rng, 2 * kReach));
  const size_t n = 1 + Pick(rng, 4);
  if (rng() % 2) data.insert(At(data, at), n, static_cast<uint8_t>(rng()));
  else data.erase(At(data, at), At(data, std::min(data.size(), at + n)));
}

void Apply(BoundaryKind kind, Bytes& data, size_t boundary, std::mt19937_64& rng) {
  switch (kind) {
    case BoundaryKind::BitFlips: FlipBitsAround(data, boundary, rng); break;
    case BoundaryKind::PatternAcross: PatternAcross(data, boundary, rng); break;
    case BoundaryKind::UnitAcross: UnitAcross(data, boundary, rng); break;
    case BoundaryKind::Shift: Shift(data, boundary, rng); break;
    case BoundaryKind::Truncation:  // done once, after the others
    case BoundaryKind::Mixed: break;
  }
}

constexpr uint16_t kNullPid = 0x1FFF;

uint16_t Pid(const Bytes& data, size_t packet) {
  return static_cast<uint16_t>(((data[packet + 1] & 0x1F) << 8) | data[packet + 2]);
}

// 188 or 192 (a 4-byte time stamp first) when every packet of data starts
// with a sync byte; 0 when data is no transport stream.
size_t TransportPacketSize(const Bytes& data) {
  for (const size_t size : {size_t{188}, size_t{192}}) {
    if (data.size() % size != 0) continue;
    bool synced = true;
    for (size_t at = size - 188; at < data.size() && synced; at += size) synced = data[at] == 0x47;
    if (synced) return size;
  }
  return 0;
}

}  // namespace

const char* BoundaryKindName(BoundaryKind kind) {
  switch (kind) {
    case BoundaryKind::BitFlips: return "bit flips at read boundaries";
    case BoundaryKind::Truncation: return "truncation at a read boundary";
    case BoundaryKind::PatternAcross: return "start code across read boundaries";
    case BoundaryKind::UnitAcross: return "unit header moved across read boundaries";
    case BoundaryKind::Shift: return "bytes shifted before read boundaries";
    case BoundaryKind::Mixed: return "mixed at read boundaries";
  }
  return "?";
}

Bytes Looped(const Bytes& original, size_t minSize) {
  Bytes out;
  if (original.empty()) return out;
  out.reserve(minSize + original.size());
  const size_t packetSize = TransportPacketSize(original);
  // Per PID: the counter of its first and last packet with a payload in
  // the original, and what is added to every counter of the current copy.
  std::map<uint16_t, std::array<uint8_t, 2>> firstAndLast;
  std::map<uint16_t, uint8_t> added;
  if (packetSize) {
    for (size_t at = packetSize - 188; at < original.size(); at += packetSize) {
      if (!(original[at + 3] & 0x10)) continue;
      const uint8_t counter = original[at + 3] & 0x0F;
      auto [it, isNew] = firstAndLast.try_emplace(Pid(original, at), std::array<uint8_t, 2>{counter, counter});
      it->second[1] = counter;
    }
  }
  while (out.size() < minSize) {
    const size_t start = out.size();
    out.insert(out.end(), original.begin(), original.end());
    if (!packetSize || start == 0) continue;
    for (const auto& [pid, counters] : firstAndLast) added[pid] += static_cast<uint8_t>(counters[1] - counters[0] + 1);
    for (size_t at = start + packetSize - 188; at < out.size(); at += packetSize) {
      const auto it = added.find(Pid(out, at));
      if (it == added.end() || Pid(out, at) == kNullPid) continue;
      out[at + 3] = static_cast<uint8_t>((out[at + 3] & 0xF0) | ((out[at + 3] + it->second) & 0x0F));
    }
  }
  return out;
}

BoundaryMutant MakeBoundaryMutant(const Bytes& original, size_t readSize, std::mt19937_64& rng) {
  constexpr int kKinds = static_cast<int>(BoundaryKind::Mixed) + 1;
  const auto kind = static_cast<BoundaryKind>(Pick(rng, kKinds));
  const size_t reads = 2 + Pick(rng, 2);
  // The tail past the last boundary: up to a few packets, or none at all.
  const size_t size = reads * readSize + Pick(rng, 4) * Pick(rng, 4096);
  BoundaryMutant mutant{kind, Looped(original, size)};
  Bytes& data = mutant.bytes;
  if (data.size() > size) data.resize(size);
  if (data.empty()) return mutant;
  // From the first boundary on, so that a shift at one moves no damage away
  // from a later one.
  for (size_t n = 1; n <= reads; ++n) {
    const BoundaryKind here = kind == BoundaryKind::Mixed ? static_cast<BoundaryKind>(Pick(rng, kKinds - 1)) : kind;
    Apply(here, data, n * readSize, rng);
  }
  if (kind == BoundaryKind::Truncation || (kind == BoundaryKind::Mixed && rng() % 4 == 0)) {
    const size_t boundary = (1 + Pick(rng, reads)) * readSize;
    data.resize(std::min(data.size(), boundary - kReach + Pick(rng, 2 * kReach + 1)));
  }
  return mutant;
}

}  // namespace model_test

/*
 * Makes a damaged copy of a stream by drawing a kind of damage and applying it in place. Every
 * choice comes from the caller's generator, so the same generator state, original and donors give
 * the same mutant, and adding or dropping a draw changes all that follow. Places are mostly found
 * by scanning for a landmark from a random start and stepping a little past it. The damage
 * functions rely on non-empty data, which the dispatcher checks before calling them, with splicing
 * as the exception.
 */
#include "analyser/model/tests/session_mutants.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace model_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Gives 0 to n - 1; for n = 0 it gives 0 and draws nothing.
size_t Pick(std::mt19937_64& rng, size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; }

}  // namespace

bool IsLandmark(const Bytes& data, size_t i) {
  // The two-byte marks need a third byte as well, so the last two positions never count.
  if (i + 2 >= data.size()) return false;
  const uint8_t a = data[i], b = data[i + 1];
  return (a == 0 && b == 0 && data[i + 2] == 1) || a == 0x47 || (a == 0xFF && (b & 0xE0) == 0xE0) ||
         (a == 0x0B && b == 0x77) || (a == 'A' && b == 'V');
}

Bytes StartCodePattern(std::mt19937_64& rng) {
  static constexpr std::array<uint8_t, 26> kStartCodes = {
      0x00, 0x01, 0x09, 0x0F, 0x20, 0x67, 0x68, 0x06, 0x65, 0xAF, 0xB0, 0xB2, 0xB3,
      0xB5, 0xB6, 0xB7, 0xB8, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xE0, 0x0D};
  switch (Pick(rng, 6)) {
    case 0:
    case 1: return {0x00, 0x00, 0x01, kStartCodes[Pick(rng, kStartCodes.size())]};
    // Braced values are evaluated left to right, so the draws reach the bytes in a fixed order.
    // The masks keep the transport error and scrambling bits clear, and 0x10 keeps the payload
    // flag set.
    case 2: return {0x47, static_cast<uint8_t>(rng() & 0x5F), static_cast<uint8_t>(rng()), static_cast<uint8_t>(0x10 | (rng() & 0x2F))};
    case 3: return {0xFF, static_cast<uint8_t>(0xF0 | (rng() & 0x0F)), static_cast<uint8_t>(rng())};
    case 4: return {0x0B, 0x77, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    default: return {'A', 'V', static_cast<uint8_t>(1 + Pick(rng, 2)), static_cast<uint8_t>(rng()), 0x55};
  }
}

namespace {

// A run length: mostly short, now and then long enough to cover a whole
// unit or packet.
size_t RunLength(std::mt19937_64& rng) { return 1 + Pick(rng, rng() % 4 == 0 ? 8192 : 48); }

// The first landmark at or after a random place (wrapping round); a random
// place when the data has none.
size_t NearLandmark(const Bytes& data, std::mt19937_64& rng) {
  // With 100 bytes, a start of 90 and the only landmark at 10, the scan visits 90 to 99 and then 0
  // to 10.
  const size_t start = Pick(rng, data.size());
  for (size_t n = 0; n < data.size(); ++n) {
    const size_t i = (start + n) % data.size();
    if (IsLandmark(data, i)) return i;
  }
  return start;
}

// Just after a landmark three times in four, anywhere otherwise.
size_t Position(const Bytes& data, std::mt19937_64& rng) {
  // The size() - 1 below would wrap on empty data. For other data the result is a valid index,
  // which the callers use unchecked.
  if (data.empty()) return 0;
  if (rng() % 4 != 0) return std::min(data.size() - 1, NearLandmark(data, rng) + Pick(rng, 24));
  return Pick(rng, data.size());
}

void Overwrite(Bytes& data, size_t at, const Bytes& with) {
  // Bytes that would run past the end are dropped, so the size never changes.
  for (size_t i = 0; i < with.size() && at + i < data.size(); ++i) data[at + i] = with[i];
}

void FlipBits(Bytes& data, std::mt19937_64& rng) {
  const size_t at = Position(data, rng);
  // One to eight flips within 16 bytes of the place, held to the last byte near the end. Two flips
  // of the same bit cancel out.
  for (size_t i = 0, n = 1 + Pick(rng, 8); i < n; ++i)
    data[std::min(data.size() - 1, at + Pick(rng, 16))] ^= static_cast<uint8_t>(1u << Pick(rng, 8));
}

void FillRun(Bytes& data, uint8_t value, std::mt19937_64& rng) {
  const size_t at = Position(data, rng);
  Overwrite(data, at, Bytes(RunLength(rng), value));
}

void StartCodeRun(Bytes& data, std::mt19937_64& rng) {
  const Bytes pattern = StartCodePattern(rng);
  Bytes run;
  const size_t gap = Pick(rng, 3) == 0 ? Pick(rng, 200) : 0;  // payload bytes between the repeats
  // One run in three may have up to 64 repeats, the others up to 3. A 4-byte pattern with a gap of
  // 100, repeated 3 times, makes 312 bytes.
  for (size_t i = 0, n = 1 + Pick(rng, rng() % 3 == 0 ? 64 : 3); i < n; ++i) {
    run.insert(run.end(), pattern.begin(), pattern.end());
    // Each gap is filled with one repeated random value; the draw happens even when the gap is 0.
    run.resize(run.size() + gap, static_cast<uint8_t>(rng()));
  }
  const size_t at = Position(data, rng);
  if (rng() % 2) Overwrite(data, at, run);
  else data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
}

void Truncate(Bytes& data, std::mt19937_64& rng) {
  // One time in eight at most 63 bytes stay. Otherwise the cut is at a valid index, so at least
  // one byte goes; either way the result may be empty.
  data.resize(rng() % 8 == 0 ? std::min(data.size(), Pick(rng, 64)) : Position(data, rng));
}

void Splice(Bytes& data, const Bytes& donor, std::mt19937_64& rng) {
  if (donor.empty()) return;
  const size_t at = Position(data, rng);
  const size_t from = Position(donor, rng);
  // The donor is never the buffer being changed, even when it is the original, because MakeMutant
  // works on a copy. The iterator therefore survives the resizing below.
  const auto first = donor.begin() + static_cast<std::ptrdiff_t>(from);
  switch (Pick(rng, 3)) {
    case 0:  // this stream's head, the donor's tail
      data.resize(at);
      data.insert(data.end(), first, donor.end());
      break;
    case 1: {  // a piece of the donor put in between
      // from is a valid donor index, so the piece has at least one byte.
      const size_t n = std::min(donor.size() - from, 1 + Pick(rng, 65536));
      data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), first, first + static_cast<std::ptrdiff_t>(n));
      break;
    }
    default: {  // a piece of the donor written over this stream
      const size_t n = std::min(donor.size() - from, 1 + Pick(rng, 65536));
      Overwrite(data, at, Bytes(first, first + static_cast<std::ptrdiff_t>(n)));
      break;
    }
  }
}

void DuplicateChunk(Bytes& data, std::mt19937_64& rng) {
  const size_t from = Position(data, rng);
  // Copied out first, since inserting into data invalidates iterators into it.
  const Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(from),
                    data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), from + RunLength(rng))));
  // Half the time the copies land right before the source chunk, giving back-to-back repeats.
  const size_t at = rng() % 2 ? from : Position(data, rng);
  for (size_t i = 0, n = 1 + Pick(rng, 3); i < n; ++i)
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

void RemoveChunk(Bytes& data, std::mt19937_64& rng) {
  const size_t at = Position(data, rng);
  // At least one byte goes, and a run reaching past the end stops there.
  const size_t n = std::min(data.size() - at, RunLength(rng));
  data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// The bytes 3 to 12 after a landmark hold the lengths of most headers:
// PES_packet_length and PES_header_data_length, adaptation_field_length,
// pointer_field and section_length, aac_frame_length, frmsizecod, a PVA
// length. One or two of them get an extreme, off-by-one or random value.
void CorruptLength(Bytes& data, std::mt19937_64& rng) {
  const size_t at = NearLandmark(data, rng) + 3 + Pick(rng, 10);
  for (size_t i = 0, n = 1 + Pick(rng, 2); i < n && at + i < data.size(); ++i) {
    uint8_t& b = data[at + i];
    switch (Pick(rng, 6)) {
      case 0: b = 0x00; break;
      case 1: b = 0xFF; break;
      case 2: b = rng() % 2 ? 0x7F : 0x80; break;
      // Unsigned bytes wrap: 0xFF becomes 0x00 here, and 0x00 becomes 0xFF in the next case.
      case 3: ++b; break;
      case 4: --b; break;
      default: b = static_cast<uint8_t>(rng()); break;
    }
  }
}

void Apply(MutantKind kind, Bytes& data, std::span<const Bytes* const> donors, std::mt19937_64& rng) {
  // An earlier step of a mixed mutant may have emptied the data. Only a splice can work on that,
  // by bringing in donor bytes.
  if (data.empty() && kind != MutantKind::Splice) return;
  switch (kind) {
    case MutantKind::BitFlips:
      for (size_t i = 0, n = 1 + Pick(rng, 4); i < n; ++i) FlipBits(data, rng);
      break;
    case MutantKind::ZeroRun: FillRun(data, 0x00, rng); break;
    case MutantKind::OnesRun: FillRun(data, 0xFF, rng); break;
    case MutantKind::StartCodeRun: StartCodeRun(data, rng); break;
    case MutantKind::Truncation: Truncate(data, rng); break;
    case MutantKind::Splice:
      if (!donors.empty()) Splice(data, *donors[Pick(rng, donors.size())], rng);
      break;
    case MutantKind::DuplicatedChunk: DuplicateChunk(data, rng); break;
    case MutantKind::RemovedChunk: RemoveChunk(data, rng); break;
    case MutantKind::CorruptLength:
      for (size_t i = 0, n = 1 + Pick(rng, 3); i < n; ++i) CorruptLength(data, rng);
      break;
    // MakeMutant expands this kind itself and does not pass it on.
    case MutantKind::Mixed: break;
  }
}

}  // namespace

const char* MutantKindName(MutantKind kind) {
  switch (kind) {
    case MutantKind::BitFlips: return "bit flips";
    case MutantKind::ZeroRun: return "zero run";
    case MutantKind::OnesRun: return "0xFF run";
    case MutantKind::StartCodeRun: return "start-code run";
    case MutantKind::Truncation: return "truncation";
    case MutantKind::Splice: return "splice";
    case MutantKind::DuplicatedChunk: return "duplicated chunk";
    case MutantKind::RemovedChunk: return "removed chunk";
    case MutantKind::CorruptLength: return "corrupt length";
    case MutantKind::Mixed: return "mixed";
  }
  return "?";
}

Mutant MakeMutant(const Bytes& original, std::span<const Bytes* const> donors, std::mt19937_64& rng) {
  // Relies on Mixed being the last enumerator: the ten kinds are 0 to 9, and drawing from kKinds -
  // 1 gives 0 to 8, which leaves Mixed out.
  constexpr int kKinds = static_cast<int>(MutantKind::Mixed) + 1;
  Mutant mutant{static_cast<MutantKind>(Pick(rng, kKinds)), original};
  if (mutant.kind != MutantKind::Mixed) {
    Apply(mutant.kind, mutant.bytes, donors, rng);
  } else {
    // Two to five rounds, each damaging the result of the one before; a kind may come up again.
    for (size_t i = 0, n = 2 + Pick(rng, 4); i < n; ++i)
      Apply(static_cast<MutantKind>(Pick(rng, kKinds - 1)), mutant.bytes, donors, rng);
  }
  return mutant;
}

}  // namespace model_test

/*
 * Keeps decoding time stamps in a ring that AddDts overwrites oldest first and DtsAt searches by
 * packet offset.
 */
#include "outside/quellmar/pes_starts.h"

namespace quellmar {

void PesStarts::AddDts(int64_t pesOffset, int64_t dts) { dts_[count_++ % kKept] = {pesOffset, dts}; }

std::optional<int64_t> PesStarts::DtsAt(int64_t pesOffset) const {
  const size_t kept = count_ < kKept ? count_ : kKept;
  // Newest first, so the later of two records for one offset wins.
  for (size_t i = 1; i <= kept; ++i) {
    const auto& [offset, dts] = dts_[(count_ - i) % kKept];
    if (offset == pesOffset) return dts;
  }
  return std::nullopt;
}

void PesStarts::ClearStarts() {
  CStreamState::ClearStarts();
  count_ = 0;
}

}  // namespace quellmar

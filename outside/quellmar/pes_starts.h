#pragma once
// A delivered stream's packet starts as the index builder keeps them, and
// the decoding time stamps of its recent PES packets: the picture that
// takes a packet's presentation stamp takes the decoding stamp beside it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "indexbuilder/spl_variant/packet_starts.h"

namespace quellmar {

class PesStarts : public CStreamState {
 public:
  using CStreamState::CStreamState;

  // The PES packet placed at pesOffset (as PesStartOf gives it) carries
  // this DTS (90 kHz).
  void AddDts(int64_t pesOffset, int64_t dts);
  std::optional<int64_t> DtsAt(int64_t pesOffset) const;
  void ClearStarts() override;

 private:
  // Pictures take their stamps within a few packets of reading them.
  static constexpr size_t kKept = 32;
  std::pair<int64_t, int64_t> dts_[kKept] = {};
  size_t count_ = 0;  // records written; the newest kKept are kept
};

}  // namespace quellmar

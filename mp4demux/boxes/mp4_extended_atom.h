#pragma once
// 'uuid': a box of a user-defined kind. Reading steps over its payload;
// nothing of it is kept. Writing puts out one of three user-data forms,
// chosen by a kind code: 'auth' (a metadata list with the tool, the title
// and the date), 'h264' or 'mpg4' (a profile record) and 'trak' (a short
// per-track list). The clock that dates the 'auth' form can be replaced.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4ExtendedAtom : public CMP4BaseAtom {
 public:
  // The local time at which a box is written.
  using Clock = std::function<std::tm()>;

  CMP4ExtendedAtom() : CMP4BaseAtom(FourCC("uuid")) {}
  explicit CMP4ExtendedAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  HRESULT Read(CMP4BaseStream& stream) override;

  void SetKind(uint32_t kind) { kind_ = kind; }
  void SetTitle(std::u16string title) { title_ = std::move(title); }
  // Values 1 to 6 of the profile record (3 and 4 are written as 16 bits).
  void SetValue(int n, uint32_t value) {
    if (n >= 1 && n <= 6) values_[n - 1] = value;
  }
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 protected:
  uint64_t PayloadSize() override { return Payload().size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  std::vector<uint8_t> Payload() const;

  uint32_t kind_ = 0;
  std::u16string title_;
  uint32_t values_[6] = {};
  Clock clock_;
};

}  // namespace mp4demux

#pragma once
// 'ftyp': the major brand, its version and the compatible brands.

#include <vector>

#include "mp4demux/boxes/mp4_base_atom.h"

namespace mp4demux {

class CMP4FileTypeAtom : public CMP4BaseAtom {
 public:
  CMP4FileTypeAtom() : CMP4BaseAtom(FourCC("ftyp")) {}
  explicit CMP4FileTypeAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}
  // A brand area that is not a multiple of 4 bytes fails.
  HRESULT Read(CMP4BaseStream& stream) override;

  uint32_t GetMajorBrand() const { return majorBrand_; }
  uint32_t GetMinorVersion() const { return minorVersion_; }
  const std::vector<uint32_t>& GetCompatibleBrands() const { return brands_; }
  uint32_t GetCompatibleBrandCount() const { return static_cast<uint32_t>(brands_.size()); }
  void SetMajorBrand(uint32_t brand) { majorBrand_ = brand; }
  void SetMinorVersion(uint32_t version) { minorVersion_ = version; }
  void AddCompatibleBrand(uint32_t brand) { brands_.push_back(brand); }

 protected:
  uint64_t PayloadSize() override { return 8 + 4 * brands_.size(); }
  HRESULT WritePayload(CMP4BaseStream& s) override;

 private:
  uint32_t majorBrand_ = 0;
  uint32_t minorVersion_ = 0;
  std::vector<uint32_t> brands_;
};

}  // namespace mp4demux

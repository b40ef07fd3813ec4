/*
 * Turns numeric VC-1 header values into constant strings for descriptions. Picture types go
 * through a switch on the Ptype constants; the other values index a table through one shared
 * lookup. The results are string literals, so a caller has nothing to free and may keep the
 * pointers.
 */
#include "spl/vc1/vc1_names.h"

#include <cstddef>

#include "spl/vc1/vc1_hdr_picture_layer.h"

namespace SPL_VC1 {

namespace {

template <std::size_t N>
const char* Lookup(const char* const (&names)[N], uint32_t value, const char* other) {
  // The range test comes first so that names[value] is not read past the table. A null entry marks
  // a gap: profile 2 gives "Unknown" through its null entry, profile 4 through the range test.
  return value < N && names[value] ? names[value] : other;
}

constexpr const char* kProfiles[] = {"Simple", "Main", nullptr, "Advanced"};
constexpr const char* kFrameCodingModes[] = {"Progressive", nullptr, "Frame-interlace", "Field-interlace"};
constexpr const char* kFieldPairTypes[] = {"I / I", "I / P", "P / I", "P / P", "B / B", "B / BI", "BI / B", "BI / BI"};
constexpr const char* kMvModeCodes[] = {"1", "01", "001", "0000", "0001"};
constexpr const char* kMvMode2Codes[] = {"1", "01", "001", "000"};
constexpr const char* kIntCompFieldCodes[] = {"1", "00", "01"};

}  // namespace

const char* ProfileName(uint8_t profile) { return Lookup(kProfiles, profile, "Unknown"); }

const char* FrameCodingModeName(uint8_t fcm) { return Lookup(kFrameCodingModes, fcm, "Unknown"); }

const char* PictureTypeCodeName(uint8_t ptype) {
  switch (ptype) {
    case Ptype_P:
      return "P";
    case Ptype_B:
      return "B";
    case Ptype_I:
      return "I";
    case Ptype_BI:
      return "BI";
    case Ptype_Skipped:
      return "Skipped";
    default:
      return "Unknown";
  }
}

const char* FieldPairTypeName(uint8_t fptype) { return Lookup(kFieldPairTypes, fptype, "Unknown"); }

const char* MvModeCode(uint8_t mvmode) { return Lookup(kMvModeCodes, mvmode, "?"); }

const char* MvMode2Code(uint8_t mvmode2) { return Lookup(kMvMode2Codes, mvmode2, "?"); }

const char* IntCompFieldCode(uint8_t intcompfield) { return Lookup(kIntCompFieldCodes, intcompfield, "?"); }

}  // namespace SPL_VC1

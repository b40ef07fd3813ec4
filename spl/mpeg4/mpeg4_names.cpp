/*
 * Turns numeric header values into fixed display strings. Small, dense value ranges use arrays
 * indexed by the value itself, through a bounds-checked Lookup; the sparse profile and level codes
 * use a sorted table and a binary search. The functions return pointers to string literals, so the
 * result is never null, stays valid for the whole run and must not be freed.
 */
#include "spl/mpeg4/mpeg4_names.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace SPL_MPEG4 {

namespace {

// The position is the value, so an entry inserted in the middle would shift every later name.
// Index 18, the last, corresponds to kFineGranularityScalable.
constexpr const char* kVideoObjectTypes[] = {
    "Unknown",
    "Simple Object Type",
    "Simple Scalable Object Type",
    "Core Object Type",
    "Main Object Type",
    "N-bit Object Type",
    "Basic Anim. 2D Texture",
    "Anim. 2D Mesh",
    "Simple Face",
    "Still Scalable Texture",
    "Advanced Real Time Simple",
    "Core Scalable",
    "Advanced Coding Efficiency",
    "Advanced Scalable Texture",
    "Simple FBA",
    "Simple Studio",
    "Core Studio",
    "Advanced Simple",
    "Fine Granualarity Scalable",
};

// In the order of E_VolShape, 0 to 3.
constexpr const char* kShapes[] = {"SHAPE_RECTANGULAR", "SHAPE_BINARY", "SHAPE_BINARY_ONLY", "SHAPE_GRAYSCALE"};

// Index 0 is a filler that keeps the real types at 1 to 5, as in E_VisualObjectType.
constexpr const char* kVisualObjectTypes[] = {"reserved", "video ID", "still texture ID", "mesh  ID", "FBA ID",
                                              "3D mesh  ID"};

// In the order of E_VopCodingType, 0 to 3.
constexpr const char* kVopCodingTypes[] = {"I", "P", "B", "S"};

// One code with its name. The codes have gaps, such as 3 to 8 or 245 to 247, so each entry carries
// its value instead of relying on its position.
struct ProfileAndLevel {
  // The search key; entries must stay in ascending order of it, without duplicates, or the binary
  // search can miss codes that are present.
  uint8_t value;
  const char* name;
};

// Sorted by value.
constexpr ProfileAndLevel kProfilesAndLevels[] = {
    {0, "reserved"},
    {1, "Simple Profile/Level 1"},
    {2, "Simple Profile/Level 2"},
    {3, "Simple Profile/Level 3"},
    {8, "Simple Profile/Level 0"},
    {16, "Simple Scalable Profile/Level 0"},
    {17, "Simple Scalable Profile/Level 1"},
    {18, "Simple Scalable Profile/Level 2"},
    {33, "Core Profile/Level 1"},
    {34, "Core Profile/Level 2"},
    {50, "Main Profile/Level 2"},
    {51, "Main Profile/Level 3"},
    {52, "Main Profile/Level 4"},
    {66, "N-bit Profile/Level 2"},
    {81, "Scalable Texture Profile/Level 1"},
    {97, "Simple Face Animation Profile/Level 1"},
    {98, "Simple Face Animation Profile/Level 2"},
    {113, "Basic Animated Texture Profile/Level 1"},
    {114, "Basic Animated Texture Profile/Level 2"},
    {129, "Hybrid Profile/Level 1"},
    {130, "Hybrid Profile/Level 2"},
    {145, "Advanced Real Time Simple Profile/Level 1"},
    {146, "Advanced Real Time Simple Profile/Level 2"},
    {147, "Advanced Real Time Simple Profile/Level 3"},
    {148, "Advanced Real Time Simple Profile/Level 4"},
    {161, "Core Scalable Profile/Level 1"},
    {162, "Core Scalable Profile/Level 2"},
    {163, "Core Scalable Profile/Level 3"},
    {177, "Advanced Coding Efficiency Profile/Level 1"},
    {178, "Advanced Coding Efficiency Profile/Level 2"},
    {179, "Advanced Coding Efficiency Profile/Level 3"},
    {180, "Advanced Coding Efficiency Profile/Level 4"},
    {193, "Advanced Core Profile/Level 1"},
    {194, "Advanced Core Profile/Level 2"},
    {209, "Advanced Scalable Texture/Level 1"},
    {210, "Advanced Scalable Texture/Level 2"},
    {211, "Advanced Scalable Texture/Level 3"},
    {225, "Simple Studio Profile/Level 1"},
    {226, "Simple Studio Profile/Level 2"},
    {227, "Simple Studio Profile/Level 3"},
    {228, "Simple Studio Profile/Level 4"},
    {229, "Core Studio Profile/Level 1"},
    {230, "Core Studio Profile/Level 2"},
    {231, "Core Studio Profile/Level 3"},
    {232, "Core Studio Profile/Level 4"},
    {240, "Advanced Simple Profile/Level 0"},
    {241, "Advanced Simple Profile/Level 1"},
    {242, "Advanced Simple Profile/Level 2"},
    {243, "Advanced Simple Profile/Level 3"},
    {244, "Advanced Simple Profile/Level 4"},
    {245, "Advanced Simple Profile/Level 5"},
    {247, "Advanced Simple Profile/Level 3b"},
    {248, "Fine Granularity Scalable Profile/Level 0"},
    {249, "Fine Granularity Scalable Profile/Level 1"},
    {250, "Fine Granularity Scalable Profile/Level 2"},
    {251, "Fine Granularity Scalable Profile/Level 3"},
    {252, "Fine Granularity Scalable Profile/Level 4"},
    {253, "Fine Granularity Scalable Profile/Level 5"},
};

// N is deduced from the array, so the bound follows the table when entries are added. With the
// four shapes, value 3 gives the last name and value 4 gives other.
template <std::size_t N>
const char* Lookup(const char* const (&names)[N], uint32_t value, const char* other) {
  return value < N ? names[value] : other;
}

}  // namespace

const char* VideoObjectTypeName(uint8_t indication) { return Lookup(kVideoObjectTypes, indication, "Unknown"); }

const char* VideoObjectLayerShapeName(uint8_t shape) { return Lookup(kShapes, shape, "Unknown"); }

// Values past the table get the same text as index 0, so 0 and 6 both read "reserved".
const char* VisualObjectTypeName(uint8_t type) { return Lookup(kVisualObjectTypes, type, "reserved"); }

const char* VopCodingTypeName(uint8_t type) { return Lookup(kVopCodingTypes, type, "Unknown"); }

// Finds the first entry not below the code, then checks that it is an exact match. Code 4 lands on
// the entry for 8 and gives "Unknown"; code 8 lands on the same entry and gives its name.
const char* ProfileAndLevelName(uint8_t indication) {
  const auto* end = std::end(kProfilesAndLevels);
  const auto* it = std::lower_bound(std::begin(kProfilesAndLevels), end, indication,
                                    [](const ProfileAndLevel& e, uint8_t v) { return e.value < v; });
  // The end test has to come first: for 254 or 255 the search runs past the last entry, 253, and
  // there is nothing to dereference.
  return it != end && it->value == indication ? it->name : "Unknown";
}

}  // namespace SPL_MPEG4

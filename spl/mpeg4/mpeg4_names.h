#pragma once
// Names of MPEG-4 visual header values, for descriptions. Every lookup
// answers for any value: values outside a table get "Unknown" (or
// "reserved" where the standard reserves them).

#include <cstdint>

namespace SPL_MPEG4 {

// video_object_type_indication (Table 6-10).
const char* VideoObjectTypeName(uint8_t indication);
// video_object_layer_shape: "SHAPE_RECTANGULAR" … "SHAPE_GRAYSCALE".
const char* VideoObjectLayerShapeName(uint8_t shape);
// visual_object_type (Table 6-5); "reserved" outside 1 to 5.
const char* VisualObjectTypeName(uint8_t type);
// profile_and_level_indication (Annex G).
const char* ProfileAndLevelName(uint8_t indication);
// vop_coding_type: "I", "P", "B", "S".
const char* VopCodingTypeName(uint8_t type);

}  // namespace SPL_MPEG4

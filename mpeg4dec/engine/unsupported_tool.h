#pragma once
// The coding tools the engine does not decode. A picture that uses one is
// skipped whole rather than decoded wrongly; callers learn which tools
// their stream asked for as a mask of ToolBit values.

#include <cstdint>

namespace mpeg4dec {

enum class UnsupportedTool : int32_t { None = 0, PbFrames, ArithmeticCoding, DeblockingFilter, RectangularSlices,
                                       ModifiedQuantisation, ReferencePictureSelection, IndependentSegments,
                                       ReferenceResampling, ReducedResolution, PictureType, AdvancedPrediction,
                                       ArbitrarySliceOrderWithOverlap };

constexpr uint32_t ToolBit(UnsupportedTool tool) { return 1u << static_cast<uint32_t>(tool); }

}  // namespace mpeg4dec

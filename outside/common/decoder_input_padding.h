#pragma once
// The bytes libavcodec's parsers may read past the end of their input
// (AV_INPUT_BUFFER_PADDING_SIZE). A sample whose buffer has this many zero
// bytes after its data can be parsed where it is, without a padded copy.

#include <cstddef>

namespace outside {

inline constexpr size_t kDecoderInputPadding = 64;

}  // namespace outside

/*
 * Maps an output FOURCC to its type code and bit depth by searching a constant table.
 */
#include "mpeg4dec/engine/decoder_commands.h"

namespace mpeg4dec {

OutputType OutputTypeOf(uint32_t fourcc) {
  struct Row {
    uint32_t fourcc;
    OutputType type;
  };
  // Codes above 4 are the RGB formats, and DecoderEngine::Open takes those as bottom-up, so
  // renumbering rows would change picture orientation.
  static constexpr Row rows[] = {
      {MakeFourCC('I', '4', '2', '0'), {0, 12}}, {MakeFourCC('Y', 'V', '1', '2'), {1, 12}},
      {MakeFourCC('Y', 'U', 'Y', '2'), {2, 16}}, {MakeFourCC('Y', 'U', 'Y', 'V'), {3, 16}},
      {MakeFourCC('U', 'Y', 'V', 'Y'), {4, 16}}, {MakeFourCC('B', 'G', 'R', '4'), {5, 32}},
      {MakeFourCC('B', 'G', 'R', '3'), {6, 24}}, {MakeFourCC('R', '5', '5', '5'), {7, 16}},
      {MakeFourCC('R', '5', '6', '5'), {8, 16}},
  };
  for (const Row& row : rows)
    if (row.fourcc == fourcc) return row.type;
  return {1, 12};
}

}  // namespace mpeg4dec

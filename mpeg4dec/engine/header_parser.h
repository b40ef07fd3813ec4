#pragma once
// The header half of a decoder core: the reader, the layer, VOP, GOV and
// short-header state, and the parsers that fill them from the stream.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/frame_info.h"
#include "mpeg4dec/engine/frame_period.h"
#include "mpeg4dec/engine/header_state.h"
#include "mpeg4dec/engine/unsupported_tool.h"
#include "mpeg4dec/engine/vlc_tables.h"
#include "spl/mpeg4/mpeg4_field_b_vops.h"

namespace mpeg4dec {

// Largest picture side the engine allocates stores for.
constexpr int32_t kMaxPictureSide = 4096;

// The start-code search mode of the reader.
enum StreamMode : int32_t { kStreamModeNone = 0, kStreamModeMpeg4 = 1, kStreamModeShortHeader = 2 };

class HeaderParser {
 public:
  HeaderParser();
  ~HeaderParser();
  HeaderParser(const HeaderParser&) = delete;
  HeaderParser& operator=(const HeaderParser&) = delete;

  // Each parser starts with the start code prefix consumed and the start
  // code value as the next 8 bits (short header: after the 22-bit code).
  void ParseVisualObjectSequence();
  void ParseVideoObject();
  void ParseUserData();
  // false: the layer is refused; the previous layer stays in force.
  bool decodeVOLHead();
  void ParseGroupOfVop();
  // 1 coded VOP read completely; 0 with vopError for a broken header; 0
  // without vopError for a not-coded VOP (and a complexity-estimation error).
  int decodeVOPHead();
  // false: forbidden source format or a malformed PLUSPTYPE.
  bool video_plane_with_short_header();
  // Layers with shape carry no picture size: the picture grows to cover the
  // window of every coded VOP read, whole macroblocks included, from the
  // picture's top-left corner. An empty window, one that lies above or left
  // of that corner, or one past the largest picture leaves the size alone
  // (such a VOP cannot be placed). True when the size changed.
  bool CoverVopWindow();

  CoreBitReader reader;
  int32_t streamMode = kStreamModeNone;
  int32_t shortVideoHeader = 0;
  int32_t vopError = 0;

  LayerState layer;
  VopState vop;
  GovState gov;
  // Learnt from the VOP times of the layer, for field direct mode.
  FramePeriod framePeriod;
  // The B-VOPs of an interlaced layer FFmpeg shows (the current VOP's
  // answer in vop.shownByFieldTimes).
  SPL_MPEG4::FieldBVops fieldBVops;
  ShortHeaderState shortHeader;
  // Why the current picture is not handed to the picture decoder: the
  // first tool it uses that the engine does not decode; every such tool
  // of it, as ToolBit values.
  UnsupportedTool unsupported = UnsupportedTool::None;
  uint32_t unsupportedTools = 0;
  void NoteUnsupported(bool used, UnsupportedTool tool) {
    if (!used) return;
    if (unsupported == UnsupportedTool::None) unsupported = tool;
    unsupportedTools |= ToolBit(tool);
  }

  uint8_t vosSeen = 0, profile_and_level_indication = 0;
  int32_t video_object_id = 0;
  std::array<uint8_t, 256> userData{};
  int32_t userDataLength = 0;

  // Picture size in effect, the one before the last header, and the size
  // of the output (taken from the first layer while it is unset).
  int32_t width = 0, height = 0, previousWidth = 0, previousHeight = 0;
  int32_t outputWidth = 0, outputHeight = 0;
  bool sizeChanged = false;
  // Status bits of the current push: 0x100 a layer, 0x800 a picture header.
  uint32_t statusFlags = 0;

  VolSummary volSummary{};
  VopSummary vopSummary{};
  ShortHeaderSummary shortHeaderSummary{};

  const SharedVlcTables* tables = nullptr;

 private:
  bool ReadVopWindow();
  int FinishVopHeader(int type);
  int ParsePlusPtype();
  void ApplySourceFormat(int32_t code);
  void DecodeSpriteTrajectory();
  bool ReadComplexityEstimates();
  void FillVolSummary();
  void FillVopSummary();
  bool ReadMatrix(std::array<uint8_t, 64>& raster, std::array<uint8_t, 64>& coded);
};

// The resync marker length of a VOP: I 17 bits, P and S 16 + forward f_code,
// B 16 + the larger f_code but at least 18, binary-only layers 17.
int ResyncMarkerLength(int codingType, int fcodeForward, int fcodeBackward, bool binaryOnly);

// The warping vectors of `points` sprite points (du, dv each: dmv_length,
// dmv_code and a marker that is not checked), as S-VOP headers and their
// copies in video packet headers carry them. `error` is set when a length
// does not decode.
void ReadWarpingPoints(CoreBitReader& reader, const VlcTable& dmvLength, int points, WarpingPoint* out, int32_t& error);

}  // namespace mpeg4dec

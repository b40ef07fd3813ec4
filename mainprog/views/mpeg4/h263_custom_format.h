#pragma once
// Whether an H.263 picture header carries a custom picture size. The
// engine reports the custom format of PLUSPTYPE's optional part as
// source format 6 with PWI and PHI filled; 7 (extended PTYPE) only counts
// when both sizes were filled too.

#include "mpeg4dec/engine/frame_info.h"

inline bool H263CustomFormat(const mpeg4dec::ShortHeaderSummary& h) {
  if (!h.plusptype) return false;
  return h.source_format == 6 ||
         (h.source_format == 7 && h.picture_width_indication != 0 && h.picture_height_indication != 0);
}

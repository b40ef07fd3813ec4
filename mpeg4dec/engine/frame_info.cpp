#include "mpeg4dec/engine/frame_info.h"

namespace mpeg4dec {

void EstimateH263ProfileLevel(ShortHeaderSummary& s, int width, int height) {
  int profile = 0;
  if (s.advanced_intra_coding || s.deblocking_filter || s.modified_quantization) profile = 1;
  if (s.advanced_prediction) profile = 2;
  if (s.slice_structured) profile = 3;
  if (s.unrestricted_motion_vectors && s.uui == 2) profile = 5;
  if (s.reference_picture_resampling || (s.plusptype && s.picture_coding_type > 1)) profile = 8;
  s.profile = profile;

  // Picture rate in hundredths of a picture per second: the custom clock is
  // 1 800 000 / (divisor x (1000 + conversion code)) Hz; a divisor of 0
  // names no clock and keeps the standard one.
  int64_t r = 2997;
  if (s.custom_pcf && s.clock_divisor > 0)
    r = 180000000LL / (int64_t{s.clock_divisor} * (1000 + s.clock_conversion_code));
  const int w = width, h = height;
  int level = 10;
  if (w <= 176 && h <= 144 && r <= 1497) level = 10;
  else if ((w <= 176 && h <= 144 && r <= 2997) || (w <= 352 && h <= 288 && r <= 1497)) level = 20;
  else if (w <= 352 && h <= 288 && r <= 2997) level = 30;
  else if (w <= 352 && ((h <= 288 && r <= 5000) || (h <= 240 && r <= 5994))) level = 50;
  else if (w <= 720 && ((h <= 288 && r < 5000) || (h <= 240 && r < 5994))) level = 60;
  else if (w <= 720 && ((h <= 576 && r < 5000) || (h <= 480 && r < 5994))) level = 70;
  s.level = level;
}

}  // namespace mpeg4dec

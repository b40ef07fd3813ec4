#include "mp4demux/boxes/mp4_time_fields.h"

#include <chrono>

namespace mp4demux {

uint64_t MP4Now() {
  // 66 years and 17 leap days lie between 1904 and 1970.
  constexpr uint64_t kSeconds1904To1970 = 2082844800;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return kSeconds1904To1970 + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace mp4demux

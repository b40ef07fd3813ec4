/*
 * Looks up the display text of a container code in a table indexed by the code itself.
 */
#include "mainprog/backend/graph/container_names.h"

#include <array>
#include <string_view>

std::string ContainerTypeText(int32_t code) {
  // Codes 4, 8-11, 14 and 16-18 are the elementary streams of the codecs.
  static constexpr std::array<std::string_view, 22> kNames = {
      "UNKNOWN", "SS", "PS", "TS",  "ES",          "PVA", "MPEG2 Audio", "AC3",  "ES",  "ES",  "ES",
      "ES",      "MP4", "AAC", "ES", "MPEG1 Audio", "ES",  "ES",          "ES",   "VSSH", "PCM", "DVDSUB"};
  // A negative code gets the empty string too; 12 gives "MP4" and 22 is already outside.
  if (code < 0 || code >= static_cast<int32_t>(kNames.size())) return {};
  return std::string(kNames[static_cast<size_t>(code)]);
}

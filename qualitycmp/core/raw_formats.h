#pragma once
// The formats a raw source is read as: the name the settings store and the
// name the dialogs show, which says in what order the file holds its planes
// (an FFmpeg "yuv420p" file is I420).

#include <array>
#include <string>

struct RawFormatName {
  const char* stored;  // the "MediaType" setting, "YV12", "UYVY" or "YV12 R"
  const char* shown;
};

inline constexpr std::array<RawFormatName, 3> kRawFormats = {{
    {"YV12", "YV12 (Y, V, U)"},
    {"UYVY", "UYVY (U, Y, V, Y)"},
    {"YV12 R", "I420 (Y, U, V)"},
}};

// The position of a stored name in kRawFormats, -1 for none.
inline int RawFormatIndex(const std::string& stored) {
  for (size_t k = 0; k < kRawFormats.size(); ++k)
    if (stored == kRawFormats[k].stored) return static_cast<int>(k);
  return -1;
}

// The name the dialogs show for a stored name; another text as it is.
inline std::string ShownRawFormat(const std::string& stored) {
  const int k = RawFormatIndex(stored);
  return k < 0 ? stored : kRawFormats[static_cast<size_t>(k)].shown;
}

// Whether a stored name is the packed 4:2:2 format; the others are 4:2:0.
inline bool IsPackedMediaType(const std::string& stored) { return stored == "UYVY"; }

// The format the dialog names: those the open raw sources are read in
// (both, first source first, when they differ), else the stored one.
inline std::string ShownFormatsInUse(const std::string& stored, const std::string& raw1, const std::string& raw2) {
  if (raw1.empty() && raw2.empty()) return ShownRawFormat(stored);
  if (raw1.empty() || raw2.empty() || raw1 == raw2) return ShownRawFormat(raw1.empty() ? raw2 : raw1);
  return ShownRawFormat(raw1) + " / " + ShownRawFormat(raw2);
}

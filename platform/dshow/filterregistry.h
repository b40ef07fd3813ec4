#pragma once
// The filter data graph building chooses filters by, kept in the class
// registry (HKEY_CLASSES_ROOT of our store):
//   Filters                       one REG_DWORD per filter: "{clsid}" = merit
//   CLSID\{clsid}\FilterData      "Name", "Merit", "Pin0", "Pin1" …
//   SourceExtensions              ".ext" = "{clsid}" of the source to use
// A pin is one REG_SZ "name|flags|{major}/{sub};{major}/{sub}" with flags
// 1 rendered, 2 output, 4 zero, 8 many. An entry that does not read back
// whole is skipped by the readers, never trusted in part.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/types.h"

enum RegisteredPinFlags : DWORD {
  REG_PINFLAG_B_RENDERER = 0x1,
  REG_PINFLAG_B_OUTPUT = 0x2,
  REG_PINFLAG_B_ZERO = 0x4,
  REG_PINFLAG_B_MANY = 0x8,
};

struct RegisteredMediaType {
  GUID major = GUID_NULL;
  GUID sub = GUID_NULL;
  bool operator==(const RegisteredMediaType&) const = default;
};

struct RegisteredPin {
  std::string name;
  DWORD flags = 0;
  std::vector<RegisteredMediaType> types;  // empty matches every type
  bool IsOutput() const { return flags & REG_PINFLAG_B_OUTPUT; }
};

struct RegisteredFilter {
  CLSID clsid = GUID_NULL;
  std::string name;
  DWORD merit = 0;
  std::vector<RegisteredPin> pins;
};

namespace filter_registry {

std::string FormatPin(const RegisteredPin& pin);
// Null for a string that is not a whole pin entry.
std::optional<RegisteredPin> ParsePin(std::string_view text);

HRESULT RegisterFilter(const RegisteredFilter& filter);
// S_OK also when nothing was registered.
HRESULT UnregisterFilter(REFCLSID clsid);
// Null when not registered or when its data is damaged.
std::optional<RegisteredFilter> ReadFilter(REFCLSID clsid);

// Whether a registered type stands for an offered one: equal majors or
// either GUID_NULL, and the same for subtypes.
bool TypeMatches(const RegisteredMediaType& registered, const AM_MEDIA_TYPE& offered);
// Filters above MERIT_DO_NOT_USE with an input pin taking one of `offered`,
// highest merit first, then by class id text.
std::vector<RegisteredFilter> Candidates(std::span<const CMediaType> offered);

// `extension` with its dot (".mp4"); compared without regard to case.
HRESULT RegisterSourceExtension(std::string_view extension, REFCLSID clsid);
HRESULT UnregisterSourceExtension(std::string_view extension);
std::optional<CLSID> SourceForExtension(std::string_view extension);

}  // namespace filter_registry

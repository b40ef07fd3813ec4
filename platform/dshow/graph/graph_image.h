#pragma once
// The text of a saved graph, apart from any graph: its filters (class,
// name, the file a source plays, the filter's own saved parameters) and
// its connections (pins by id, the connection's media type), upstream
// first. UTF-8 lines:
//
//   VELORAN FILTER GRAPH 1
//   filter 1 {clsid} "name"
//   source "path"                 (optional, for the filter above)
//   params 0A1B…                  (optional, its IPersistStream image)
//   connect 1 "Output" 2 "Input" {major} {subtype} {formattype} 58000000…   (or - for no format)
//   end
//
// Texts are quoted with \" \\ \n \r \t and \xHH escapes; filters are
// numbered from 1 in order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

constexpr std::string_view kGraphImageFirstLine = "VELORAN FILTER GRAPH 1";
// Larger images are refused unread.
constexpr size_t kMaxGraphImageBytes = size_t(16) << 20;
// More filters than any graph of the suite holds: an image with more is
// refused rather than made.
constexpr size_t kMaxGraphImageFilters = 256;

struct GraphImageFilter {
  CLSID clsid = GUID_NULL;
  std::string name;
  std::optional<std::string> source;
  std::optional<std::vector<uint8_t>> params;
};

struct GraphImageConnection {
  size_t from = 0, to = 0;  // 0-based filter indices
  std::string fromPin, toPin;
  GUID major = GUID_NULL, subtype = GUID_NULL, formatType = GUID_NULL;
  std::vector<uint8_t> format;
};

struct GraphImage {
  std::vector<GraphImageFilter> filters;
  std::vector<GraphImageConnection> connections;
};

std::string FormatGraphImage(const GraphImage& image);
// S_OK, or VFW_E_INVALID_FILE_FORMAT for anything that is not a whole
// image: another first line, an unknown or malformed line, filters out of
// order or too many, a connection naming a filter not listed, no "end" (a
// cut file).
HRESULT ParseGraphImage(std::string_view text, GraphImage* image);

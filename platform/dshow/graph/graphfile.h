#pragma once
// Saved graphs (the comparison program's graph files): a graph's filters,
// their files and parameters and their connections as the text of
// graph_image.h, and that text loaded back into a graph.
//
// Loading creates only classes this program provides itself or that are
// registered as filters; a file naming any other class is refused before
// anything is created, since a saved graph is outside input.

#include <string>

#include "platform/com/persist.h"
#include "platform/dshow/interfaces.h"

// Whether the file starts with a graph image's first line.
bool IsGraphFile(const std::string& path);

// Writes the image of `graph` (running or not; nothing in it changes).
// `leaveOut` and its connections are not written, so the pin upstream of it
// is saved unconnected. A filter without a class id is refused
// (REGDB_E_CLASSNOTREG); a filter's own failure to save is returned.
HRESULT SaveGraph(IFilterGraph* graph, IStream* stream, IBaseFilter* leaveOut = nullptr);
// Adds the filters of an image to a stopped graph, in the image's order,
// with their parameters and files, then makes its connections with the
// saved media types. On failure everything added is removed again:
// VFW_E_INVALID_FILE_FORMAT for a garbled or cut image, REGDB_E_CLASSNOTREG
// for a class neither built in nor registered, VFW_E_NOT_FOUND for a pin
// the filter does not have, else the failing call's result.
HRESULT LoadGraph(IFilterGraph* graph, IStream* stream);

// The same through a file. Saving writes a temporary file beside `path`
// and renames it over `path` only when all went well.
HRESULT SaveGraphFile(IFilterGraph* graph, const std::string& path, IBaseFilter* leaveOut = nullptr);
HRESULT LoadGraphFile(IFilterGraph* graph, const std::string& path);

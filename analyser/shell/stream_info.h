#pragma once
// The stream information of the main dialog: four lines with the file size,
// the stream type, the overhead of a multiplex and the number of elements.

#include <cstdint>
#include <optional>
#include <string>

#include "analyser/model/element_store.h"
#include "analyser/shell/stream_table.h"

std::string StreamInfoText(int64_t fileSize, const std::string& streamType, const std::string& overhead,
                           int64_t elementCount);

// The "OverHead:" value of a multiplex: the bytes parsed that are not
// payload of the listed streams, and their share, "1 234 (5.67 %)". The
// payload is summed over the elements: the listed streams' PES packets
// (program streams) or packets (system streams) less their headers, the
// payload of the listed PIDs' packets less their PES headers (transport
// streams). Nothing for other kinds of file.
std::optional<std::string> OverheadText(const CElementStore& store, const StreamTable& table, int64_t bytesParsed);

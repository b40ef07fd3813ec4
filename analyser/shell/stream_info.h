#pragma once
// The stream information of the main dialog: four lines with the file size,
// the stream type, the overhead of a multiplex and the number of elements.

#include <cstdint>
#include <string>

std::string StreamInfoText(int64_t fileSize, const std::string& streamType, const std::string& overhead,
                           int64_t elementCount);

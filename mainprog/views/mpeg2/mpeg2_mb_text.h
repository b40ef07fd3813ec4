#pragma once
// The information text of one MPEG-2 macroblock: position, type, quantiser,
// its bits by part, coded block pattern, motion type and vectors (in half
// pixels, as stored), one "label             : value" line each.

#include <string>

#include "decoderrecords/mpeg2_records.h"

// `column`, `row`: the macroblock's place in a table `width` wide.
std::string Mpeg2MbInfoText(const mpeg2_records::Mpeg2MbInfo& mb, int column, int row, int width,
                            bool framePicture);

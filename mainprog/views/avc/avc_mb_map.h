#pragma once
// Where each macroblock record of a picture copy is shown: one slot per
// display position (display row × W + column), empty where no valid record
// lands.

#include <vector>

#include "mainprog/views/avc/avc_picture_copy.h"

using AvcMbMap = std::vector<const avc_records::AvcMbInfo*>;

// Fills `map` for `picture`. A field pair shown interleaved (interlace 1,
// interlaceView 0) takes its rows from the storage order, the top field's
// rows going to even display rows and the bottom field's to odd ones;
// otherwise each record's own row places it (plus H / 2 for the bottom
// field). A record placed outside the picture is skipped; of two records
// for one slot the later in storage order stays.
void BuildAvcMbMap(const AvcPictureCopy& picture, int interlaceView, AvcMbMap& map);

#pragma once
// Memory for the comparer's RGB pictures: the windows' displays and the
// result picture, 8 MB each at 1080p, drawn and painted once a pair.

#include <cstddef>

#include "mainprog/backend/render/render_surface.h"

// `bytes` zeroed bytes, or null when there are not that many, as
// AllocatePictureBits, with the whole 2 MiB pages inside them asked for as
// large pages: a picture's first drawing then takes a handful of page
// faults instead of one for every 4 KiB, and reading it a row at a time
// (the scaled paint) fewer address translations. Only a hint: memory the
// system keeps in small pages works the same.
PictureBits AllocateLargePictureBits(size_t bytes);

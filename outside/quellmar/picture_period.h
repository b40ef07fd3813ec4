#pragma once
// The exact picture periods of the parsing library, under the names the
// demultiplexer's clocks use.

#include "spl/picture_period.h"

namespace quellmar {

using SPL::H263PicturePeriod;
using SPL::H264PicturePeriod;
using SPL::MpegPicturePeriod;
using SPL::PicturePeriod;
using SPL::VopPicturePeriod;

}  // namespace quellmar

#pragma once
// The FourCC of the video a splitter offers, for telling the user which
// video format no decoder of the programs takes, and how they say it.

#include <string>

#include "platform/dshow/interfaces.h"

// The compression code of the first video type `pin` offers (its bitmap
// header's, else its subtype's) as four characters; empty when there is
// none or it is not printable.
std::string VideoFormatName(IPin* pin);

// "The program does not decode its video format FMP4." for `fourcc`.
std::string UndecodedVideoText(const std::string& fourcc);

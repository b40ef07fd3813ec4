#pragma once
// What the mock filter module registers: a demultiplexer that pulls an
// MPEG-4 Part 2 elementary stream from a file source and pushes one sample
// per picture (seekable in frames), and a decoder that passes the pictures
// through as YV12, registered with the input types of the suite's MPEG-4
// decoder.

#include <array>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/dshow/types.h"

namespace dshow_test {

constexpr CLSID CLSID_MockDemux = MakeGuid("{5B0E5C0A-3D0F-4F41-9E47-8C3E2A8D7F10}");
constexpr CLSID CLSID_MockDecoder = MakeGuid("{6C2D7E1B-4A8F-4B3C-A0D5-9F1E3B7C2D21}");
constexpr DWORD kMockDemuxMerit = 0x00800101;
constexpr DWORD kMockDecoderMerit = 0x00800000;

// The FOURCCs of the MPEG-4 decoder's registered input types, all
// MEDIATYPE_Video, in registration order.
constexpr std::array<std::string_view, 13> kDecoderInputFourccs = {
    "dx50", "DX50", "divx", "DIVX", "xvid", "XVID", "MP4V", "mp4v", "mp4s", "MP4S", "H263", "h263", "s263"};

}  // namespace dshow_test

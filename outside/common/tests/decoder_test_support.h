#pragma once
// Helpers for the decoders' tests: the samples of an elementary stream as
// FFmpeg's parser cut it (the packets oracle), the input type a
// demultiplexer would offer for it, and pictures compared by MD5 as the
// framemd5 oracle prints them.

#include <cstdint>
#include <string>
#include <vector>

#include "moduleconfig/interfaces.h"
#include "outside/common/outside_media_types.h"
#include "platform/dshow/mediatype.h"
#include "tests/dshow/push_source.h"

namespace outside_test {

// One sample per packet of the packets oracle, in file order, stamped
// `frameDuration` apart from 0; the first is a sync point.
std::vector<dshow_test::ScriptedSample> PacketSamples(const std::string& file, int64_t frameDuration);
// The stream cut every `size` bytes, only the first piece stamped.
std::vector<dshow_test::ScriptedSample> PiecesOf(const std::string& file, size_t size);

// The type the MPEG demultiplexer offers for the stream: its headers (all
// bytes before the first picture) in FORMAT_MPEG2Video, size from the
// streams oracle.
CMediaType InputTypeFor(const std::string& file, outside::VideoCodec codec, int64_t frameDuration);

// For each picture of the frames oracle (display order), the position of
// its packet in file order: the sample whose times it must carry.
std::vector<size_t> UnitOfEachPicture(const std::string& file);

// Hashes of a framemd5 oracle, in order.
std::vector<std::string> FrameMd5(const std::string& oracleFile);
std::string Md5Hex(const uint8_t* data, size_t size);
// A YV12 picture (Y, V, U) reordered as I420 (Y, U, V), as framemd5 hashes it.
std::vector<uint8_t> Yv12AsI420(const std::vector<uint8_t>& yv12, int width, int height);

// Sets an integer parameter as the comparison program does (pending, then
// applied); the first failure.
HRESULT StoreIntSetting(IModuleConfig* config, const GUID& id, int32_t value);

}  // namespace outside_test

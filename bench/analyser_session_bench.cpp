// The analysis session turning a large MPEG-2 video elementary stream into
// syntax elements, next to FFmpeg's MPEG-2 video parser (av_parser_parse2)
// splitting the same file into pictures in the same run. Both read the file
// from disk in 1 MiB steps.
//
// Two streams, each written to a temporary folder:
//   real:  the fixture looped to `megabytes` (default 1024);
//   dense: the fixture's headers with every picture cut after the first
//          bytes of its first slice, looped until it holds `elements` headers
//          (default 10 million): the element store under its heaviest load.
// Reported: elements per second, heap bytes per element held by the store,
// the process's peak RSS, and throughput against FFmpeg (best of 3 runs).
//
//   analyser_session_bench [megabytes] [elements] [fixture.m2v]

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "analyser/model/analysis_session.h"
#include "bench/process_memory.h"
#include "bench/looped_file.h"

namespace {

namespace fs = std::filesystem;
using looped_file::ReadFile;
using looped_file::WriteLooped;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The fixture's units with each picture's slices replaced by the first 12
// bytes of its first slice; returns the headers (units other than slices)
// it holds through *headers.
std::vector<uint8_t> DenseHeaders(const std::vector<uint8_t>& es, uint64_t* headers) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) starts.push_back(i);
  std::vector<uint8_t> out;
  *headers = 0;
  bool sliceKept = false;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t begin = starts[n];
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : es.size();
    const uint8_t code = es[begin + 3];
    const bool slice = code >= 0x01 && code <= 0xAF;
    if (slice && sliceKept) continue;
    const size_t length = slice ? std::min<size_t>(12, end - begin) : end - begin;
    out.insert(out.end(), es.begin() + static_cast<std::ptrdiff_t>(begin),
               es.begin() + static_cast<std::ptrdiff_t>(begin + length));
    sliceKept = slice;
    if (!slice) ++*headers;
    if (code == 0x00) sliceKept = false;  // a new picture keeps its first slice
  }
  return out;
}

// Bytes allocated from the heap, small blocks and mapped large ones.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct OurRun {
  double seconds;
  int64_t elements;
  double heapBytesPerElement;
};

OurRun RunSession(const std::string& path) {
  CFileInputSource source;
  CAnalysisSession session;
  CElementStore store;
  const size_t heapBefore = HeapInUse();
  const auto start = Clock::now();
  if (FAILED(source.Open(path)) || FAILED(session.Open(&source, &store))) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  const HRESULT hr = session.Parse({});
  const double seconds = Seconds(start);
  if (hr != S_FALSE) {
    std::fprintf(stderr, "the parse ended with 0x%08X\n", static_cast<unsigned>(hr));
    std::exit(1);
  }
  const int64_t elements = store.Count();
  // The session's buffer stays with the session; the rest is the store.
  const double heap = double(HeapInUse() - heapBefore) - CAnalysisSession::SessionBufferCapacity;
  return {seconds, elements, elements ? heap / double(elements) : 0};
}

// FFmpeg's parser over the same file, read in the same 1 MiB steps.
double RunFFmpeg(const std::string& path, uint64_t& pictures) {
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  if (!parser || !context) {
    std::fprintf(stderr, "cannot create FFmpeg's MPEG-2 video parser\n");
    std::exit(1);
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> chunk(CAnalysisSession::ReadChunkSize + AV_INPUT_BUFFER_PADDING_SIZE);
  pictures = 0;
  const auto start = Clock::now();
  for (bool end = false; !end;) {
    const size_t got = std::fread(chunk.data(), 1, CAnalysisSession::ReadChunkSize, file);
    end = got == 0;
    size_t at = 0;
    do {
      uint8_t* out = nullptr;
      int outSize = 0;
      const int used = av_parser_parse2(parser, context, &out, &outSize, end ? nullptr : chunk.data() + at,
                                        static_cast<int>(got - at), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      at += static_cast<size_t>(used);
      if (outSize > 0) ++pictures;
      if (end && outSize == 0) break;
    } while (at < got || end);
  }
  const double seconds = Seconds(start);
  std::fclose(file);
  av_parser_close(parser);
  avcodec_free_context(&context);
  return seconds;
}

void Compare(const char* name, const fs::path& path) {
  const double mb = double(fs::file_size(path)) / (1 << 20);
  OurRun best{1e30, 0, 0};
  double theirs = 1e30;
  uint64_t pictures = 0;
  for (int run = 0; run < 3; ++run) {
    theirs = std::min(theirs, RunFFmpeg(path.string(), pictures));
    const OurRun ours = RunSession(path.string());
    if (ours.seconds < best.seconds) best = ours;
  }
  std::printf("%s: %.1f MB, %lld elements (%.1f bytes of stream per element)\n", name, mb,
              static_cast<long long>(best.elements), mb * (1 << 20) / double(best.elements));
  std::printf("  session          %8.1f MB/s  %6.2f M elements/s  %6.1f heap bytes/element\n", mb / best.seconds,
              double(best.elements) / best.seconds / 1e6, best.heapBytesPerElement);
  std::printf("  FFmpeg parser    %8.1f MB/s  (%llu pictures)\n", mb / theirs, static_cast<unsigned long long>(pictures));
  std::printf("  ratio session/FFmpeg throughput %.2f\n", theirs / best.seconds);
  std::printf("  peak RSS so far  %ld MB\n", bench_memory::PeakRssKb() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 1024;
  const uint64_t elements = argc > 2 ? std::stoull(argv[2]) : 10'000'000;
  const std::string fixture = argc > 3 ? argv[3] : std::string(VELORAN_TESTDATA_DIR) + "/ves_mpeg2.m2v";
  const std::vector<uint8_t> es = ReadFile(fixture);
  if (es.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("analyser_session_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);

  WriteLooped(dir / "real.m2v", es, megabytes << 20);
  Compare("real (fixture looped)", dir / "real.m2v");
  fs::remove(dir / "real.m2v");

  uint64_t headers = 0;
  const std::vector<uint8_t> dense = DenseHeaders(es, &headers);
  // Each looped copy holds `headers` headers.
  WriteLooped(dir / "dense.m2v", dense, (elements + headers - 1) / headers * dense.size());
  Compare("dense (headers only)", dir / "dense.m2v");
  fs::remove_all(dir);
  return 0;
}

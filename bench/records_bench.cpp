// The outside decoders handing over their per-picture records: a graph
// (file source → Quellmar → Ostrevin or Caldrith → a renderer that asks the
// decoder for its record on every picture, as the codec views do, and reads
// every macroblock of it) playing an elementary stream written again and
// again to at least 200 MB, against FFmpeg decoding the same file to
// nowhere in the same run:
//     ffmpeg -threads 1 -i FILE -f null -
// The streams: the CIF fixtures, and 1080p ones encoded here by FFmpeg (a
// few seconds of testsrc2; MPEG-2 at 15 Mbit/s, H.264 by x264 with CABAC at
// 8 Mbit/s). Goals, in processor time (the whole graph's threads against
// FFmpeg's): Ostrevin with its records at least 0.75 of FFmpeg's speed;
// Caldrith with its records at least 0.9. The MPEG-2 macroblock walker
// alone (every picture of the same file, split beforehand) takes at most
// 0.30 of FFmpeg's time. Caldrith decodes with libavcodec as FFmpeg does
// and its records add the H.264 walker's pass on top (measured alone by
// `h264walk_bench`): on one core its speed is at most 1 / (1 + the walk's
// share of FFmpeg's time).
// Pin the whole run to one core (taskset -c N): FFmpeg inherits it.
//
//   records_bench [megabytes] [filter]   (default 200; filter: only the
//                                         rows whose name contains it)

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "decoderrecords/avc_records.h"
#include "decoderrecords/mpeg2_records.h"
#include "moduleconfig/interfaces.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "outside/ostrevin/tests/mpeg2_coded_pictures.h"
#include "outside/quellmar/quellmar_filter.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "platform/dshow/renderer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr GUID kAvcRecord = MakeGuid("{63DDB9C2-E601-42BB-BBFA-3376A2E017AF}");
constexpr GUID kMpeg2Record = MakeGuid("{81A015E4-A01F-4745-9355-5731AD89BA5F}");

ComPtr<IBaseFilter> AsFilter(CUnknown* made) {
  ComPtr<IBaseFilter> filter;
  if (made) made->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

// Asks for the record of every picture it renders and sums what a view
// would copy of it, so the record is really built.
class RecordReader : public CBaseRenderer {
 public:
  static RecordReader* Create() {
    auto* r = new RecordReader();
    r->AddRef();
    return r;
  }
  ComPtr<IModuleConfig> config;
  bool h264 = false;
  int pictures = 0, records = 0;
  int64_t checksum = 0;

  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_YV12 ? S_OK : E_FAIL;
  }
  HRESULT DoRenderSample(IMediaSample*) override {
    ++pictures;
    if (!config) return S_OK;
    VARIANT v;
    VariantInit(&v);
    if (config->GetValue(h264 ? &kAvcRecord : &kMpeg2Record, &v) != S_OK || v.vt != VT_BYREF || !v.byref) return S_OK;
    ++records;
    if (h264) {
      const auto* r = static_cast<const avc_records::AvcPictureInfo*>(v.byref);
      const size_t n = r->mbs ? size_t(r->width_mbs) * size_t(r->height_mbs) : 0;
      for (size_t i = 0; i < n; ++i) checksum += r->mbs[i].qp + r->mbs[i].mv[0].x;
    } else {
      const auto* r = static_cast<const mpeg2_records::Mpeg2PictureInfo*>(v.byref);
      const size_t n = r->mbs ? size_t(r->width_mbs) * size_t(r->height_mbs) : 0;
      for (size_t i = 0; i < n; ++i) checksum += r->mbs[i].quantiser + r->mbs[i].forward[0];
      checksum += r->picture_header.temporal_reference;
    }
    return S_OK;
  }

 private:
  RecordReader() : CBaseRenderer(GUID_NULL, "RecordReader", nullptr, nullptr) {}
};

// Plays `file` through the decoder to its end; seconds, or a negative
// value when the graph failed.
double PlayWithRecords(const fs::path& file, bool h264, RecordReader** readerOut) {
  ComPtr<IGraphBuilder> graph;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph.ReleaseAndGetVoidAddress())))
    return -1;
  HRESULT hr = S_OK;
  graph->AddFilter(AsFilter(quellmar::CQuellmarFilter::CreateInstance(nullptr, &hr)).Get(), u"Quellmar");
  ComPtr<IBaseFilter> decoder =
      AsFilter(h264 ? outside::CreateCaldrith(nullptr, &hr) : outside::CreateOstrevin(nullptr, &hr));
  graph->AddFilter(decoder.Get(), u"Decoder");
  ComPtr<RecordReader> reader;
  reader.Attach(RecordReader::Create());
  reader->h264 = h264;
  decoder->QueryInterface(IID_IModuleConfig, reader->config.ReleaseAndGetVoidAddress());
  graph->AddFilter(reader.Get(), u"Renderer");
  const std::string path = file.string();
  ComPtr<IBaseFilter> source;
  if (graph->AddSourceFilter(std::u16string(path.begin(), path.end()).c_str(), u"Source",
                             source.ReleaseAndGetAddressOf()) != S_OK)
    return -1;
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> out;
  source->EnumPins(pins.ReleaseAndGetAddressOf());
  if (pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr) != S_OK || FAILED(graph->Render(out.Get()))) return -1;
  ComPtr<IMediaFilter> timing;
  graph->QueryInterface(IID_IMediaFilter, timing.ReleaseAndGetVoidAddress());
  if (timing) timing->SetSyncSource(nullptr);
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress());
  graph->QueryInterface(IID_IMediaEvent, events.ReleaseAndGetVoidAddress());
  if (!control || !events) return -1;
  const auto start = Clock::now();
  if (FAILED(control->Run())) return -1;
  bool complete = false;
  for (;;) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (events->GetEvent(&code, &p1, &p2, 3600000) != S_OK) break;
    events->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE) complete = true;
    if (code == EC_COMPLETE || code == EC_ERRORABORT) break;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  control->Stop();
  reader->config.Reset();
  *readerOut = reader.Detach();
  return complete ? seconds : -1;
}

// Processor time of the whole process (every thread of the graph) and of
// the calling thread alone.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The machine's one-minute load, printed beside each figure: under load
// the ratios move.
double LoadAverage() {
  double load[1] = {};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

spawned::Result FfmpegDecodes(const fs::path& file) {
  return spawned::Run({"ffmpeg", "-v", "fatal", "-nostdin", "-threads", "1", "-i", file.string(), "-f", "null", "-"},
                      true);
}

bool Measure(const fs::path& file, bool h264, double goal) {
  RecordReader* reader = nullptr;
  const double cpuStart = ProcessCpuSeconds();
  const double ours = PlayWithRecords(file, h264, &reader);
  const double oursCpu = ProcessCpuSeconds() - cpuStart;
  if (ours < 0 || !reader) {
    std::fprintf(stderr, "%s: did not play to its end\n", file.c_str());
    if (reader) reader->Release();
    return false;
  }
  const spawned::Result ffmpeg = FfmpegDecodes(file);
  if (ffmpeg.status != 0) {
    std::fprintf(stderr, "ffmpeg failed\n");
    reader->Release();
    return false;
  }
  std::printf("%s: %.1f MB, %d pictures, %d records read (checksum %lld)\n", file.filename().c_str(),
              static_cast<double>(fs::file_size(file)) / 1e6, reader->pictures, reader->records,
              static_cast<long long>(reader->checksum));
  std::printf("                                           wall       processor\n");
  std::printf("  %s with GetValue on every picture: %7.3f s  %7.3f s\n", h264 ? "Caldrith" : "Ostrevin", ours, oursCpu);
  std::printf("  ffmpeg -threads 1 -i FILE -f null -:    %7.3f s  %7.3f s\n", ffmpeg.seconds, ffmpeg.cpuSeconds);
  std::printf("  speed: %.3f of ffmpeg's in processor time (goal: at least %.2f), %.3f in wall clock, load %.2f\n",
              ffmpeg.cpuSeconds / oursCpu, goal, ffmpeg.seconds / ours, LoadAverage());
  reader->Release();
  return true;
}

// The walker over every picture of the file, against FFmpeg decoding it.
bool MeasureWalker(const fs::path& file) {
  const std::vector<uint8_t> stream = looped_file::ReadFile(file.string());
  const std::vector<ostrevin_test::CodedPicture> pictures = ostrevin_test::SplitCodedPictures(stream);
  std::vector<mpeg2_records::Mpeg2MbInfo> mbs;
  int64_t macroblocks = 0, errors = 0, bits = 0;
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  for (const ostrevin_test::CodedPicture& p : pictures) {
    mbs.resize(static_cast<size_t>(p.params.width_mbs) * p.params.height_mbs);
    const ostrevin::Mpeg2WalkResult r =
        ostrevin::WalkMpeg2Picture(p.params, stream.data() + p.begin, p.end - p.begin, mbs.data());
    macroblocks += r.macroblocks;
    errors += r.errors;
    bits += mbs.empty() ? 0 : mbs.back().size_bits;
  }
  const double oursCpu = ThreadCpuSeconds() - cpuStart;
  const double ours = std::chrono::duration<double>(Clock::now() - start).count();
  const spawned::Result ffmpeg = FfmpegDecodes(file);
  if (ffmpeg.status != 0 || errors != 0 || pictures.empty()) {
    std::fprintf(stderr, "walker: ffmpeg status %d, %lld walk errors\n", ffmpeg.status, static_cast<long long>(errors));
    return false;
  }
  std::printf("%s: %zu pictures, %lld macroblocks walked (checksum %lld)\n", file.filename().c_str(), pictures.size(),
              static_cast<long long>(macroblocks), static_cast<long long>(bits));
  std::printf("                                           wall       processor\n");
  std::printf("  MPEG-2 macroblock walker alone:         %7.3f s  %7.3f s\n", ours, oursCpu);
  std::printf("  ffmpeg -threads 1 -i FILE -f null -:    %7.3f s  %7.3f s\n", ffmpeg.seconds, ffmpeg.cpuSeconds);
  std::printf("  time: %.3f of ffmpeg's in processor time (goal: at most 0.30), %.3f in wall clock, load %.2f\n",
              oursCpu / ffmpeg.cpuSeconds, ours / ffmpeg.seconds, LoadAverage());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 200;
  const std::string filter = argc > 2 ? argv[2] : "";
  RegisterBuiltinClasses();
  const fs::path dir = fs::temp_directory_path() / ("records_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  bool ok = true;
  struct Row {
    const char* name;
    bool h264;
    double goal;
    std::vector<std::string> encode;  // FFmpeg's output options of a 1080p stream; none: the fixture `name`
  };
  const std::vector<std::string> kSource = {"ffmpeg", "-v", "fatal", "-nostdin", "-y", "-f", "lavfi", "-i",
                                            "testsrc2=size=1920x1080:rate=25", "-t", "4", "-pix_fmt", "yuv420p"};
  const Row rows[] = {
      {"ves_mpeg2.m2v", false, 0.75, {}},
      {"es_h264.264", true, 0.9, {}},
      {"mpeg2_1080p.m2v", false, 0.75, {"-c:v", "mpeg2video", "-b:v", "15M", "-g", "12", "-bf", "2", "-f", "mpeg2video"}},
      {"h264_1080p_cabac.264", true, 0.9,
       {"-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-g", "50", "-bf", "2", "-f", "h264"}},
  };
  for (const Row& row : rows) {
    if (std::string(row.name).find(filter) == std::string::npos) continue;
    std::vector<uint8_t> pattern;
    if (row.encode.empty()) {
      pattern = looped_file::ReadFile(std::string(VELORAN_TESTDATA_DIR) + "/" + row.name);
    } else {
      const fs::path source = dir / (std::string("source_") + row.name);
      std::vector<std::string> args = kSource;
      args.insert(args.end(), row.encode.begin(), row.encode.end());
      args.push_back(source.string());
      if (spawned::Run(args, true).status != 0) {
        std::fprintf(stderr, "%s: the encode failed\n", row.name);
        ok = false;
        continue;
      }
      pattern = looped_file::ReadFile(source.string());
      fs::remove(source);
    }
    const fs::path file = dir / row.name;
    looped_file::WriteLooped(file, pattern, megabytes << 20);
    ok = Measure(file, row.h264, row.goal) && ok;
    if (!row.h264) ok = MeasureWalker(file) && ok;
    fs::remove(file);
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}

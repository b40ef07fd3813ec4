// The outside decoders in whole graphs (file source → Quellmar → Ostrevin or
// Caldrith → a renderer that draws nothing, no reference clock):
//
// (1) Playback of long transport streams (an MPEG-2 and an H.264 fixture
//     written again and again to at least 200 MB), from Run to end of
//     stream, against FFmpeg decoding the video to nowhere with one copy:
//         ffmpeg -threads 1 -i FILE -map 0:v:0 -f rawvideo -pix_fmt yuv420p -y /dev/null
//     goal: at least 0.95 of FFmpeg's speed (at most 1/0.95 of its time).
// (2) Frame seeking while paused at 1080 lines, as a viewer steps: the time
//     from SetPositions(N) to the renderer holding picture N, with the index
//     built by the index builder component and read by the index reader
//     component; goal: median at most 300 ms.
//
//   outside_bench [megabytes]   (default 200)
//
// One run of each side for (1) (the files are long); the streams for (2)
// are made with FFmpeg's encoders in a temporary folder.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/looped_file.h"
#include "bench/spawned.h"
#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexreader/mix_reader_if.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "outside/quellmar/quellmar_filter.h"
#include "platform/com/bstr.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "tests/dshow/null_renderer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

ComPtr<IBaseFilter> AsFilter(CUnknown* made) {
  ComPtr<IBaseFilter> filter;
  if (made) made->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

// source → Quellmar → decoder → NullRenderer, built by Render, no clock.
class DecodingGraph {
 public:
  bool Build(const fs::path& file) {
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph_.ReleaseAndGetVoidAddress())))
      return false;
    HRESULT hr = S_OK;
    graph_->AddFilter(AsFilter(quellmar::CQuellmarFilter::CreateInstance(nullptr, &hr)).Get(), u"Quellmar");
    graph_->AddFilter(AsFilter(outside::CreateOstrevin(nullptr, &hr)).Get(), u"Ostrevin");
    graph_->AddFilter(AsFilter(outside::CreateCaldrith(nullptr, &hr)).Get(), u"Caldrith");
    renderer_.Attach(dshow_test::NullRenderer::Create());
    renderer_->acceptedSubtypes = {MEDIASUBTYPE_YV12};
    graph_->AddFilter(renderer_.Get(), u"Renderer");
    const std::string path = file.string();
    ComPtr<IBaseFilter> source;
    if (graph_->AddSourceFilter(std::u16string(path.begin(), path.end()).c_str(), u"Source",
                                source.ReleaseAndGetAddressOf()) != S_OK)
      return false;
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> out;
    source->EnumPins(pins.ReleaseAndGetAddressOf());
    if (pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr) != S_OK || FAILED(graph_->Render(out.Get()))) return false;
    ComPtr<IMediaFilter> timing;
    graph_->QueryInterface(IID_IMediaFilter, timing.ReleaseAndGetVoidAddress());
    if (timing) timing->SetSyncSource(nullptr);
    graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
    graph_->QueryInterface(IID_IMediaEvent, events_.ReleaseAndGetVoidAddress());
    graph_->QueryInterface(IID_IMediaSeeking, seeking_.ReleaseAndGetVoidAddress());
    return control_ && events_ && seeking_;
  }
  ~DecodingGraph() {
    if (control_) control_->Stop();
  }
  bool RunToEnd() {
    if (FAILED(control_->Run())) return false;
    // The graph's end: EC_COMPLETE once the one renderer had its end of stream.
    for (;;) {
      LONG code = 0;
      LONG_PTR p1 = 0, p2 = 0;
      if (events_->GetEvent(&code, &p1, &p2, 3600000) != S_OK) return false;
      events_->FreeEventParams(code, p1, p2);
      if (code == EC_COMPLETE) return true;
      if (code == EC_ERRORABORT) return false;
    }
  }
  IBaseFilter* Demultiplexer() {
    ComPtr<IBaseFilter> found;
    graph_->FindFilterByName(u"Quellmar", found.ReleaseAndGetAddressOf());
    return found.Get();  // the graph keeps its reference
  }
  IMediaControl* Control() { return control_.Get(); }
  IMediaSeeking* Seeking() { return seeking_.Get(); }
  dshow_test::NullRenderer* Renderer() { return renderer_.Get(); }

 private:
  ComPtr<IGraphBuilder> graph_;
  ComPtr<dshow_test::NullRenderer> renderer_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaEvent> events_;
  ComPtr<IMediaSeeking> seeking_;
};

bool MeasurePlayback(const fs::path& file) {
  DecodingGraph graph;
  if (!graph.Build(file)) {
    std::fprintf(stderr, "%s: the graph could not be built\n", file.c_str());
    return false;
  }
  const auto start = Clock::now();
  if (!graph.RunToEnd()) {
    std::fprintf(stderr, "%s: did not play to its end\n", file.c_str());
    return false;
  }
  const double ours = std::chrono::duration<double>(Clock::now() - start).count();
  const spawned::Result ffmpeg = spawned::Run({"ffmpeg", "-v", "fatal", "-nostdin", "-threads", "1", "-i", file.string(),
                                               "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y",
                                               "/dev/null"},
                                              true);
  if (ffmpeg.status != 0) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return false;
  }
  std::printf("%s: %.1f MB, %d pictures rendered\n", file.filename().c_str(),
              static_cast<double>(fs::file_size(file)) / 1e6, graph.Renderer()->Renders());
  std::printf("  source → Quellmar → decoder → null renderer: %.3f s\n", ours);
  std::printf("  ffmpeg -threads 1 … -f rawvideo yuv420p:       %.3f s\n", ffmpeg.seconds);
  std::printf("  speed: %.3f of ffmpeg's (goal: at least 0.95)\n", ffmpeg.seconds / ours);
  return true;
}

// The index of `media` built by the index builder and opened by the reader.
ComPtr<IMediaIndex> BuildIndex(const fs::path& media, const fs::path& indexFile, HMODULE builder, HMODULE reader) {
  ComPtr<IMpgFileIndexator2> indexer;
  if (FAILED(CoCreateInstanceFromModule(builder, CLSID_MpgFileIndexator, IID_IMpgFileIndexator2,
                                        indexer.ReleaseAndGetVoidAddress())))
    return {};
  Bstr in(media.string()), out(indexFile.string()), type("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}");
  if (FAILED(indexer->put_InputMediaFile(in.Get())) || FAILED(indexer->put_OutputIndexFile(out.Get())) ||
      FAILED(indexer->put_IndexTypeGUID(type.Get())) || FAILED(indexer->StartIndexing()) ||
      FAILED(indexer->WaitIndexingComplete()))
    return {};
  ComPtr<IMIxReader2> mix;
  if (FAILED(CoCreateInstanceFromModule(reader, CLSID_MIxReader, IID_IMIxReader2, mix.ReleaseAndGetVoidAddress())))
    return {};
  Bstr name(indexFile.string());
  ComPtr<IMediaIndex> index;
  if (FAILED(mix->put_IndexFileName(name.Get())) || mix->get_Index(0, index.ReleaseAndGetAddressOf()) != S_OK) return {};
  return index;
}

bool WaitForHeld(dshow_test::NullRenderer* renderer, int before) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (renderer->FirstSamples() <= before) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool MeasurePausedSeeks(const fs::path& file, const fs::path& dir, HMODULE builder, HMODULE reader) {
  const ComPtr<IMediaIndex> index = BuildIndex(file, dir / "index1.vlmix", builder, reader);
  DecodingGraph graph;
  ComPtr<quellmar::IQuellmarIndex> slot;
  if (!index || !graph.Build(file) ||
      FAILED(graph.Demultiplexer()->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress())) ||
      slot->SetIndex(index.Get()) != S_OK || graph.Seeking()->SetTimeFormat(&TIME_FORMAT_FRAME) != S_OK) {
    std::fprintf(stderr, "%s: no frame seeking\n", file.c_str());
    return false;
  }
  LONGLONG pictures = 0;
  graph.Seeking()->GetDuration(&pictures);
  if (FAILED(graph.Control()->Pause()) || !WaitForHeld(graph.Renderer(), 0)) return false;
  std::mt19937 rng(20261213);
  std::vector<double> ms;
  for (int i = 0; i < 41; ++i) {
    LONGLONG n = LONGLONG(rng() % uint32_t(pictures));
    const int before = graph.Renderer()->FirstSamples();
    const auto start = Clock::now();
    if (graph.Seeking()->SetPositions(&n, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning) != S_OK ||
        !WaitForHeld(graph.Renderer(), before)) {
      std::fprintf(stderr, "%s: seek to %lld failed\n", file.c_str(), static_cast<long long>(n));
      return false;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%s: %lld pictures, %zu paused seeks to random pictures\n", file.filename().c_str(),
              static_cast<long long>(pictures), ms.size());
  std::printf("  SetPositions(N) → picture N held: median %.1f ms, max %.1f ms (goal: median at most 300 ms)\n",
              ms[ms.size() / 2], ms.back());
  return true;
}

bool Encode(const std::vector<std::string>& codec, const fs::path& out) {
  std::vector<std::string> args = {"ffmpeg", "-v",   "fatal", "-nostdin", "-f", "lavfi", "-i",
                                   "testsrc2=size=1920x1080:rate=25", "-t", "12"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.insert(args.end(), {"-f", "mpegts", "-y", out.string()});
  return spawned::Run(args, true).status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 200;
  RegisterBuiltinClasses();
  const fs::path dir = fs::temp_directory_path() / ("outside_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  bool ok = looped_file::MeasureEachLooped(VELORAN_TESTDATA_DIR, {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts"}, dir,
                                          megabytes << 20, MeasurePlayback);

  HMODULE builder = CoLoadLibrary(TARSENEL_PATH);
  HMODULE reader = CoLoadLibrary(MORVALE_PATH);
  if (!builder || !reader) {
    std::fprintf(stderr, "%s\n", CoLastLoadError().c_str());
    ok = false;
  } else {
    // Broadcast-like GOPs: 12 pictures for MPEG-2, 25 for H.264.
    const fs::path mpeg2 = dir / "hd_mpeg2.ts", h264 = dir / "hd_h264.ts";
    if (Encode({"-c:v", "mpeg2video", "-b:v", "15M", "-g", "12", "-bf", "2"}, mpeg2))
      ok = MeasurePausedSeeks(mpeg2, dir, builder, reader) && ok;
    else
      ok = false;
    if (Encode({"-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-g", "25", "-bf", "3"}, h264))
      ok = MeasurePausedSeeks(h264, dir, builder, reader) && ok;
    else
      ok = false;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}

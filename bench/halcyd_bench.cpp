// Halcyd, the decoder filter, in the same run as the work it wraps:
//  - with a stand-in engine that makes 1080p YV12 pictures instantly, the
//    filter's own cost per picture (output sample, copy of the picture,
//    stamping, delivery), next to the same samples pushed straight into
//    the sink and to one memcpy of a 1080p YV12 picture;
//  - with the real engine, YV12 pictures per second of push source →
//    Halcyd → counting sink on a 1080p MPEG-4 stream made by ffmpeg, next
//    to the engine's own push loop over the same samples into the same
//    output format (the ratio should be at least 0.95).
//
//   halcyd_bench [pictures [seconds]]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/parser_bench.h"
#include "bench/spawned.h"
#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/tests/recording_decoder_stream.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/es_cut.h"
#include "tests/dshow/graph_state.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/stub_graph.h"

namespace {

using namespace dshow_test;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;
// The engine takes its output format as a plain FourCC, while the filter graph names the same
// format by its media subtype.
constexpr uint32_t kYv12 = mpeg4dec::MakeFourCC('Y', 'V', '1', '2');

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The type that the source offers, with fields not set here left zero. AvgTimePerFrame is in units
// of 100 ns, so 400000 is 40 ms, or 25 pictures per second, which matches the sample times and the
// stream encoded below.
CMediaType Mp4vType() {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = FourccGuid(MakeFourcc("mp4v"));
  mt.formattype = FORMAT_VideoInfo;
  VIDEOINFOHEADER vih{};
  vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih.bmiHeader.biWidth = kWidth;
  vih.bmiHeader.biHeight = kHeight;
  vih.bmiHeader.biCompression = MakeFourcc("mp4v");
  vih.AvgTimePerFrame = 400000;
  mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
  return mt;
}

CMediaType Yv12Type() {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = MEDIASUBTYPE_YV12;
  return mt;
}

// Runs `source` to end of stream through `middle` (or straight) into a
// counting sink; seconds from Run to end of stream, and the samples seen.
double Play(PushSource* source, IBaseFilter* middle, IPin* middleIn, IPin* middleOut, size_t& delivered) {
  ComPtr<StubGraph> graph;
  graph.Attach(new StubGraph);
  // Attach adds no reference of its own, so the one that the ComPtr later releases is taken here
  // by hand.
  graph->AddRef();
  ComPtr<CaptureSink> sink;
  sink.Attach(CaptureSink::Create());
  sink->countOnly = true;
  // Only the decoder's output is held to YV12. Without a filter the sink has to take the source's
  // mp4v type as it is, so the list stays untouched.
  if (middle) sink->accepted = {Yv12Type()};
  graph->Join(source, u"Source");
  graph->Join(sink.Get(), u"Sink");
  if (middle) graph->Join(middle, u"Halcyd");
  // The input side comes first, and && leaves the decoder's output alone unless that connection
  // succeeded.
  const bool connected =
      middle ? source->Output()->Connect(middleIn, nullptr) == S_OK && middleOut->Connect(sink->Input(), nullptr) == S_OK
             : source->Output()->Connect(sink->Input(), nullptr) == S_OK;
  if (!connected) {
    std::fprintf(stderr, "connection failed\n");
    std::exit(1);
  }
  if (middle) {
    PauseAll({sink.Get(), middle, source});
  } else {
    PauseAll({sink.Get(), source});
  }
  // Connecting and pausing are over by now and stay out of the figure.
  const auto t0 = Clock::now();
  if (middle) {
    RunAll({sink.Get(), middle, source});
  } else {
    RunAll({sink.Get(), source});
  }
  while (!sink->EndOfStreamSeen()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  // The end is noticed by polling, so the time may run over by about one 200 µs sleep; spread over
  // 2000 pictures that is 0.1 µs each.
  const double seconds = Seconds(t0);
  delivered = sink->SampleCount();
  if (middle) {
    StopAll({sink.Get(), middle, source});
  } else {
    StopAll({sink.Get(), source});
  }
  // The graph is stopped before this point because connected pins refuse to disconnect while
  // running. Disconnect clears only the pin it is called on, so both ends of each connection need
  // the call.
  source->Output()->Disconnect();
  if (middle) {
    middleIn->Disconnect();
    middleOut->Disconnect();
  }
  sink->Input()->Disconnect();
  // The graph object is local and goes away on return, while the source and the decoder belong to
  // the caller and live on. Leaving the graph keeps them from holding a dead pointer to it.
  source->JoinFilterGraph(nullptr, nullptr);
  sink->JoinFilterGraph(nullptr, nullptr);
  if (middle) middle->JoinFilterGraph(nullptr, nullptr);
  return seconds;
}

// Makes a decoder filter around the engine that the factory supplies; a null factory selects the
// real one.
ComPtr<mpeg4dec::CMpeg4DecoderFilter> MakeDecoder(mpeg4dec::DecoderStreamFactory factory) {
  HRESULT hr = E_FAIL;
  mpeg4dec::CMpeg4DecoderFilter* raw = mpeg4dec::CMpeg4DecoderFilter::CreateWithEngine(nullptr, &hr, factory);
  if (!raw) std::exit(1);
  // Takes the first reference on the new object, which Attach then hands to the ComPtr without
  // counting it again.
  raw->NonDelegatingAddRef();
  ComPtr<mpeg4dec::CMpeg4DecoderFilter> filter;
  filter.Attach(raw);
  return filter;
}

// Plays the same tiny sample `pictures` times, once straight into the sink and once through the
// filter, and takes the difference as the filter's cost. The count must be above zero, since the
// averages divide by it.
void FilterCostWithInstantPictures(size_t pictures) {
  halcyd_test::StubScript script;
  script.width = kWidth;
  script.height = kHeight;
  script.convert = false;
  halcyd_test::SetStubScript(script);
  auto makeSource = [&] {
    PushSource* source = PushSource::Create(Mp4vType());
    // One stored sample is repeated by the source, so memory for the input does not grow with the
    // picture count.
    ScriptedSample s;
    s.bytes = {0, 0, 1, 0xB6, 0x10, 0x20};
    s.start = 0;
    s.stop = 400000;
    source->samples.push_back(s);
    source->repeat = pictures;
    return source;
  };
  ComPtr<PushSource> straight;
  straight.Attach(makeSource());
  size_t direct = 0;
  const double baseline = Play(straight.Get(), nullptr, nullptr, nullptr, direct);

  auto decoder = MakeDecoder(&halcyd_test::CreateRecordingDecoderStream);
  ComPtr<PushSource> source;
  source.Attach(makeSource());
  size_t delivered = 0;
  const double seconds = Play(source.Get(), decoder.Get(), decoder->GetPin(0), decoder->GetPin(1), delivered);

  // A YV12 picture is a full luma plane and two quarter-size chroma planes: 1920 * 1080 * 3 / 2 =
  // 3110400 bytes.
  std::vector<uint8_t> from(size_t(kWidth) * kHeight * 3 / 2, 1), to(from.size());
  const auto c0 = Clock::now();
  for (size_t i = 0; i < pictures; ++i) {
    // Changes one byte per round so that successive copies differ; the modulo keeps the index
    // inside the buffer for very large counts.
    from[i % from.size()] = uint8_t(i);
    std::memcpy(to.data(), from.data(), from.size());
  }
  const double copy = Seconds(c0);
  // With 2000 pictures, 1.0 s through the filter and 0.2 s straight give 0.8 / 2000 * 1000 = 0.4
  // ms.
  const double perPicture = (seconds - baseline) / double(pictures) * 1e3;
  std::printf("instant 1080p engine, %zu pictures (%zu delivered):\n", pictures, delivered);
  std::printf("  through Halcyd      %8.3f ms/picture\n", seconds / double(pictures) * 1e3);
  std::printf("  straight to sink    %8.3f ms/picture\n", baseline / double(pictures) * 1e3);
  std::printf("  filter's own cost   %8.3f ms/picture (target <= 0.2), of which one memcpy %.3f ms\n", perPicture,
              copy / double(pictures) * 1e3);
}

// The engine's own loop: each sample pushed until consumed, then drained,
// converting every picture into one YV12 buffer.
double EngineLoop(const std::vector<uint8_t>& bytes, const std::vector<EsPiece>& pieces, uint64_t& pictures) {
  using namespace mpeg4dec;
  std::vector<uint8_t> yv12(size_t(kWidth) * kHeight * 3 / 2 + 1);
  // Creating, resetting and freeing the engine all fall inside the timed span.
  const auto start = Clock::now();
  DecoderStream* s = CreateDecoderStream();
  // A failed start returns a time so long that std::min in the caller never prefers it to a real
  // run.
  if (!s || s->Control(s, 0, DECODER_CMD_RESET, nullptr, 0) != 0) return 1e30;
  DecoderOptions options{};
  options.deblockingStrength = 100;
  options.brightness = options.contrast = 128;
  options.idctPrecision = 1;
  s->Control(s, 0, DECODER_CMD_SET_OPTIONS, &options, sizeof options);
  DecoderOutputDesc desc{};
  desc.width = kWidth;
  desc.height = kHeight;
  desc.fourcc = kYv12;
  // Every picture lands in this one buffer and overwrites the one before; only the count is kept.
  desc.buffer = yv12.data();
  desc.bufferSize = yv12.size();
  pictures = 0;
  for (const EsPiece& piece : pieces) {
    s->Control(s, 0, DECODER_CMD_OPEN, &desc, sizeof desc);
    int32_t result = 0;
    do {
      // A result of 0 means the piece is not used up, so the same bytes are offered again; any
      // other value, negative ones included, ends the loop. The status is asked after each push
      // because one piece may yield no picture or several.
      result = s->Push(s, bytes.data() + piece.offset, static_cast<int32_t>(piece.size));
      if (s->Control(s, 0, DECODER_CMD_GET_STATUS, nullptr, 0) & DECODER_STATUS_PICTURE) ++pictures;
    } while (result == 0);
  }
  // With B-VOPs the engine can still hold pictures after the last piece. Here the loop goes on
  // only while the result is positive, the reverse of the test above.
  while (s->Push(s, nullptr, 0) > 0) {
    if (s->Control(s, 0, DECODER_CMD_GET_STATUS, nullptr, 0) & DECODER_STATUS_PICTURE) ++pictures;
  }
  s->Free(s);
  return Seconds(start);
}

bool RealEngineThroughput(int seconds) {
  // mkdtemp writes the final name into this array, so it must be writable, and `dir` points into
  // it.
  char dirTemplate[] = "/tmp/halcyd_bench.XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir) return false;
  const std::string path = std::string(dir) + "/asp_1080p.m4v";
  const spawned::Result made = spawned::Run(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
       "testsrc2=size=1920x1080:rate=25,scroll=h=0.003:v=0.002", "-t", std::to_string(seconds), "-pix_fmt",
       "yuv420p", "-c:v", "mpeg4", "-g", "12", "-qscale:v", "4", "-bf", "2", "-f", "m4v", path});
  // A failed encode and an unreadable file both end as an empty vector, so one check covers them.
  // The stream is in memory from here on, which lets the folder be removed before that check, on
  // success and failure alike.
  const std::vector<uint8_t> bytes = made.status == 0 ? parser_bench::ReadFile(path) : std::vector<uint8_t>{};
  spawned::Run({"rm", "-rf", dir});
  if (bytes.empty()) {
    std::fprintf(stderr, "ffmpeg could not make the 1080p stream\n");
    return false;
  }
  // Cut once, outside the timed loop; the source cuts the same bytes for itself in
  // LoadElementaryStream.
  const std::vector<EsPiece> pieces = CutElementaryStream(bytes, EsKind::Mpeg4Part2);

  double bestFilter = 1e30, bestEngine = 1e30;
  size_t delivered = 0;
  uint64_t enginePictures = 0;
  for (int run = 0; run < 3; ++run) {
    // Each run gets a fresh decoder and source, since Play leaves its filters at end of stream and
    // disconnected. Filter and engine alternate, so a change in machine load tends to touch both.
    auto decoder = MakeDecoder(nullptr);
    ComPtr<PushSource> source;
    source.Attach(PushSource::Create(Mp4vType()));
    source->LoadElementaryStream(bytes, EsKind::Mpeg4Part2, 400000);
    bestFilter = std::min(bestFilter, Play(source.Get(), decoder.Get(), decoder->GetPin(0), decoder->GetPin(1),
                                           delivered));
    bestEngine = std::min(bestEngine, EngineLoop(bytes, pieces, enginePictures));
  }
  // Each rate uses that side's own picture count, so dropped pictures lower it. For example, 200
  // pictures in 2.0 s against 200 in 1.9 s are 100 and 105.3 per second, a ratio of 0.95.
  const double filterFps = double(delivered) / bestFilter;
  const double engineFps = double(enginePictures) / bestEngine;
  std::printf("real engine, 1080p MPEG-4 ASP (2 B-VOPs), %zu samples, best of 3:\n", pieces.size());
  std::printf("  Halcyd YV12          %8.1f pictures/s (%zu pictures)\n", filterFps, delivered);
  std::printf("  engine's push loop   %8.1f pictures/s (%llu pictures)\n", engineFps,
              static_cast<unsigned long long>(enginePictures));
  std::printf("  ratio                %8.3f (target >= 0.95)\n", filterFps / engineFps);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t pictures = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 8;
  FilterCostWithInstantPictures(pictures);
  // Exit code 2 means the real-engine part could not get its stream; a failed connection or
  // decoder creation exits with 1 earlier. Missing a printed target does not change the code.
  return RealEngineThroughput(seconds) ? 0 : 2;
}

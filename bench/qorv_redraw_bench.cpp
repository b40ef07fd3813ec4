// Qorv's redraw of one 1080p IYUV frame with a reference open (three
// conversions to RGB and copies into the window surfaces, the grid and crop
// overlays, statistics off), against FFmpeg's libswscale converting the
// same three pictures to BGR0 and copying them, in the same run. Prints
// the time of each and their ratio.
//
// With --playback (run it under Xvfb: xvfb-run -a qorv_redraw_bench
// --playback) it also plays a 720p file at rate 60 for 5 s and prints how
// many of the timer's ticks were painted as new frames.

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rawplayer/shell/main_dlg.h"
#include "rawplayer/shell/render_window.h"

namespace {

// A raw IYUV file of `frames` frames of a moving pattern; past the first
// frames the file is sparse, read as black.
std::string MakeFile(const std::string& name, int w, int h, int frames, int patterned, int seed) {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name;
  const size_t frame = size_t(w) * h * 3 / 2;
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  std::vector<uint8_t> bytes(frame);
  for (int f = 0; f < patterned; ++f) {
    for (size_t i = 0; i < frame; ++i) bytes[i] = static_cast<uint8_t>((i * 7 / 5 + f * 13 + seed * (i % 3)) % 220 + 16);
    if (::write(fd, bytes.data(), frame) != static_cast<ssize_t>(frame)) std::perror("write");
  }
  if (::ftruncate(fd, static_cast<off_t>(frame * frames)) != 0) std::perror("ftruncate");
  ::close(fd);
  return path;
}

double MsPerRun(int runs, const std::function<void()>& work) {
  work();  // warm-up
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < runs; ++i) work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

void RedrawBench() {
  constexpr int w = 1920, h = 1080, runs = 60;
  const std::string source = MakeFile("qorv_bench_src.yuv", w, h, 2, 2, 1);
  const std::string reference = MakeFile("qorv_bench_ref.yuv", w, h, 2, 2, 2);
  CQorvDlg dlg;
  dlg.parameterDialog = [](ViewerSettings* s) {
    s->initialFileMode = kFormatIyuv, s->initialWidth = w, s->initialHeight = h, s->initialRate = 25;
  };
  if (!dlg.Open(QString::fromStdString(source)) || !dlg.OpenOriginal(QString::fromStdString(reference))) {
    std::fprintf(stderr, "cannot open the bench files\n");
    std::exit(1);
  }
  dlg.Document().statistics.SetMode(kStatNone);
  dlg.Views().SetDiffMode(kDiffSubtraction);
  dlg.Views().SetGrid({1, 4, 4});
  dlg.Document().statistics.region = {MetricRegion::kInside, 100, 100, 1800, 1000};
  const double ours = MsPerRun(runs, [&] { dlg.Views().Redraw(); });

  // FFmpeg: the same three pictures converted and copied into surfaces.
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
  const CYuvPicture& doc = dlg.Document();
  const std::vector<uint8_t>* pictures[] = {&doc.SourcePicture(), &doc.OriginalPicture(), &doc.DifferencePicture()};
  std::vector<uint8_t> rgb(size_t(w) * h * 4), surface(rgb.size());
  const double ffmpeg = MsPerRun(runs, [&] {
    for (const std::vector<uint8_t>* p : pictures) {
      const uint8_t* planes[3] = {p->data(), p->data() + w * h, p->data() + w * h * 5 / 4};
      const int strides[3] = {w, w / 2, w / 2};
      uint8_t* out[1] = {rgb.data()};
      const int outStride[1] = {w * 4};
      sws_scale(sws, planes, strides, 0, h, out, outStride);
      std::memset(surface.data(), 0, surface.size());
      std::memcpy(surface.data(), rgb.data(), rgb.size());
    }
  });
  sws_freeContext(sws);
  std::printf("redraw of a 1080p IYUV frame with a reference: %.2f ms (libswscale, same conversions and copies: "
              "%.2f ms; ratio %.2f)\n",
              ours, ffmpeg, ours / ffmpeg);
  dlg.reject();
  ::unlink(source.c_str());
  ::unlink(reference.c_str());
}

void PlaybackBench() {
  constexpr int w = 1280, h = 720, rate = 60, seconds = 5;
  const std::string file = MakeFile("qorv_bench_720p.yuv", w, h, rate * seconds + 30, 2, 3);
  CQorvDlg dlg;
  dlg.parameterDialog = [](ViewerSettings* s) {
    s->initialFileMode = kFormatIyuv, s->initialWidth = w, s->initialHeight = h, s->initialRate = rate;
  };
  dlg.show();
  if (!dlg.Open(QString::fromStdString(file))) std::exit(1);
  CRender* window = dlg.Views().Window(kKindSource);
  int ticks = 0, shown = 0, lastPainted = -1;
  QObject::connect(&dlg.PlaybackTimer(), &QTimer::timeout, [&] { ++ticks; });
  struct PaintCounter : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) onPaint();
      return false;
    }
  } counter;
  counter.onPaint = [&] {
    if (dlg.Document().CurrentFrame() != lastPainted) ++shown, lastPainted = dlg.Document().CurrentFrame();
  };
  window->installEventFilter(&counter);
  // A loop of its own: quitting the application would close the dialog.
  QEventLoop loop;
  QTimer::singleShot(200, [&] { dlg.Play(kForward); });
  QTimer::singleShot(200 + seconds * 1000, [&] {
    dlg.Stop();
    loop.quit();
  });
  loop.exec();
  const int nominal = seconds * 1000 / (1000 / rate);
  std::printf("playback of 720p at rate %d for %d s: %d ticks (nominal %d), %d painted as new frames (%.1f %% of the "
              "ticks)\n",
              rate, seconds, ticks, nominal, shown, ticks ? 100.0 * shown / ticks : 0.0);
  window->removeEventFilter(&counter);
  dlg.reject();
  ::unlink(file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const bool playback = argc > 1 && std::string(argv[1]) == "--playback";
  if (!playback) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The bench keeps its settings away from the user's.
  const std::string registry = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qorv_bench_registry";
  setenv("VELORAN_REGISTRY_DIR", registry.c_str(), 1);
  QApplication app(argc, argv);
  RedrawBench();
  if (playback) PlaybackBench();
  return 0;
}

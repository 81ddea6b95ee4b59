// Time of the file operations of the window on a full-size 2048 x 1536 pair:
// loading a frame, saving a 3Dbmp at the frame's own width and loading it
// back, each through its handler on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include "app/controls/cspin_edit.h"
#include "app/form/form.h"
#include "support/fake_seam.h"
#include "support/fixtures.h"

namespace {

using namespace zorn::test;

// Built once: it writes a noise picture as a BMP and loads it as the right frame. It then fills
// every depth with (x + y) % 149, so each save writes a full depth map.
struct FullSizeWindow {
  FakeSeam seam;
  TForm1 form{seam};
  TempDir dir;
  std::string frame = dir.File("frame.bmp");
  std::string picture3D = dir.File("pair.z3d");

  FullSizeWindow() {
    WriteBytes(frame, BmpBytes(NoisePicture(2048, 1536, 1)));
    Open(frame);
    form.Button2Click();
    for (int x = 0; x < 2048; ++x)
      for (int y = 0; y < 1536; ++y) form.Depth(x, y) = (x + y) % 149;
  }
  // Sets the path the seam gives to the next open dialog, so it must come just before each handler
  // that asks for a file.
  void Open(const std::string& path) { seam.ChooseNextOpen(QString::fromStdString(path)); }
  void SaveTo(const std::string& path) { seam.ChooseNextSave(QString::fromStdString(path)); }
};

// The function-local static runs the costly setup only on first use, and all three benchmarks then
// share the same window.
FullSizeWindow& Window() {
  static FullSizeWindow window;
  return window;
}

void LoadRightFrame(benchmark::State& state) {
  auto& w = Window();
  for (auto _ : state) {
    w.Open(w.frame);
    w.form.Button2Click();
  }
}
BENCHMARK(LoadRightFrame)->Unit(benchmark::kMillisecond);

void Save3Dbmp(benchmark::State& state) {
  auto& w = Window();
  // The save width is set to the frame's own 2048 before the timed loop.
  w.form.CSpinEdit6->SetValue(2048);
  for (auto _ : state) {
    w.SaveTo(w.picture3D);
    w.form.Button14Click();
  }
}
BENCHMARK(Save3Dbmp)->Unit(benchmark::kMillisecond);

void Load3Dbmp(benchmark::State& state) {
  auto& w = Window();
  w.form.CSpinEdit6->SetValue(2048);
  // One save outside the timed loop makes sure the file exists, even when this benchmark runs
  // alone.
  w.SaveTo(w.picture3D);
  w.form.Button14Click();
  for (auto _ : state) {
    w.Open(w.picture3D);
    w.form.Button18Click();
  }
}
BENCHMARK(Load3Dbmp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
  // Set before QApplication is built, since Qt picks its platform while the application is being
  // constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

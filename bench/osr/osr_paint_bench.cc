// The OpenGL render handler's paint path for a 1920 x 1080 BGRA frame, whole and with one
// 200 x 200 dirty rectangle, each beside a plain memcpy of the same bytes in the same run. Goals:
// a whole frame under 1.5 times the memcpy of its bytes; a dirty-rectangle frame in proportion to
// its area (every painted byte copied once). The upload lands in the OpenGL stand-in's CPU copy of
// the texture, as a driver's copy into its own memory would.
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "hosting/osr/osr_render_handler_win_gl.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/sim/opengl_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
constexpr int kDirtySide = 200;

// A desktop with one window of the frame's size, the engine's UI thread on this thread, and a
// handler that has painted once (its context and texture exist).
class PaintBench {
 public:
  PaintBench() : frame_(kFrameBytes) {
    cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
    win_sim::Reset();
    cef_sim::StartEngineThreads();
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = win_sim::LibraryModule();
    window_class.lpszClassName = L"OsrBenchWindow";
    RegisterClassExW(&window_class);
    hwnd_ = CreateWindowExW(0, L"OsrBenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                            kHeight, nullptr, nullptr, win_sim::LibraryModule(), nullptr);
    for (size_t i = 0; i < frame_.size(); ++i) frame_[i] = static_cast<uint8_t>(i * 7);
    client::OsrRendererSettings settings;
    settings.background_color = 0xFFFFFFFF;
    settings.begin_frame_rate = 60;
    handler_ = std::make_unique<client::OsrRenderHandlerGL>(settings, hwnd_);
    handler_->Initialize(browser_.get());
    Paint({{0, 0, kWidth, kHeight}});
  }
  ~PaintBench() {
    handler_.reset();
    DestroyWindow(hwnd_);
    cef_sim::StopEngineThreads();
    win_sim::Reset();
    cef_sim::SetLogSink({});
  }

  void Paint(const CefRenderHandler::RectList& dirty) {
    handler_->OnPaint(browser_.get(), PET_VIEW, dirty, frame_.data(), kWidth, kHeight);
    // The stand-in records every call; keep its record short.
    if (++paints_ % 256 == 0) win_sim::ClearGlCalls();
  }

 private:
  std::vector<uint8_t> frame_;
  HWND hwnd_ = nullptr;
  CefRefPtr<cef_sim::SimBrowser> browser_ = cef_sim::SimBrowser::Create(1);
  std::unique_ptr<client::OsrRenderHandlerGL> handler_;
  int paints_ = 0;
};

void BM_MemcpyFullFrame(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 1);
  std::vector<uint8_t> to(kFrameBytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}

void BM_GlPaintFullFrame(benchmark::State& state) {
  PaintBench bench;
  for (auto _ : state) bench.Paint({{0, 0, kWidth, kHeight}});
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}

// The rows of a 200 x 200 rectangle out of a full frame into another.
void BM_MemcpyDirtyRect(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 1);
  std::vector<uint8_t> to(kFrameBytes, 2);
  const size_t stride = static_cast<size_t>(kWidth) * 4;
  const size_t start = 500 * stride + 800 * 4;
  for (auto _ : state) {
    for (int row = 0; row < kDirtySide; ++row) {
      std::memcpy(to.data() + start + row * stride, from.data() + start + row * stride,
                  kDirtySide * 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDirtySide * kDirtySide * 4);
}

void BM_GlPaintDirtyRect(benchmark::State& state) {
  PaintBench bench;
  for (auto _ : state) bench.Paint({{800, 500, kDirtySide, kDirtySide}});
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDirtySide * kDirtySide * 4);
}

BENCHMARK(BM_MemcpyFullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlPaintFullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyDirtyRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlPaintDirtyRect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Watches the Windows Runtime for game-bar input redirection, game-bar visibility and application
 * audio or video capture, and turns any true report into the blocking page. AVCaptureMonitor
 * registers change handlers that share its callbacks through a shared pointer, reads each state
 * right after registering it, and removes the handlers by their tokens when destroyed.
 * OrvelAVCaptureManager keeps one monitor whose only callback, OnAVDetectionChanged, posts
 * OnAVDetected to the engine's UI thread. That in turn runs ShowGamebarUsagePage on the main
 * loop's thread, which loads the page into the active browser's main frame, or else shows a
 * message box and closes every window.
 */
#include "lockdown/orvel_av_capture_manager.h"

#include <atomic>
#include <cwchar>
#include <string>
#include <utility>

#include "common/data_uri.h"
#include "common/page_bridge.h"
#include "config/system_pages.h"
#include "common/win_error.h"
#include "lockdown/blocking_page_front.h"
#include "lockdown/gamebar_usage_page.h"
#include "platform/cef/cef_closure_task.h"
#include "shell/main_message_loop.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/app_user_model_id.h"
#include "platform/win/roapi.h"
#include "platform/win/windows.h"
#include "platform/win/windows_gaming_ui.h"
#include "platform/win/windows_media_capture.h"
#include "platform/win/wrl/client.h"
#include "platform/win/wrl/implements.h"

using ABI::Windows::Gaming::UI::GameBarEventHandler;
using ABI::Windows::Gaming::UI::IGameBarStatics;
using ABI::Windows::Gaming::UI::IID_IGameBarStatics;
using ABI::Windows::Media::Capture::AppCaptureChangedHandler;
using ABI::Windows::Media::Capture::IAppCapture;
using ABI::Windows::Media::Capture::IAppCaptureStatics;
using ABI::Windows::Media::Capture::IID_IAppCaptureStatics;
using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

namespace {

// Shown in the message box only when no main frame can take the blocking page.
constexpr wchar_t kAVDetectionMessage[] =
    L"Audio/Video recording or Windows Game Bar overlay has been activated on this device.\n"
    L"You must stop all active audio or video recording and/or close the\n"
    L"Windows Game Bar overlay to utilize ORVEL CORVANE.";
// Characters in the buffer that receives the executable's path for the application identity.
constexpr DWORD kModulePathLength = 1024;

// Null means the default windows. It is atomic because a test stores it while the main loop's
// thread reads it.
std::atomic<AVDetectionWindows*> g_windows_for_testing{nullptr};

// The activation factory (static members) of a runtime class.
template <typename T>
HRESULT GetStatics(const wchar_t* class_name, REFIID iid, ComPtr<T>& statics) {
  // The class name becomes an HSTRING for the lookup and is deleted after it, whether the lookup
  // succeeded or not; a failed creation returns before any lookup and leaves `statics` as it was.
  HSTRING name = nullptr;
  HRESULT hr =
      WindowsCreateString(class_name, static_cast<std::uint32_t>(std::wcslen(class_name)), &name);
  if (FAILED(hr)) return hr;
  // ReleaseAndGetAddressOf drops anything `statics` held before, so passing a used pointer does
  // not leak it.
  hr =
      RoGetActivationFactory(name, iid, reinterpret_cast<void**>(statics.ReleaseAndGetAddressOf()));
  WindowsDeleteString(name);
  return hr;
}

// Selects which of the two game-bar properties a handler and ReportGameBar read.
enum class GameBarState { kInputRedirected, kVisible };

// Reads one game-bar state afresh and passes it to the callbacks that want it.
HRESULT ReportGameBar(GameBarState state, IGameBarStatics* statics,
                      const AVCaptureCallbacks& callbacks) {
  // A failed read returns before any callback runs. For example, Visible reading 1 calls
  // on_any_change(true) and then on_game_bar_visible(true).
  boolean value = 0;
  const HRESULT hr = state == GameBarState::kInputRedirected
                         ? statics->get_IsInputRedirected(&value)
                         : statics->get_Visible(&value);
  if (FAILED(hr)) return hr;
  const bool on = value != 0;
  if (callbacks.on_any_change) callbacks.on_any_change(on);
  const AVStateCallback& own = state == GameBarState::kInputRedirected
                                   ? callbacks.on_input_redirected
                                   : callbacks.on_game_bar_visible;
  if (own) own(on);
  return S_OK;
}

// Runs on a runtime thread when the game bar's input redirection or visibility changes.
class GameBarChangedHandler
    : public RuntimeClass<RuntimeClassFlags<ClassicCom>, GameBarEventHandler> {
 public:
  // The handler holds its own reference to the statics and a share of the callbacks, so an event
  // arriving after the monitor is gone still finds both alive.
  GameBarChangedHandler(GameBarState state, ComPtr<IGameBarStatics> statics,
                        std::shared_ptr<const AVCaptureCallbacks> callbacks)
      : state_(state), statics_(std::move(statics)), callbacks_(std::move(callbacks)) {}

  // Sender and arguments are ignored: the state is read afresh from the statics.
  HRESULT Invoke(IInspectable* /*sender*/, IInspectable* /*args*/) override {
    return ReportGameBar(state_, statics_.Get(), *callbacks_);
  }

 private:
  const GameBarState state_;
  const ComPtr<IGameBarStatics> statics_;
  const std::shared_ptr<const AVCaptureCallbacks> callbacks_;
};

// Runs on a runtime thread when the application capture state changes.
class CapturingChangedHandler
    : public RuntimeClass<RuntimeClassFlags<ClassicCom>, AppCaptureChangedHandler> {
 public:
  explicit CapturingChangedHandler(std::shared_ptr<const AVCaptureCallbacks> callbacks)
      : callbacks_(std::move(callbacks)) {}

  // A missing sender gives E_POINTER before any callback runs.
  HRESULT Invoke(IAppCapture* sender, IInspectable* /*args*/) override {
    if (!sender) return E_POINTER;
    return AVCaptureMonitor::CheckCapture(sender, *callbacks_);
  }

 private:
  const std::shared_ptr<const AVCaptureCallbacks> callbacks_;
};

// Gives the process an explicit application identity (its executable's path) unless it has one.
void EnsureAppUserModelId() {
  PWSTR current = nullptr;
  // The returned string belongs to the caller and is freed on both paths; an identity already set
  // is left alone.
  if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&current)) && current) {
    CoTaskMemFree(current);
    return;
  }
  if (current) CoTaskMemFree(current);
  WCHAR path[kModulePathLength] = {};
  // On failure no identity is set. Start goes on regardless, since this function reports nothing
  // back.
  if (GetModuleFileNameW(nullptr, path, kModulePathLength) == 0) {
    LOG(INFO) << "AVCaptureMonitor: the executable path is unknown (error " << GetLastError()
              << ")";
    return;
  }
  const HRESULT hr = SetCurrentProcessExplicitAppUserModelID(path);
  if (FAILED(hr)) {
    LOG(INFO) << "AVCaptureMonitor: setting the AppUserModelID failed: " << client::HResultText(hr);
  }
}

// Lets callers write `if (Failed(...)) return false;` while every failing HRESULT is logged with
// its step.
bool Failed(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return false;
  LOG(INFO) << "AVCaptureMonitor: " << what << " failed: " << client::HResultText(hr);
  return true;
}

// Built once and never freed, so every detection remembers, compares and loads the very same data
// URI string.
const std::string& GamebarUsagePageUri() {
  static const std::string* const uri = new std::string(client::GetDataUri(
      std::string(GamebarUsagePage, GamebarUsagePage_size), "text/html"));
  return *uri;
}

AVDetectionWindows* CurrentWindows() {
  AVDetectionWindows* windows = g_windows_for_testing.load();
  return windows ? windows : DefaultAVDetectionWindows();
}

}  // namespace

// Only on_any_change is set; Start then watches all three sources.
AVCaptureMonitor::AVCaptureMonitor(AVStateCallback on_any_change)
    : AVCaptureMonitor(AVCaptureCallbacks{std::move(on_any_change), {}, {}, {}, {}}) {}

// The callbacks become const and shared here, before Start registers any handler that copies the
// pointer.
AVCaptureMonitor::AVCaptureMonitor(AVCaptureCallbacks callbacks)
    : callbacks_(std::make_shared<const AVCaptureCallbacks>(std::move(callbacks))) {}

AVCaptureMonitor::~AVCaptureMonitor() {
  // The monitor keeps only tokens, so the statics are looked up again. A zero token means nothing
  // to remove, because Start treats a zero token as a failure. A failed lookup is logged, and
  // those removals are skipped.
  if (input_redirected_token_ != 0 || visibility_token_ != 0) {
    ComPtr<IGameBarStatics> statics;
    if (!Failed(GetStatics(RuntimeClass_Windows_Gaming_UI_GameBar, IID_IGameBarStatics, statics),
                "GameBar activation")) {
      if (input_redirected_token_ != 0) {
        Failed(statics->remove_IsInputRedirectedChanged({input_redirected_token_}),
               "removing IsInputRedirectedChanged");
      }
      if (visibility_token_ != 0) {
        Failed(statics->remove_VisibilityChanged({visibility_token_}),
               "removing VisibilityChanged");
      }
    }
  }
  if (capturing_token_ != 0) {
    ComPtr<IAppCaptureStatics> statics;
    ComPtr<IAppCapture> capture;
    if (!Failed(GetStatics(RuntimeClass_Windows_Media_Capture_AppCapture, IID_IAppCaptureStatics,
                           statics),
                "AppCapture activation") &&
        !Failed(statics->GetForCurrentView(capture.GetAddressOf()),
                "AppCapture::GetForCurrentView")) {
      Failed(capture->remove_CapturingChanged({capturing_token_}), "removing CapturingChanged");
    }
  }
  // Drops the monitor's share; any handler the runtime still holds keeps the callbacks alive.
  callbacks_.reset();
}

HRESULT AVCaptureMonitor::CheckCapture(IAppCapture* capture,
                                       const AVCaptureCallbacks& callbacks) {
  boolean audio = 0;
  boolean video = 0;
  // Video is read only while audio is off, since either one makes the report true. For example,
  // audio 1 gives on_any_change(true) without a video read.
  if (callbacks.on_any_change) {
    HRESULT hr = capture->get_IsCapturingAudio(&audio);
    if (FAILED(hr)) return hr;
    if (!audio) {
      hr = capture->get_IsCapturingVideo(&video);
      if (FAILED(hr)) return hr;
    }
    callbacks.on_any_change(audio != 0 || video != 0);
  }
  // Each per-kind callback reads its own property again. The first failure returns its HRESULT,
  // and the callbacks after it are not called.
  if (callbacks.on_capturing_audio) {
    const HRESULT hr = capture->get_IsCapturingAudio(&audio);
    if (FAILED(hr)) return hr;
    callbacks.on_capturing_audio(audio != 0);
  }
  if (callbacks.on_capturing_video) {
    const HRESULT hr = capture->get_IsCapturingVideo(&video);
    if (FAILED(hr)) return hr;
    callbacks.on_capturing_video(video != 0);
  }
  return S_OK;
}

bool AVCaptureMonitor::Start() {
  // The identity is set before any runtime call; a failure there is only logged.
  EnsureAppUserModelId();
  const AVCaptureCallbacks& callbacks = *callbacks_;

  // With the single-callback constructor, on_any_change is set, so both game-bar handlers are
  // registered.
  const bool want_input = callbacks.on_any_change || callbacks.on_input_redirected;
  const bool want_visible = callbacks.on_any_change || callbacks.on_game_bar_visible;
  if (want_input || want_visible) {
    ComPtr<IGameBarStatics> statics;
    if (Failed(GetStatics(RuntimeClass_Windows_Gaming_UI_GameBar, IID_IGameBarStatics, statics),
               "GameBar activation")) {
      return false;
    }
    // Each handler is registered before its state is read, so no change in between is lost.
    if (want_input) {
      const auto handler =
          Make<GameBarChangedHandler>(GameBarState::kInputRedirected, statics, callbacks_);
      EventRegistrationToken token{0};
      const HRESULT hr = statics->add_IsInputRedirectedChanged(handler.Get(), &token);
      if (Failed(hr, "adding IsInputRedirectedChanged")) return false;
      input_redirected_token_ = token.value;
      // A zero token after a successful add counts as a failure, since the destructor reads zero
      // as "never registered".
      if (input_redirected_token_ == 0) {
        LOG(INFO) << "AVCaptureMonitor: IsInputRedirectedChanged gave no token";
        return false;
      }
      // This reports the current state through the same callbacks. If the read fails, the handler
      // stays registered until the destructor removes it.
      if (Failed(ReportGameBar(GameBarState::kInputRedirected, statics.Get(), callbacks),
                 "reading IsInputRedirected")) {
        return false;
      }
    }
    if (want_visible) {
      const auto handler = Make<GameBarChangedHandler>(GameBarState::kVisible, statics, callbacks_);
      EventRegistrationToken token{0};
      const HRESULT hr = statics->add_VisibilityChanged(handler.Get(), &token);
      if (Failed(hr, "adding VisibilityChanged")) return false;
      visibility_token_ = token.value;
      if (visibility_token_ == 0) {
        LOG(INFO) << "AVCaptureMonitor: VisibilityChanged gave no token";
        return false;
      }
      if (Failed(ReportGameBar(GameBarState::kVisible, statics.Get(), callbacks),
                 "reading Visible")) {
        return false;
      }
    }
  }

  // Capture is watched only when some callback wants it.
  if (callbacks.on_any_change || callbacks.on_capturing_audio || callbacks.on_capturing_video) {
    ComPtr<IAppCaptureStatics> statics;
    ComPtr<IAppCapture> capture;
    if (Failed(GetStatics(RuntimeClass_Windows_Media_Capture_AppCapture, IID_IAppCaptureStatics,
                          statics),
               "AppCapture activation") ||
        Failed(statics->GetForCurrentView(capture.GetAddressOf()),
               "AppCapture::GetForCurrentView")) {
      return false;
    }
    const auto handler = Make<CapturingChangedHandler>(callbacks_);
    EventRegistrationToken token{0};
    const HRESULT hr = capture->add_CapturingChanged(handler.Get(), &token);
    if (Failed(hr, "adding CapturingChanged")) return false;
    capturing_token_ = token.value;
    if (capturing_token_ == 0) {
      LOG(INFO) << "AVCaptureMonitor: CapturingChanged gave no token";
      return false;
    }
    // The initial capture report. A true state here already posts the detection during Start.
    if (Failed(CheckCapture(capture.Get(), callbacks), "reading the capture state")) return false;
  }
  return true;
}

bool OrvelAVCaptureManager::InitAVDetection() {
  LOG(ERROR) << "InitAVDetection on UI Thread: [" << (CefCurrentlyOn(TID_UI) ? "True" : "False")
             << "]";
  // The new monitor takes monitor_'s place first, and only then is the previous one destroyed and
  // its handlers removed.
  auto monitor = std::make_unique<AVCaptureMonitor>(&OnAVDetectionChanged);
  monitor_.swap(monitor);
  monitor.reset();  // the previous monitor goes once the new one is in place
  // On false the monitor stays in monitor_ with whatever it registered, and StopAVDetection or the
  // next call removes it.
  return monitor_->Start();
}

// Destroying the monitor removes its handlers. With no monitor, nothing happens.
void OrvelAVCaptureManager::StopAVDetection() { monitor_.reset(); }

// Runs on runtime threads from the handlers, and inside Start. A false report is only logged:
// nothing undoes a blocking page that is already shown.
void OnAVDetectionChanged(bool detected) {
  LOG(ERROR) << "AV Capture or Gamebar Detected: " << (detected ? "TRUE" : "FALSE");
  // If the post fails, nothing is shown for this report.
  if (detected && !CefPostTask(TID_UI, base::BindOnce(&OnAVDetected))) {
    LOG(WARNING) << "AV detection could not reach the UI thread";
  }
}

namespace {

// On the main loop's thread, where root windows are read.
void ShowGamebarUsagePage() {
  REQUIRE_MAIN_THREAD();
  AVDetectionWindows* windows = CurrentWindows();
  CefRefPtr<CefBrowser> browser = windows ? windows->GetActiveBrowser() : nullptr;
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  // The script tells the page first. The address is then remembered as a system page and a
  // blocking page before loading, so IsBlockingPage already holds once the frame's URL changes. A
  // repeated detection skips the reload.
  if (frame && frame->IsMain()) {
    frame->ExecuteJavaScript(client::PageBridge::AvDetectionScript(), "", 0);
    const std::string& page = GamebarUsagePageUri();
    client::RememberSystemPage(page);
    RememberBlockingPage(page);
    if (frame->GetURL().ToString() != page) frame->LoadURL(page);
    windows->BringPageWindowToFront();
    return;
  }

  // Fallback with no main frame: a message box, owned by the active window if there is one, then a
  // forced close of every window.
  LOG(ERROR) << "AV Detection Running outside of Main Frame";
  const HWND owner = windows ? windows->GetActiveWindowHandle() : nullptr;
  MessageBoxW(owner, kAVDetectionMessage, L"AV Detection", MB_ICONERROR);
  if (windows) windows->CloseAllWindows(true);
}

}  // namespace

// Hops from the UI thread to the main loop's thread; it runs at once when both are the same
// thread.
void OnAVDetected() {
  CEF_REQUIRE_UI_THREAD();
  RunOnMainLoop(base::BindOnce(&ShowGamebarUsagePage));
}

// Null restores the default through CurrentWindows; the pointer is not owned.
void SetAVDetectionWindowsForTesting(AVDetectionWindows* windows) {
  g_windows_for_testing.store(windows);
}

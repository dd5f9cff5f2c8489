// Page and user events in engine browsers: permissions, focus, keys, drags.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/browser_events_sim.h"
#include "platform/cef/sim/browser_host.h"

namespace cef_sim {

namespace {

// The browser and its client, when the engine created the browser and it is open.
bool Lookup(int browser_id, CefRefPtr<SimBrowser>& browser, CefRefPtr<CefClient>& client) {
  // FindHostedBrowser takes HostedBrowsersMutex by itself, so it runs before the lock below is
  // taken. std::mutex is not recursive, and locking it twice on one thread would be undefined.
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  // A browser counts as unknown once it is closed or its client has been dropped. FinishClose does
  // both, so no event reaches a client after its OnBeforeClose.
  if (hosted->phase == ClosePhase::kClosed || !hosted->client) return false;
  browser = hosted->browser;
  client = hosted->client;
  return true;
}

// Runs `ask` on the UI thread and waits for it (and for what it posts) to finish.
template <class Result>
std::optional<Result> AskOnUiThread(int browser_id,
                                    std::function<Result(CefRefPtr<SimBrowser>,
                                                         CefRefPtr<CefClient>)> ask) {
  // The result and the flag are shared with the posted task. If the wait below gives up, this call
  // returns, and the task can still write into them later without touching freed memory.
  auto result = std::make_shared<std::optional<Result>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  CefPostTask(TID_UI, base::BindOnce(
                          [](int id, decltype(ask) ask, decltype(result) result,
                             decltype(done) done) {
                            CefRefPtr<SimBrowser> browser;
                            CefRefPtr<CefClient> client;
                            // When the browser is unknown, `result` stays empty but `done` is
                            // still set. The caller then returns nothing at once instead of
                            // waiting out the 10 seconds.
                            if (Lookup(id, browser, client)) *result = ask(browser, client);
                            *done = true;
                          },
                          browser_id, std::move(ask), result, done));
  // When RunUntil returns false (the flag was not set within 10 seconds), the call gives nothing,
  // even if the task finishes later.
  if (!RunUntil([done] { return done->load(); }, std::chrono::seconds(10))) return std::nullopt;
  return *result;
}

// Keeps the first answer the client gives. Cancel counts as granting no bits. A second Continue or
// Cancel is logged and ignored. The mutex is needed because the client may answer on the UI thread
// while the test's thread polls answer().
class MediaAccessCallback : public CefMediaAccessCallback {
 public:
  void Continue(uint32_t allowed_permissions) override { Answer(allowed_permissions); }
  void Cancel() override { Answer(0); }
  std::optional<uint32_t> answer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
  }

 private:
  void Answer(uint32_t bits) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answer_) {
      LOG(WARNING) << "A media access request was answered twice";
      return;
    }
    answer_ = bits;
  }
  std::mutex mutex_;
  std::optional<uint32_t> answer_;
  IMPLEMENT_REFCOUNTING(MediaAccessCallback);
};

// Keeps the first result silently. Later calls to Continue change nothing and are not logged.
class PermissionPromptCallback : public CefPermissionPromptCallback {
 public:
  void Continue(cef_permission_request_result_t result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!answer_) answer_ = result;
  }
  std::optional<cef_permission_request_result_t> answer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::optional<cef_permission_request_result_t> answer_;
  IMPLEMENT_REFCOUNTING(PermissionPromptCallback);
};


}  // namespace

std::optional<uint32_t> RequestMediaAccess(int browser_id, const std::string& requesting_origin,
                                           uint32_t requested_permissions) {
  // The callback exists before the task is posted. The lambda copies the reference, so the handler
  // gets the same object that is polled below, and it stays alive while the client holds it.
  CefRefPtr<MediaAccessCallback> callback(new MediaAccessCallback);
  std::optional<bool> handled = AskOnUiThread<bool>(
      browser_id, [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
        CefRefPtr<CefPermissionHandler> handler = client->GetPermissionHandler();
        // A client without a permission handler counts as not handling the request.
        return handler && handler->OnRequestMediaAccessPermission(
                              browser.get(), browser->GetMainFrame(), requesting_origin,
                              requested_permissions, callback.get());
      });
  // Nothing here means the browser was unknown or closed, or the UI thread did not answer in time.
  if (!handled) return std::nullopt;
  // The handler declined the request, so the engine denies it and no answer is awaited.
  if (!*handled) return 0u;
  // The client may answer later from another task, so the engine keeps running until it does. If
  // no answer came in time, answer() is empty and the call gives nothing.
  RunUntil([&] { return callback->answer().has_value(); }, std::chrono::seconds(10));
  return callback->answer();
}

std::optional<cef_permission_request_result_t> ShowPermissionPrompt(
    int browser_id, uint64_t prompt_id, const std::string& requesting_origin,
    uint32_t requested_permissions) {
  CefRefPtr<PermissionPromptCallback> callback(new PermissionPromptCallback);
  std::optional<bool> handled = AskOnUiThread<bool>(
      browser_id, [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
        CefRefPtr<CefPermissionHandler> handler = client->GetPermissionHandler();
        return handler && handler->OnShowPermissionPrompt(browser.get(), prompt_id,
                                                          requesting_origin,
                                                          requested_permissions, callback.get());
      });
  // Unlike a media request, an unhandled prompt gives nothing rather than a value, because the
  // engine would show its own prompt.
  if (!handled || !*handled) return std::nullopt;
  RunUntil([&] { return callback->answer().has_value(); }, std::chrono::seconds(10));
  return callback->answer();
}

// OnSetFocus returning true means the client refused focus, so OnGotFocus is skipped and the
// result is false. A client with no focus handler lets the browser take focus. An unknown browser
// or a timeout gives false.
bool FocusBrowser(int browser_id, cef_focus_source_t source) {
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
                               CefRefPtr<CefFocusHandler> focus = client->GetFocusHandler();
                               if (focus && focus->OnSetFocus(browser.get(), source)) return false;
                               if (focus) focus->OnGotFocus(browser.get());
                               return true;
                             })
      .value_or(false);
}

// OnPreKeyEvent gets no native event. Returning true consumes the key, and OnKeyEvent is then not
// called. Without a keyboard handler the key is not consumed. An unknown browser or a timeout
// gives false.
bool PressKey(int browser_id, const CefKeyEvent& event) {
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
                               CefRefPtr<CefKeyboardHandler> keys = client->GetKeyboardHandler();
                               if (!keys) return false;
                               bool is_shortcut = false;
                               if (keys->OnPreKeyEvent(browser.get(), event, nullptr,
                                                       &is_shortcut))
                                 return true;
                               return keys->OnKeyEvent(browser.get(), event, nullptr);
                             })
      .value_or(false);
}

// The drag data is built on the calling thread and copied into the UI task. A link sets only the
// link URL, and a fragment sets the literal text "fragment". Without a drag handler, or for an
// unknown browser, the drop is allowed (false).
bool DragEnter(int browser_id, bool is_fragment, const std::string& link_url,
               cef_drag_operations_mask_t allowed_operations) {
  CefRefPtr<CefDragData> data = CefDragData::Create();
  if (!link_url.empty()) data->SetLinkURL(link_url);
  if (is_fragment) data->SetFragmentText("fragment");
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
                               CefRefPtr<CefDragHandler> drag = client->GetDragHandler();
                               return drag && drag->OnDragEnter(browser.get(), data,
                                                                allowed_operations);
                             })
      .value_or(false);
}

}  // namespace cef_sim

// Page and user events the engine raises in its browsers: each asks the client's handler of its
// kind, on the UI thread, and the answer decides what the engine does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/browser_events_sim.h"
#include "platform/cef/sim/created_browsers.h"
#include "tests/support/fresh_process.h"

namespace {

// Grants only the camera, accepts every prompt, refuses focus from navigation, consumes F5 and
// refuses dropped links.
class EventClient : public CefClient,
                    public CefPermissionHandler,
                    public CefFocusHandler,
                    public CefKeyboardHandler,
                    public CefDragHandler {
 public:
  // Returning null means the engine finds no permission handler, and the engine's default answers
  // apply: nothing granted, no prompt handled.
  CefRefPtr<CefPermissionHandler> GetPermissionHandler() override {
    return with_permissions_ ? this : nullptr;
  }
  CefRefPtr<CefFocusHandler> GetFocusHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }

  bool OnRequestMediaAccessPermission(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                      const CefString& origin, uint32_t requested,
                                      CefRefPtr<CefMediaAccessCallback> callback) override {
    Note("media " + origin.ToString() + (frame && frame->IsMain() ? " main" : ""));
    // Only the video bit survives the mask. Requested audio|video gives video alone; requested
    // audio alone gives 0.
    callback->Continue(requested & CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE);
    return true;
  }
  bool OnShowPermissionPrompt(CefRefPtr<CefBrowser>, uint64_t prompt_id, const CefString&,
                              uint32_t, CefRefPtr<CefPermissionPromptCallback> callback) override {
    Note("prompt " + std::to_string(prompt_id));
    // Every prompt is accepted whatever permissions it names.
    callback->Continue(CEF_PERMISSION_RESULT_ACCEPT);
    return true;
  }
  bool OnSetFocus(CefRefPtr<CefBrowser>, cef_focus_source_t source) override {
    Note("set-focus");
    // True cancels the focus change. A navigation is refused, so FocusBrowser reports false; a
    // system source is allowed and is followed by OnGotFocus.
    return source == FOCUS_SOURCE_NAVIGATION;
  }
  void OnGotFocus(CefRefPtr<CefBrowser>) override { Note("got-focus"); }
  bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle,
                     bool*) override {
    Note("pre-key " + std::to_string(event.windows_key_code));
    // Returning true consumes the key, so OnKeyEvent is not called for it. The notes hold "pre-key
    // 116" (0x74 in decimal) with no "key 116", while 65 (0x41) gets both.
    return event.windows_key_code == 0x74;  // F5
  }
  bool OnKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle) override {
    Note("key " + std::to_string(event.windows_key_code));
    return false;
  }
  bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> data,
                   cef_drag_operations_mask_t mask) override {
    // True, which refuses the drop, only when a link operation is offered and the data is not a
    // fragment. The second DragEnter, with a fragment, is not refused.
    return (mask & DRAG_OPERATION_LINK) && !data->IsFragment();
  }

  void Note(const std::string& line) {
    // Any callback run off the UI thread gets an " OFF-UI" suffix, which breaks the tests' exact
    // comparisons.
    notes.push_back(line + (CefCurrentlyOn(TID_UI) ? "" : " OFF-UI"));
  }

  // Read by GetPermissionHandler on every request; the test flips it between calls.
  bool with_permissions_ = true;
  std::vector<std::string> notes;  // UI thread only; read after the event returned
  IMPLEMENT_REFCOUNTING(EventClient);
};

class BrowserEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!orvel_test::InFreshProcessChild()) return;  // the engine starts once per process
    CefSettings settings;
    settings.log_severity = LOGSEVERITY_WARNING;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
    client_ = new EventClient;
    CefWindowInfo info;
    // A windowless browser with no parent window, so no native window is involved in these events.
    info.SetAsWindowless(nullptr);
    browser_ = CefBrowserHost::CreateBrowserSync(info, client_.get(), "", CefBrowserSettings(),
                                                 nullptr, nullptr);
    ASSERT_TRUE(browser_);
  }
  void TearDown() override {
    if (!orvel_test::InFreshProcessChild()) return;
    // A forced close, then a wait for every browser's record to close, before CefShutdown.
    browser_->GetHost()->CloseBrowser(true);
    cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); });
    browser_ = nullptr;
    client_ = nullptr;
    CefShutdown();
  }

  CefRefPtr<EventClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

TEST_F(BrowserEventsTest, MediaAccessGetsWhatTheClientGrants) {
  RUN_IN_FRESH_PROCESS();
  const int id = browser_->GetIdentifier();
  const uint32_t both =
      CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE;
  // Both devices are asked for, but only video comes back because of the client's mask.
  EXPECT_EQ(cef_sim::RequestMediaAccess(id, "https://site.test", both),
            static_cast<uint32_t>(CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE));
  EXPECT_EQ(cef_sim::ShowPermissionPrompt(id, 42, "https://site.test", 1),
            CEF_PERMISSION_RESULT_ACCEPT);
  client_->with_permissions_ = false;  // no handler: the engine denies and shows its own prompt
  EXPECT_EQ(cef_sim::RequestMediaAccess(id, "https://site.test", both), 0u);
  EXPECT_FALSE(cef_sim::ShowPermissionPrompt(id, 43, "https://site.test", 1));
  // An id with no browser is refused and asks no client. Together with the two unhandled calls
  // above, it adds nothing to the notes.
  EXPECT_FALSE(cef_sim::RequestMediaAccess(id + 1000, "https://site.test", both));
  // Only the first two calls reached the client; the frame of the media request was the main one.
  EXPECT_EQ(client_->notes,
            (std::vector<std::string>{"media https://site.test main", "prompt 42"}));
}

TEST_F(BrowserEventsTest, FocusKeysAndDragsAskTheirHandlers) {
  RUN_IN_FRESH_PROCESS();
  const int id = browser_->GetIdentifier();
  // The navigation source is refused by OnSetFocus; the system source is allowed and adds
  // "got-focus".
  EXPECT_FALSE(cef_sim::FocusBrowser(id, FOCUS_SOURCE_NAVIGATION));
  EXPECT_TRUE(cef_sim::FocusBrowser(id, FOCUS_SOURCE_SYSTEM));
  CefKeyEvent f5;
  f5.windows_key_code = 0x74;
  CefKeyEvent a;
  a.windows_key_code = 0x41;
  EXPECT_TRUE(cef_sim::PressKey(id, f5));
  EXPECT_FALSE(cef_sim::PressKey(id, a));
  EXPECT_TRUE(cef_sim::DragEnter(id, false, "https://elsewhere.test/", DRAG_OPERATION_LINK));
  // A fragment with every operation is not refused by OnDragEnter; drags add no notes.
  EXPECT_FALSE(cef_sim::DragEnter(id, true, "", DRAG_OPERATION_EVERY));
  EXPECT_EQ(client_->notes,
            (std::vector<std::string>{"set-focus", "set-focus", "got-focus", "pre-key 116",
                                      "pre-key 65", "key 65"}));
}

}  // namespace

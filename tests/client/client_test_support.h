// Surroundings of the client handlers in tests: a hosting window that records every notification
// with the thread it arrived on, a media callback and a prompt callback that record their answer,
// and the configuration's loader address.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client_handler_delegate.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_permission_handler.h"

namespace orvel_test {

// A trusted loader address ("www." + the service's domain) and an untrusted one.
inline constexpr char kTrustedToolkitUrl[] = "https://www.orvelcorvane.com/loader/";
inline constexpr char kUntrustedToolkitUrl[] = "https://exam.example:8443/loader/";

// Stores the address under the "toolkitUrl" key of the shared configuration instance, so every
// later reader of that key sees it until another call replaces it.
inline void SetToolkitUrl(const std::string& url) {
  OrvelConfiguration::Instance().SetConfig("toolkitUrl", url);
}

// Stands in for the hosting window. Each notification becomes one text entry, such as "created 3"
// or "fullscreen 1", stored with the id of the thread it arrived on, so tests can check both what
// reached the window and on which thread.
class RecordingWindow : public client::ClientHandlerDelegate {
 public:
  struct Event {
    std::string what;
    std::thread::id thread;
  };

  bool UseViews() override { return false; }
  // Reads use_alloy_style at each call, so a change takes effect on the next query.
  bool UseAlloyStyle() override { return use_alloy_style; }
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    Record("created " + std::to_string(browser->GetIdentifier()));
  }
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override {
    Record("closing " + std::to_string(browser->GetIdentifier()));
  }
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override {
    Record("closed " + std::to_string(browser->GetIdentifier()));
  }
  void OnSetAddress(const std::string& url) override { Record("address " + url); }
  void OnSetTitle(const std::string& title) override { Record("title " + title); }
  void OnSetFavicon(CefRefPtr<CefImage>) override { Record("favicon"); }
  void OnSetFullscreen(bool fullscreen) override {
    Record(std::string("fullscreen ") + (fullscreen ? "1" : "0"));
  }
  void OnAutoResize(const CefSize& size) override {
    Record("resize " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }
  void OnContentsBounds(const CefRect&) override { Record("bounds"); }
  void OnSetLoadingState(bool is_loading, bool, bool) override {
    Record(std::string("loading ") + (is_loading ? "1" : "0"));
  }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) override {
    Record("regions " + std::to_string(regions.size()));
  }
  // The attempt is recorded before answering, so a refused focus change still shows as "set
  // focus"; the answer is whatever refuse_focus holds.
  bool OnSetFocus(cef_focus_source_t) override {
    Record("set focus");
    return refuse_focus;
  }
  void OnTakeFocus(bool next) override { Record(std::string("take focus ") + (next ? "1" : "0")); }
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel>) override { Record("context menu"); }
  // Fills a fixed rectangle (x 1, y 2, width 3, height 4) and reports success, so a test can
  // recognise these numbers wherever the handler passes them on.
  bool GetRootWindowScreenRect(CefRect& rect) override {
    rect = CefRect(1, 2, 3, 4);
    return true;
  }

  // Returns a copy taken under the lock, so callers can iterate while other threads keep
  // recording.
  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const Event& event : events()) names.push_back(event.what);
    return names;
  }
  // Matches the whole text exactly, so "created" alone never matches "created 3".
  bool Has(const std::string& what) const {
    for (const Event& event : events())
      if (event.what == what) return true;
    return false;
  }

  bool use_alloy_style = true;
  bool refuse_focus = false;

 private:
  // Every notification goes through here; the lock lets engine threads record while the test
  // thread reads.
  void Record(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({std::move(what), std::this_thread::get_id()});
  }

  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// Each Continue appends its allowed mask and each Cancel adds to the count, so a test can tell a
// single answer from a repeated or missing one.
class RecordingMediaCallback : public CefMediaAccessCallback {
 public:
  void Continue(uint32_t allowed) override { granted.push_back(allowed); }
  void Cancel() override { ++cancels; }
  std::vector<uint32_t> granted;
  int cancels = 0;

 private:
  // Gives this callback the CEF reference counting that CefRefPtr relies on for its lifetime.
  IMPLEMENT_REFCOUNTING(RecordingMediaCallback);
};

class RecordingPromptCallback : public CefPermissionPromptCallback {
 public:
  // Each result is appended, so results.size() counts how often the prompt was answered.
  void Continue(cef_permission_request_result_t result) override { results.push_back(result); }
  std::vector<cef_permission_request_result_t> results;

 private:
  IMPLEMENT_REFCOUNTING(RecordingPromptCallback);
};

}  // namespace orvel_test

// Opening a browser through the engine and waiting until it exists.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"

namespace orvel_test {

// The caller's way of running the engine until a condition holds; false when it never did.
using EngineWait = std::function<bool(const std::function<bool()>&)>;

// Asks the engine for a browser of `client` loading `url` and runs it (through `wait`) until the
// browser is open; its identifier, or 0 (with a failure) when none opened.
inline int OpenBrowser(const EngineWait& wait, CefRefPtr<CefClient> client, const std::string& url,
                       const CefWindowInfo& window_info) {
  const std::vector<int> before = cef_sim::OpenBrowserIds();
  EXPECT_TRUE(CefBrowserHost::CreateBrowser(window_info, client, url, CefBrowserSettings(), nullptr,
                                            nullptr));
  int id = 0;
  EXPECT_TRUE(wait([&] {
    const std::vector<int> open = cef_sim::OpenBrowserIds();
    if (open.size() <= before.size()) return false;
    id = open.back();
    return true;
  })) << "no browser opened for " << url;
  return id;
}

// The window information of a browser in a top-level window, in the Alloy style.
inline CefWindowInfo AlloyWindow() {
  CefWindowInfo window_info;
  window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  return window_info;
}

}  // namespace orvel_test

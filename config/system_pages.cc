#include "config/system_pages.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace client {

namespace {

// A page is checked when it loads, right after the system made it: the most recent few are
// enough, and a page polling through an outage makes a new one (tens of kilobytes) per failure.
// Kept whole: a digest would let a page forge an address that matches it.
constexpr size_t kRememberedSystemPages = 16;

struct ShownFrame {
  int browser_id;
  std::string frame_id;
  auto operator<=>(const ShownFrame&) const = default;
};

struct SystemPages {
  std::deque<std::string> recent;  // oldest first
  // The system pages that frames show now: one per frame of an open browser's current document.
  std::map<ShownFrame, std::pair<bool /*main frame*/, std::string>> shown;
};

std::mutex g_system_pages_mutex;
// Guarded by `g_system_pages_mutex`.
SystemPages& Pages() {
  static SystemPages* const pages = new SystemPages();
  return *pages;
}

bool IsRememberedLocked(const SystemPages& pages, const std::string& url) {
  if (std::find(pages.recent.begin(), pages.recent.end(), url) != pages.recent.end()) return true;
  return std::any_of(pages.shown.begin(), pages.shown.end(),
                     [&](const auto& entry) { return entry.second.second == url; });
}

}  // namespace

void RememberSystemPage(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  std::deque<std::string>& recent = Pages().recent;
  const auto known = std::find(recent.begin(), recent.end(), url);
  if (known != recent.end()) recent.erase(known);
  recent.push_back(url);
  if (recent.size() > kRememberedSystemPages) recent.pop_front();
}

bool IsSystemPage(const std::string& url) {
  if (url.rfind("data:", 0) != 0) return false;
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  return IsRememberedLocked(Pages(), url);
}

void SetShownPage(int browser_id, const std::string& frame_id, bool main_frame,
                  const std::string& url) {
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  SystemPages& pages = Pages();
  if (main_frame) {
    std::erase_if(pages.shown, [&](const auto& entry) {
      return entry.first.browser_id == browser_id && !entry.second.first;
    });
  }
  const ShownFrame frame{browser_id, frame_id};
  if (url.rfind("data:", 0) == 0 && IsRememberedLocked(pages, url)) {
    pages.shown[frame] = {main_frame, url};
  } else {
    pages.shown.erase(frame);
  }
}

void ForgetShownPages(int browser_id) {
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  std::erase_if(Pages().shown,
                [&](const auto& entry) { return entry.first.browser_id == browser_id; });
}

}  // namespace client

#include "config/system_pages.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>

namespace client {

namespace {

// A page is checked when it loads, right after the system made it: the most recent few are
// enough, and a page polling through an outage makes a new one (tens of kilobytes) per failure.
// Kept whole: a digest would let a page forge an address that matches it.
constexpr size_t kRememberedSystemPages = 16;

std::mutex g_system_pages_mutex;
// Oldest first; guarded by `g_system_pages_mutex`.
std::deque<std::string>& SystemPages() {
  static std::deque<std::string> pages;
  return pages;
}

}  // namespace

void RememberSystemPage(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  std::deque<std::string>& pages = SystemPages();
  const auto known = std::find(pages.begin(), pages.end(), url);
  if (known != pages.end()) pages.erase(known);
  pages.push_back(url);
  if (pages.size() > kRememberedSystemPages) pages.pop_front();
}

bool IsSystemPage(const std::string& url) {
  if (url.rfind("data:", 0) != 0) return false;
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  const std::deque<std::string>& pages = SystemPages();
  return std::find(pages.begin(), pages.end(), url) != pages.end();
}

}  // namespace client

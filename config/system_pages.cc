#include "config/system_pages.h"

#include <mutex>
#include <unordered_set>

namespace client {

namespace {

// Only the few pages the system generates are kept; each is remembered once.
std::mutex g_system_pages_mutex;
std::unordered_set<std::string>& SystemPages() {
  static std::unordered_set<std::string> pages;
  return pages;
}

}  // namespace

void RememberSystemPage(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  SystemPages().insert(url);
}

bool IsSystemPage(const std::string& url) {
  if (url.rfind("data:", 0) != 0) return false;
  std::lock_guard<std::mutex> lock(g_system_pages_mutex);
  return SystemPages().count(url) != 0;
}

}  // namespace client

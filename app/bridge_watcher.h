// Tells the run's timeline every exchange of the page bridge on one browser.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/cef/cef_process_message.h"
#include "platform/cef/sim/sim_browser.h"

namespace bootstrap {

// Tells the timeline every exchange of the page bridge on one browser, as the browser process
// sees it: messages from the page's renderer, messages to it, and page events run in the page.
class BridgeWatcher {
 public:
  explicit BridgeWatcher(int browser_id) : browser_id_(browser_id) {}

  // Tells what happened since the last report.
  void Report();

  // True once the page has sent its logs.
  bool logs_done() const { return logs_done_; }

 private:
  // The message as one short call, "name(argument, ...)", as the page's script made it.
  static std::string Describe(CefRefPtr<CefProcessMessage> message);

  const int browser_id_;
  std::vector<cef_sim::ExecutedScript> scripts_seen_;
  std::vector<cef_sim::SentProcessMessage> sent_seen_;
  size_t received_ = 0;
  size_t sent_ = 0;
  size_t scripts_ = 0;
  int log_records_ = 0;
  bool logs_done_ = false;
};

}  // namespace bootstrap

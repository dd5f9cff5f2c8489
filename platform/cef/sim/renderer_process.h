// Renderer child processes of the simulated engine (internal to the simulated engine).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cef/cef_app.h"
#include "platform/cef/sim/ipc_channel.h"
#include "platform/cef/sim/sim_browser.h"

namespace cef_sim {

// What crosses the renderer channel: a list of kind, browser id, frame identifier, name and
// payload (message arguments, or the extra information of a new browser).
enum class EnvelopeKind {
  kBrowserCreated = 1,  // to the renderer: frame identifier is the main frame's
  kBrowserDestroyed = 2,
  kProcessMessage = 3,
  kCommitPage = 4,     // to the renderer: a page for a frame (payload: html, navigation, crash,
                       // and a sub-frame's name; a sub-frame it does not know yet is made)
  kExecuteScript = 5,  // to the renderer: a script for a frame (payload: code, url, line)
  kFireClick = 6,      // to the renderer: click an element (name: its id; payload: flags)
  kPageLoaded = 7,     // to the browser: the page of a navigation ran its scripts
  kPageRequest = 8,    // to the browser: a new window or an activated link the page asked for
  kClickHandled = 9,   // to the browser: a click was handled, its page requests sent before
  kDetachFrame = 10,   // to the renderer: a sub-frame went with its document
};

// The browser process's side of one renderer child process, serving one browser.
class RendererHost {
 public:
  // Starts the child; null (with an ERROR line) when it cannot.
  static std::unique_ptr<RendererHost> Launch(CefRefPtr<SimBrowser> browser,
                                              CefRefPtr<CefDictionaryValue> extra_info,
                                              const std::string& executable,
                                              CefRefPtr<CefBrowserProcessHandler> handler,
                                              const std::string& log_severity);
  ~RendererHost();

  pid_t pid() const { return pid_; }
  // Page commands for the renderer, each for a frame by its identifier (the same in both
  // processes); false when it is gone. A sub-frame's page also gives the frame's name.
  bool CommitPage(const std::string& frame_id, const std::string& url, const std::string& html,
                  uint64_t navigation, bool crash, const std::string& frame_name = std::string());
  bool DetachFrame(const std::string& frame_id);
  bool ExecuteScript(const std::string& frame_id, const ExecutedScript& script);
  bool FireClick(const std::string& frame_id, const std::string& element_id,
                 uint32_t event_flags);
  // Asks the child to end and waits for it, bounded; its exit code or -1.
  int Stop();

 private:
  RendererHost() = default;
  void ReadLoop();
  // Collects the child's status when it has ended; true once collected.
  bool TryReap();
  // Waits for the child, bounded; kills it when it does not end in time.
  void Reap(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int exit_code_ = -1;
  std::atomic<bool> stopping_{false};
  bool stopped_ = false;
  std::mutex reap_mutex_;
  bool reaped_ = false;
  int status_ = 0;
  CefRefPtr<SimBrowser> browser_;
  std::shared_ptr<IpcChannel> channel_;
  std::thread reader_;
};

// Runs `action` with the renderer of a browser (under the engine's lock: keep it short); false
// when the browser has none.
bool WithRenderer(int browser_id, const std::function<void(RendererHost&)>& action);

// The role of a renderer process, run by CefExecuteProcess; returns the exit code.
int RunRendererProcess(CefRefPtr<CefApp> application, CefRefPtr<CefCommandLine> command_line);

}  // namespace cef_sim

// Renderer child processes of the simulated engine (internal to the simulated engine).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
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
enum class EnvelopeKind { kBrowserCreated = 1, kBrowserDestroyed = 2, kProcessMessage = 3 };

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

// The role of a renderer process, run by CefExecuteProcess; returns the exit code.
int RunRendererProcess(CefRefPtr<CefApp> application, CefRefPtr<CefCommandLine> command_line);

}  // namespace cef_sim

// The browser process's reader of the page bridge: every process message a renderer sends for one
// of the system's browsers, after the message router has passed on it. Runs the exchanges of the
// protocol (bridge/page_bridge.h): configuration for new pages, security details, configuration
// updates, logs, platform information, quit, mode changes, process lists and the updater start.
#pragma once

#include <cstdint>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_process_message.h"

class Updater;

namespace client {

// What the dispatcher needs from the client handler that received the message.
class PageMessageClient {
 public:
  // The renderer's report whether an editable node has focus.
  virtual void SetFocusOnEditableField(bool editable) = 0;
  // The inter-process echo tests; `arrival_time` is the steady clock in nanoseconds.
  virtual void EchoTestProcessMessage(CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefProcessMessage> message,
                                      int64_t arrival_time) = 0;
  virtual void EchoTestSharedMemoryMessage(CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefProcessMessage> message,
                                           int64_t arrival_time) = 0;
  virtual bool ClearClipboard(bool unused) = 0;
  // Starts the updater and shows its outcome (RunUpdateStep).
  virtual void UpdateClient() = 0;
  // Closes every root window without force; the exit code is only logged.
  virtual void CloseAllOnQuit(CefRefPtr<CefBrowser> browser, int exit_code) = 0;

 protected:
  ~PageMessageClient() = default;
};

// UI thread. Handles a message from `browser`'s renderer; answers are run in the browser's main
// frame. True when the message was one of the protocol's and was taken. A message that changes the
// lockdown (AcceptPageMessage) is taken only from the main frame, and only when the page that sent
// it (the address the natives put into it, not what the frame shows now) is a trusted page come
// over https: or a system page; otherwise, and when a message of the natives names no well-formed
// sending page, it is dropped with a warning and not taken. No exception leaves it: a text that
// does not parse leaves the configuration, the mode and the process lists as they were and is
// logged without its content.
bool DispatchPageMessage(PageMessageClient& client, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame, CefProcessId source_process,
                         CefRefPtr<CefProcessMessage> message, int64_t arrival_time);

// UI thread. Starts the updater with the configured "updateFile" and shows the outcome in the
// main frame of `browser`: the network-error address when it failed, else the window with its
// caption, maximized. Nothing without a browser.
void RunUpdateStep(Updater* updater, CefRefPtr<CefBrowser> browser);

}  // namespace client

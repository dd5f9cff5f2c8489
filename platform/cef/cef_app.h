// The engine's process model: the application object of each process, its process handlers, and
// the calls that start, run and stop the engine.
#pragma once

#include <cstdint>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_preference.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_thread.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"

class CefDOMNode;
class CefLoadHandler;
class CefRequestContextHandler;
class CefResourceBundleHandler;
class CefSchemeRegistrar;
class CefV8Context;
class CefV8Exception;
class CefV8StackTrace;

// Browser-process callbacks. All on the UI thread except OnScheduleMessagePumpWork.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnRegisterCustomPreferences(cef_preferences_type_t type,
                                           CefPreferenceRegistrar* registrar) {
    (void)type, (void)registrar;
  }
  virtual void OnContextInitialized() {}
  // The command line of a child process about to start; switches may be added.
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {
    (void)command_line;
  }
  virtual bool OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> command_line,
                                           const CefString& current_directory) {
    (void)command_line, (void)current_directory;
    return false;
  }
  // With the external message pump: CefDoMessageLoopWork should be called after `delay_ms`
  // (0 or less: now); a later call replaces a pending one. Called on any thread: with 0 when work
  // is queued, with the delay of delayed work when it is posted and after each slice of work, and
  // never when delayed work falls due, which the application's own scheduling must see.
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) { (void)delay_ms; }
  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }
  virtual CefRefPtr<CefRequestContextHandler> GetDefaultRequestContextHandler();
};

// Renderer-process callbacks, on the renderer's main thread.
class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDictionaryValue> extra_info) {
    (void)browser, (void)extra_info;
  }
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) { (void)browser; }
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler();
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
    (void)browser, (void)frame, (void)context;
  }
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) {
    (void)browser, (void)frame, (void)context;
  }
  virtual void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context,
                                   CefRefPtr<CefV8Exception> exception,
                                   CefRefPtr<CefV8StackTrace> stack_trace) {
    (void)browser, (void)frame, (void)context, (void)exception, (void)stack_trace;
  }
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefDOMNode> node) {
    (void)browser, (void)frame, (void)node;
  }
  // A message from the browser process. True when handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message) {
    (void)browser, (void)frame, (void)source_process, (void)message;
    return false;
  }
};

// The application object a process hands to the engine.
class CefApp : public virtual CefBaseRefCounted {
 public:
  // Before the engine reads its command line; `process_type` is empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& process_type,
                                             CefRefPtr<CefCommandLine> command_line) {
    (void)process_type, (void)command_line;
  }
  virtual void OnRegisterCustomSchemes(CefSchemeRegistrar* registrar) { (void)registrar; }
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler();
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// Runs a sub-process's role to its end and returns its exit code (0 or more); in the browser
// process (no "type" switch) returns -1 at once.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Starts the engine in the browser process, on the main thread. False when it refuses; then
// CefGetExitCode tells why.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* windows_sandbox_info);
// The exit code the process should end with after a refused CefInitialize (0 otherwise).
int CefGetExitCode();
// Stops the engine, on the thread that called CefInitialize.
void CefShutdown();

// The engine's standard loop: runs UI-thread tasks on this thread until CefQuitMessageLoop.
void CefRunMessageLoop();
void CefQuitMessageLoop();
// One slice of the engine's work, for an external message pump: runs the engine's tasks of the
// UI thread, delayed ones now due included, until none is immediately runnable or about 10 ms
// have passed. It takes no Win32 message: the application's own loop takes those. When it ends
// the engine asks for its next work (OnScheduleMessagePumpWork): 0 when work is left, the delay
// until its earliest delayed work otherwise, nothing when it has none.
void CefDoMessageLoopWork();
// Tells the engine that a modal loop runs (does nothing here).
void CefSetOSModalLoop(bool os_modal_loop);
// Lets the engine's tasks run inside a modal loop of the system (a window being sized or moved)
// on the UI thread, until set false again.
void CefSetNestableTasksAllowed(bool allowed);

// Creates a new folder in the system's temporary folder, its name beginning with `prefix`.
bool CefCreateNewTempDirectory(const CefString& prefix, CefString& new_temp_path);

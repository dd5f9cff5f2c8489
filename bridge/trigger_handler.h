// The page script's native functions in a renderer process: page calls become process messages to
// the browser, configuration texts update the renderer's copy, and page events are run in the main
// frame. One handler per renderer process, registered with the page script as a script extension.
#pragma once

#include <string>

#include "platform/cef/cef_v8.h"

class TriggerHandler : public CefV8Handler {
 public:
  // Runs on the renderer's main thread for every native call. Answers false (the call gives
  // undefined) when the calling context has no browser; refused arguments raise "Invalid method
  // arguments" in the page. No exception leaves it.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  // Runs ORVEL_native.sendEvent with the event and, when not empty, the payload in the main frame
  // of the current context's browser. Always true.
  virtual bool trigger(const std::string& event, const std::string& payload);

  // Registers the page script with this handler as "v8/ORVEL_nativeClient"; on failure the
  // renderer goes on without the bridge.
  void setup();

 private:
  bool OnEvent(const CefV8ValueList& arguments, CefString& exception);
  bool Quit(const CefV8ValueList& arguments);
  bool SendPlatformInfo();
  bool ParseSecurityDetails(const CefV8ValueList& arguments, CefString& exception);

  IMPLEMENT_REFCOUNTING(TriggerHandler);
};

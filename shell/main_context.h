// The browser process's run modes and settings, reached through MainContext::Get.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_command_line.h"
#include "shell/osr_renderer_settings.h"

namespace client {

class RootWindowManager;

class MainContext {
 public:
  // The process-wide context, or null (every process but the browser process).
  static MainContext* Get();

  MainContext(const MainContext&) = delete;
  MainContext& operator=(const MainContext&) = delete;

  virtual CefRefPtr<CefCommandLine> GetCommandLine() = 0;
  // UTF-8 path of a console log file.
  virtual std::string GetConsoleLogPath() = 0;
  // UTF-8 path for a downloaded file of that name; empty when the documents folder is unknown.
  virtual std::string GetDownloadPath(const std::string& file_name) = 0;
  // The working folder with a trailing backslash; empty when it cannot be read.
  virtual std::string GetAppWorkingDirectory() = 0;
  // The main address; `command_line` null means the context's own.
  virtual std::string GetMainURL(CefRefPtr<CefCommandLine> command_line) = 0;
  virtual uint32_t GetBackgroundColor() = 0;
  virtual bool UseViewsGlobal() = 0;
  virtual bool UseAlloyStyleGlobal() = 0;
  virtual bool TouchEventsEnabled() = 0;
  virtual bool UseDefaultPopup() = 0;
  virtual void PopulateSettings(CefSettings* settings) = 0;
  virtual void PopulateBrowserSettings(CefBrowserSettings* settings) = 0;
  virtual void PopulateOsrSettings(OsrRendererSettings* settings) = 0;
  // Null before initialisation and after shut-down.
  virtual RootWindowManager* GetRootWindowManager() = 0;

  virtual ~MainContext();

 protected:
  // Registers the new object as the process-wide context.
  MainContext();
};

}  // namespace client

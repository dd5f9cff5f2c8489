// Loads the engine's library for the lifetime of the object and unloads it when destroyed.
#pragma once

#include "platform/cef/cef_version_info.h"

class CefScopedLibraryLoader {
 public:
  CefScopedLibraryLoader() = default;
  ~CefScopedLibraryLoader();

  CefScopedLibraryLoader(const CefScopedLibraryLoader&) = delete;
  CefScopedLibraryLoader& operator=(const CefScopedLibraryLoader&) = delete;

  // A sub-process (the process command line has "type"): loads the library named by a non-empty
  // "libcef-path" switch, or loads nothing and leaves the engine's functions to be found by name
  // at their first use. False in the browser process and when the named library does not load.
  bool LoadInSubProcess();
  // The browser process: loads the library at `library_path` and checks its version against
  // `version_info`. False when it is missing, not loadable or of another version.
  bool LoadInMainProcess(const wchar_t* library_path, const cef_version_info_t* version_info);

 private:
  void* handle_ = nullptr;
};

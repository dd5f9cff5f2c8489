// Download callbacks of a browser, on the UI thread.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_string.h"

// A download as the handler sees it.
class CefDownloadItem : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsInProgress() = 0;
  virtual bool IsComplete() = 0;
  virtual bool IsCanceled() = 0;
  // Where the file is written; empty until a path was chosen.
  virtual CefString GetFullPath() = 0;
  virtual CefString GetURL() = 0;
  virtual CefString GetSuggestedFileName() = 0;
};

// Starts a download: `download_path` empty takes the default folder and the suggested name.
class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(const CefString& download_path, bool show_dialog) = 0;
};

class CefDownloadItemCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Cancel() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
};

class CefDownloadHandler : public virtual CefBaseRefCounted {
 public:
  // False refuses the download before anything else.
  virtual bool CanDownload(CefRefPtr<CefBrowser> /*browser*/, const CefString& /*url*/,
                           const CefString& /*request_method*/) {
    return true;
  }
  // True: `callback` decides (continues, or is released without continuing: cancelled). False:
  // the engine's default handling.
  virtual bool OnBeforeDownload(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefDownloadItem> /*download_item*/,
                                const CefString& /*suggested_name*/,
                                CefRefPtr<CefBeforeDownloadCallback> /*callback*/) {
    return false;
  }
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefDownloadItem> /*download_item*/,
                                 CefRefPtr<CefDownloadItemCallback> /*callback*/) {}
};

// What is being dragged: a link, a page fragment (text and HTML) or files, and the contents of a
// file dragged out of a page.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_stream.h"
#include "platform/cef/cef_string.h"

class CefDragData : public virtual CefBaseRefCounted {
 public:
  // Empty drag data, writable.
  static CefRefPtr<CefDragData> Create();

  // A writable copy.
  virtual CefRefPtr<CefDragData> Clone() = 0;
  virtual bool IsReadOnly() = 0;
  // A link: the address is set. Files: files were added or a file's contents are carried.
  // A fragment: neither.
  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual CefString GetLinkURL() = 0;
  virtual CefString GetLinkTitle() = 0;
  virtual CefString GetFragmentText() = 0;
  virtual CefString GetFragmentHtml() = 0;
  virtual CefString GetFragmentBaseURL() = 0;
  // The name of the file whose contents are dragged out of the page.
  virtual CefString GetFileName() = 0;
  // Writes that file's contents into `writer`; the number of bytes written. Without a writer, the
  // size of the contents.
  virtual size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) = 0;
  // The files dragged (display names and full paths); false when there are none.
  virtual bool GetFileNames(std::vector<CefString>& names) = 0;
  virtual bool GetFilePaths(std::vector<CefString>& paths) = 0;

  virtual void SetLinkURL(const CefString& url) = 0;
  virtual void SetLinkTitle(const CefString& title) = 0;
  virtual void SetFragmentText(const CefString& text) = 0;
  virtual void SetFragmentHtml(const CefString& html) = 0;
  virtual void SetFragmentBaseURL(const CefString& base_url) = 0;
  // Drops the file contents (before the data is handed to another drag).
  virtual void ResetFileContents() = 0;
  virtual void AddFile(const CefString& path, const CefString& display_name) = 0;
};

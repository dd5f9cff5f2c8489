// What is being dragged onto a browser.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_string.h"

class CefDragData : public virtual CefBaseRefCounted {
 public:
  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual CefString GetLinkURL() = 0;
  virtual CefString GetFragmentText() = 0;
};

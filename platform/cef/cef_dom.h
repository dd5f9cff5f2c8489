// A node of a page's document, in the renderer process.
#pragma once

#include "platform/cef/cef_base.h"

class CefDOMNode : public virtual CefBaseRefCounted {
 public:
  // True for a node the user can type into (text fields, text areas, editable content).
  virtual bool IsEditable() = 0;
};

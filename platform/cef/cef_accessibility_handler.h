// Accessibility updates of a windowless browser, as value trees; on the UI thread.
#pragma once

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_values.h"

class CefAccessibilityHandler : public virtual CefBaseRefCounted {
 public:
  // Nodes and trees changed (a dictionary with "ax_tree_id" and "updates").
  virtual void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) = 0;
  // Nodes moved (a list of location changes).
  virtual void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) = 0;
};

// One node of a windowless browser's accessibility tree, as the engine described it, and the
// Active Accessibility object it hands to clients.
#pragma once

#include <vector>

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"
#include "platform/win/windows.h"
#include "platform/win/wrl/client.h"

namespace client {

class OsrAccessibilityModel;
class OsrAccessibleObject;

class OsrAccessibilityNode {
 public:
  // Takes its members from the node dictionary `value`.
  OsrAccessibilityNode(OsrAccessibilityModel* model, const CefString& tree_id, int node_id,
                       CefRefPtr<CefDictionaryValue> value);
  // Detaches the accessible object, which then answers as disconnected.
  ~OsrAccessibilityNode();

  OsrAccessibilityNode(const OsrAccessibilityNode&) = delete;
  OsrAccessibilityNode& operator=(const OsrAccessibilityNode&) = delete;

  // Takes the members present in a node dictionary.
  void UpdateValue(CefRefPtr<CefDictionaryValue> value);
  // Takes "bounds" and, when present, "offset_container_id" of a location change.
  void UpdateLocation(CefRefPtr<CefDictionaryValue> new_location);

  // The child ids, plus one for the root of an embedded tree that has one.
  int GetChildCount() const;
  // The node of the i-th child id; index == number of child ids gives the embedded tree's root.
  OsrAccessibilityNode* GetChild(int index) const;
  // The location in view pixels of the window.
  CefRect AccessibilityLocationOnWindow() const;

  // Created once, holding one reference of this node; `parent` becomes the node's parent then.
  OsrAccessibleObject* GetNativeAccessibleObject(OsrAccessibilityNode* parent);
  // Called by the object when its last reference goes.
  void ForgetAccessibleObject() { platform_accessibility_.Detach(); }
  // The object when it exists (no new one is made).
  OsrAccessibleObject* accessible_object() const { return platform_accessibility_.Get(); }

  // Tells accessibility clients that this node has the focus.
  void NotifyFocus();

  const CefString& tree_id() const { return tree_id_; }
  int node_id() const { return node_id_; }
  const CefString& child_tree_id() const { return child_tree_id_; }
  const CefString& role() const { return role_; }
  const CefString& name() const { return name_; }
  const CefString& value() const { return value_; }
  const CefString& description() const { return description_; }
  const CefRect& location() const { return location_; }
  const std::vector<int>& child_ids() const { return child_ids_; }
  int offset_container_id() const { return offset_container_id_; }
  OsrAccessibilityNode* parent() const { return parent_; }
  void set_parent(OsrAccessibilityNode* parent) { parent_ = parent; }
  OsrAccessibilityModel* model() const { return model_; }

  CefRefPtr<CefBrowser> GetBrowser() const;
  // The window the browser draws into (the off-screen window).
  HWND GetWindowHandle() const;

 private:
  CefRect LocationOnWindow(int depth) const;

  const CefString tree_id_;
  const int node_id_;
  CefString child_tree_id_;
  CefString role_;
  CefString value_;
  CefString name_;
  CefString description_;
  CefRect location_;
  CefPoint scroll_;
  std::vector<int> child_ids_;
  Microsoft::WRL::ComPtr<OsrAccessibleObject> platform_accessibility_;
  OsrAccessibilityNode* parent_ = nullptr;
  int offset_container_id_ = -1;
  OsrAccessibilityModel* const model_;
  CefRefPtr<CefDictionaryValue> attributes_;
};

// An id member of the engine's values: an int, or a string of decimal digits. False otherwise.
bool ReadAccessibilityId(CefRefPtr<CefValue> value, int& id);

}  // namespace client

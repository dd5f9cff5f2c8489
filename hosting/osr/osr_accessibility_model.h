// The accessibility trees of a windowless browser (its page and its frames' trees), rebuilt from
// the engine's updates and exposed to Active Accessibility clients.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "hosting/osr/osr_accessibility_node.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_values.h"

namespace client {

// Tree ids in the order of their UTF-16 text (the empty id first).
struct Utf16Less {
  bool operator()(const CefString& a, const CefString& b) const;
};

struct OsrAccessibilityTree {
  CefString parent_tree_id;
  int root_node_id = -1;
  // The model owns the nodes: a node is freed as soon as it leaves its tree.
  std::map<int, std::unique_ptr<OsrAccessibilityNode>> nodes;
};

class OsrAccessibilityModel {
 public:
  // Runs the first tree update.
  OsrAccessibilityModel(CefRefPtr<CefValue> value, CefRefPtr<CefBrowser> browser);
  ~OsrAccessibilityModel();

  OsrAccessibilityModel(const OsrAccessibilityModel&) = delete;
  OsrAccessibilityModel& operator=(const OsrAccessibilityModel&) = delete;

  // Ignored unless a dictionary with "ax_tree_id" and "updates".
  void UpdateAccessibilityTree(CefRefPtr<CefValue> value);
  // Ignored unless a list of location changes.
  void UpdateAccessibilityLocation(CefRefPtr<CefValue> value);

  // The root node of the root tree, or null.
  OsrAccessibilityNode* GetRootNode() const;
  OsrAccessibilityNode* GetFocusedNode() const;
  OsrAccessibilityNode* GetNode(const CefString& tree_id, int node_id) const;
  OsrAccessibilityNode* GetTreeRootNode(const CefString& tree_id) const;
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }

 private:
  void UpdateTree(const CefString& tree_id, CefRefPtr<CefDictionaryValue> update);
  void UpdateFocusedNode(const CefString& tree_id, int node_id);
  // Destroys the node and the children of its own tree (each once, whatever the child lists say).
  void DestroyNode(OsrAccessibilityNode* node);
  OsrAccessibilityTree* FindTree(const CefString& tree_id);

  CefString root_tree_id_;
  CefString focused_tree_id_;
  int focused_node_id_ = -1;
  CefRefPtr<CefBrowser> browser_;
  std::map<CefString, OsrAccessibilityTree, Utf16Less> trees_;
};

}  // namespace client

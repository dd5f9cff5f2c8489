/*
 * Keeps the accessibility trees of a windowless browser, keyed by tree id, and applies the
 * engine's tree and location updates to them. UpdateAccessibilityTree splits one message into
 * per-tree updates, and UpdateTree applies each in a fixed order: clear a subtree, take tree data
 * and focus, create or refresh nodes, then set the root. Trees are created on demand and own their
 * nodes. The nodes point back to the model to look up children, offset containers and embedded
 * trees by id. The root and the focus are kept as a tree id plus a node id and are looked up again
 * on each call.
 */
#include "hosting/osr/osr_accessibility_model.h"

#include <set>
#include <vector>

#include <boost/locale/encoding_utf.hpp>

#include "platform/cef/cef_logging.h"

namespace client {

// Both ids are converted from UTF-8 to UTF-16 and compared code unit by code unit, so the map
// follows UTF-16 order and an empty id sorts before any other.
bool Utf16Less::operator()(const CefString& a, const CefString& b) const {
  return boost::locale::conv::utf_to_utf<char16_t>(a.ToString()) <
         boost::locale::conv::utf_to_utf<char16_t>(b.ToString());
}

// browser_ is set in the initializer list before the body runs the first update, because a focus
// change in that update may already reach the browser through a node.
OsrAccessibilityModel::OsrAccessibilityModel(CefRefPtr<CefValue> value,
                                             CefRefPtr<CefBrowser> browser)
    : browser_(browser) {
  UpdateAccessibilityTree(value);
}

OsrAccessibilityModel::~OsrAccessibilityModel() = default;

OsrAccessibilityTree* OsrAccessibilityModel::FindTree(const CefString& tree_id) {
  auto it = trees_.find(tree_id);
  return it == trees_.end() ? nullptr : &it->second;
}

void OsrAccessibilityModel::UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
  if (!value || value->GetType() != VTYPE_DICTIONARY) return;
  CefRefPtr<CefDictionaryValue> root = value->GetDictionary();
  if (root->GetType("ax_tree_id") != VTYPE_STRING || root->GetType("updates") != VTYPE_LIST) {
    LOG(WARNING) << "Accessibility tree update without a tree id or updates ignored";
    return;
  }
  const CefString tree_id = root->GetString("ax_tree_id");
  CefRefPtr<CefListValue> updates = root->GetList("updates");
  for (size_t i = 0; i < updates->GetSize(); ++i) {
    if (updates->GetType(i) == VTYPE_DICTIONARY) UpdateTree(tree_id, updates->GetDictionary(i));
  }
}

void OsrAccessibilityModel::UpdateTree(const CefString& tree_id,
                                       CefRefPtr<CefDictionaryValue> update) {
  int clear_id;
  // Clearing comes first so that nodes sent again later in the same update are built fresh. Only
  // the named node and its descendants in its own tree are destroyed. The tree entry stays, and
  // its root is reset if that node was the root.
  if (ReadAccessibilityId(update->GetValue("node_id_to_clear"), clear_id)) {
    if (OsrAccessibilityTree* tree = FindTree(tree_id)) {
      if (tree->root_node_id == clear_id) {
        // Only the page's own tree is the model's root; a frame's tree losing its root leaves
        // the page's root in place.
        if (root_tree_id_ == tree_id) root_tree_id_.clear();
        tree->root_node_id = -1;
      }
    }
    if (focused_tree_id_ == tree_id && focused_node_id_ == clear_id) UpdateFocusedNode("", -1);
    if (OsrAccessibilityNode* node = GetNode(tree_id, clear_id)) DestroyNode(node);
  }

  if (update->GetType("tree_data") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> data = update->GetDictionary("tree_data");
    if (data->GetBool("has_tree_data")) {
      // has_tree_data creates the tree entry if it is missing and replaces its parent id. When no
      // parent id is given, the parent id becomes empty, and that tree then becomes the model's
      // root tree, replacing any earlier one.
      OsrAccessibilityTree& tree = trees_[tree_id];
      tree.parent_tree_id = data->GetType("parent_tree_id") == VTYPE_STRING
                                ? data->GetString("parent_tree_id")
                                : CefString();
      if (tree.parent_tree_id.empty()) root_tree_id_ = tree_id;
      // The focus is set before this update's nodes are built. If the focused node first arrives
      // in this update, its ids are stored but no focus event goes out for it.
      int focus_id;
      if (ReadAccessibilityId(data->GetValue("focus_id"), focus_id) &&
          data->GetType("focused_tree_id") == VTYPE_STRING) {
        UpdateFocusedNode(data->GetString("focused_tree_id"), focus_id);
      }
    }
  }

  if (update->GetType("nodes") == VTYPE_LIST) {
    CefRefPtr<CefListValue> nodes = update->GetList("nodes");
    for (size_t i = 0; i < nodes->GetSize(); ++i) {
      if (nodes->GetType(i) != VTYPE_DICTIONARY) continue;
      CefRefPtr<CefDictionaryValue> node_value = nodes->GetDictionary(i);
      int node_id;
      if (!ReadAccessibilityId(node_value->GetValue("id"), node_id)) continue;
      OsrAccessibilityTree& tree = trees_[tree_id];
      auto found = tree.nodes.find(node_id);
      if (found != tree.nodes.end()) {
        found->second->UpdateValue(node_value);
      } else {
        tree.nodes[node_id] =
            std::make_unique<OsrAccessibilityNode>(this, tree_id, node_id, node_value);
      }
    }
  }

  int root_id;
  // The root is set after the nodes so that it may name a node created in this same update. An id
  // that names no node in the tree leaves the old root in place.
  if (ReadAccessibilityId(update->GetValue("root_id"), root_id)) {
    if (OsrAccessibilityTree* tree = FindTree(tree_id)) {
      if (tree->nodes.count(root_id)) tree->root_node_id = root_id;
    }
  }
}

// Each entry names its own tree, so one message can move nodes of several trees. Malformed entries
// and unknown nodes are skipped without affecting the other entries.
void OsrAccessibilityModel::UpdateAccessibilityLocation(CefRefPtr<CefValue> value) {
  if (!value || value->GetType() != VTYPE_LIST) return;
  CefRefPtr<CefListValue> changes = value->GetList();
  for (size_t i = 0; i < changes->GetSize(); ++i) {
    if (changes->GetType(i) != VTYPE_DICTIONARY) continue;
    CefRefPtr<CefDictionaryValue> change = changes->GetDictionary(i);
    int node_id;
    if (change->GetType("ax_tree_id") != VTYPE_STRING ||
        change->GetType("new_location") != VTYPE_DICTIONARY ||
        !ReadAccessibilityId(change->GetValue("id"), node_id)) {
      continue;
    }
    if (OsrAccessibilityNode* node = GetNode(change->GetString("ax_tree_id"), node_id))
      node->UpdateLocation(change->GetDictionary("new_location"));
  }
}

void OsrAccessibilityModel::UpdateFocusedNode(const CefString& tree_id, int node_id) {
  // Repeating the current focus sends no second event. A new focus sends an event only if the
  // named node already exists.
  if (focused_tree_id_ == tree_id && focused_node_id_ == node_id) return;
  focused_tree_id_ = tree_id;
  focused_node_id_ = node_id;
  if (OsrAccessibilityNode* node = GetFocusedNode()) node->NotifyFocus();
}

void OsrAccessibilityModel::DestroyNode(OsrAccessibilityNode* node) {
  // Collect the node and the descendants of its own tree first, each once, so that child lists
  // that point back up cannot loop; then free them deepest first.
  std::vector<OsrAccessibilityNode*> order;
  std::set<OsrAccessibilityNode*> seen;
  std::vector<OsrAccessibilityNode*> pending = {node};
  while (!pending.empty()) {
    OsrAccessibilityNode* current = pending.back();
    pending.pop_back();
    if (!seen.insert(current).second) continue;
    order.push_back(current);
    for (int i = 0; i < current->GetChildCount(); ++i) {
      OsrAccessibilityNode* child = current->GetChild(i);
      if (!child) continue;
      // A child loses its parent pointer only if that pointer is this node, so a node listed by
      // two parents stays attached to the other one. Children from another tree, such as an
      // embedded tree's root, are not collected, because they belong to that tree.
      if (child->parent() == current) child->set_parent(nullptr);
      if (child->tree_id() == current->tree_id()) pending.push_back(child);
    }
  }
  // Nodes elsewhere that still name a destroyed node as parent forget it.
  for (auto& [id, tree] : trees_) {
    for (auto& [node_id, other] : tree.nodes) {
      if (seen.count(other->parent())) other->set_parent(nullptr);
    }
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    OsrAccessibilityNode* gone = *it;
    if (OsrAccessibilityTree* tree = FindTree(gone->tree_id())) {
      tree->nodes.erase(gone->node_id());  // frees the node, which detaches its object
    }
  }
}

OsrAccessibilityNode* OsrAccessibilityModel::GetNode(const CefString& tree_id, int node_id) const {
  auto tree = trees_.find(tree_id);
  if (tree == trees_.end()) return nullptr;
  auto node = tree->second.nodes.find(node_id);
  return node == tree->second.nodes.end() ? nullptr : node->second.get();
}

// root_node_id stays -1 until a root_id update names an existing node. It goes back to -1 when
// that node is cleared. The result is null whenever the id names no node.
OsrAccessibilityNode* OsrAccessibilityModel::GetTreeRootNode(const CefString& tree_id) const {
  auto tree = trees_.find(tree_id);
  if (tree == trees_.end()) return nullptr;
  return GetNode(tree_id, tree->second.root_node_id);
}

OsrAccessibilityNode* OsrAccessibilityModel::GetRootNode() const {
  return GetTreeRootNode(root_tree_id_);
}

OsrAccessibilityNode* OsrAccessibilityModel::GetFocusedNode() const {
  return GetNode(focused_tree_id_, focused_node_id_);
}

}  // namespace client

/*
 * Holds one node of an engine accessibility tree: its role, texts, child ids, location and scroll,
 * refreshed field by field from the engine's node dictionaries. Children, offset containers and
 * embedded trees are stored as ids and looked up through the model on each call. The parent
 * pointer is set when the node's accessible object is first created, and the model's DestroyNode
 * clears it. LocationOnWindow climbs that pointer to find the node that embeds this tree. The node
 * keeps one reference to its accessible object and disconnects the object when the node is
 * destroyed.
 */
#include "hosting/osr/osr_accessibility_node.h"

#include <charconv>

#include "hosting/osr/osr_accessibility_model.h"
#include "hosting/osr/osr_accessible_object.h"
#include "platform/cef/cef_browser_host.h"

namespace client {

namespace {

// Node data that points back into itself cannot make a location endless.
constexpr int kMaxLocationDepth = 64;

// Each double is truncated toward zero, so 10.7 becomes 10 and -0.5 becomes 0.
CefRect ReadRect(CefRefPtr<CefDictionaryValue> rect) {
  return CefRect(static_cast<int>(rect->GetDouble("x")), static_cast<int>(rect->GetDouble("y")),
                 static_cast<int>(rect->GetDouble("width")),
                 static_cast<int>(rect->GetDouble("height")));
}

}  // namespace

// Strings are parsed with std::from_chars. "42" gives 42 and "-3" gives -3, while "+4", " 4", "4x"
// and the out-of-range "99999999999" all give false. id is written only on success.
bool ReadAccessibilityId(CefRefPtr<CefValue> value, int& id) {
  if (!value) return false;
  if (value->GetType() == VTYPE_INT) {
    id = value->GetInt();
    return true;
  }
  if (value->GetType() != VTYPE_STRING) return false;
  const std::string text = value->GetString().ToString();
  if (text.empty()) return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  id = parsed;
  return true;
}

OsrAccessibilityNode::OsrAccessibilityNode(OsrAccessibilityModel* model, const CefString& tree_id,
                                           int node_id, CefRefPtr<CefDictionaryValue> value)
    : tree_id_(tree_id), node_id_(node_id), model_(model) {
  UpdateValue(value);
}

// The object is disconnected before the node drops its reference. If the Reset frees the object,
// its destructor finds no node to call back into. If a client still holds it, its methods answer
// as disconnected.
OsrAccessibilityNode::~OsrAccessibilityNode() {
  if (platform_accessibility_) {
    platform_accessibility_->MakeDisconnected();
    platform_accessibility_.Reset();
  }
}

void OsrAccessibilityNode::UpdateValue(CefRefPtr<CefDictionaryValue> value) {
  if (!value) return;
  if (value->GetType("role") == VTYPE_STRING) role_ = value->GetString("role");
  if (value->GetType("child_ids") == VTYPE_LIST) {
    CefRefPtr<CefListValue> ids = value->GetList("child_ids");
    child_ids_.clear();
    for (size_t i = 0; i < ids->GetSize(); ++i) {
      int id;
      if (ReadAccessibilityId(ids->GetValue(i), id)) child_ids_.push_back(id);
    }
  }
  if (value->GetType("location") == VTYPE_DICTIONARY) {
    location_ = ReadRect(value->GetDictionary("location"));
  }
  int container;
  if (ReadAccessibilityId(value->GetValue("offset_container_id"), container)) {
    offset_container_id_ = container;
  }
  // Only keys that are present are taken. A present attributes dictionary resets the child tree id
  // and the scroll, which become empty and 0 when absent from it. Name, value and description keep
  // their old text when absent. A scrollY of "120" gives scroll_.y = 120.
  if (value->GetType("attributes") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> attributes = value->GetDictionary("attributes");
    child_tree_id_.clear();
    attributes_ = attributes;
    int scroll = 0;
    scroll_.x = ReadAccessibilityId(attributes->GetValue("scrollX"), scroll) ? scroll : 0;
    scroll = 0;
    scroll_.y = ReadAccessibilityId(attributes->GetValue("scrollY"), scroll) ? scroll : 0;
    if (attributes->GetType("childTreeId") == VTYPE_STRING)
      child_tree_id_ = attributes->GetString("childTreeId");
    if (attributes->GetType("name") == VTYPE_STRING) name_ = attributes->GetString("name");
    if (attributes->GetType("value") == VTYPE_STRING) value_ = attributes->GetString("value");
    if (attributes->GetType("description") == VTYPE_STRING)
      description_ = attributes->GetString("description");
  }
}

void OsrAccessibilityNode::UpdateLocation(CefRefPtr<CefDictionaryValue> new_location) {
  if (!new_location) return;
  if (new_location->GetType("bounds") == VTYPE_DICTIONARY) {
    location_ = ReadRect(new_location->GetDictionary("bounds"));
  }
  int container;
  if (ReadAccessibilityId(new_location->GetValue("offset_container_id"), container)) {
    offset_container_id_ = container;
  }
}

// The embedded tree counts only while it has a root node in the model. Three child ids plus an
// embedded tree with a root give 4; without a root they give 3.
int OsrAccessibilityNode::GetChildCount() const {
  int count = static_cast<int>(child_ids_.size());
  if (!child_tree_id_.empty() && model_->GetTreeRootNode(child_tree_id_)) ++count;
  return count;
}

// With 3 child ids, indexes 0 to 2 look up those ids in this node's tree, and index 3 gives the
// embedded tree's root. An id that names no node yields null even though it is counted.
OsrAccessibilityNode* OsrAccessibilityNode::GetChild(int index) const {
  if (index < 0) return nullptr;
  if (index < static_cast<int>(child_ids_.size()))
    return model_->GetNode(tree_id_, child_ids_[static_cast<size_t>(index)]);
  if (index == static_cast<int>(child_ids_.size()) && !child_tree_id_.empty())
    return model_->GetTreeRootNode(child_tree_id_);
  return nullptr;
}

CefRect OsrAccessibilityNode::AccessibilityLocationOnWindow() const { return LocationOnWindow(0); }

// The node's own location, less its scroll, is shifted by the window location of its offset
// container, or else of the nearest ancestor in another tree. A container naming the node itself
// is ignored. Example: location (10, 20) with scroll (0, 5) gives (10, 15), and a container at
// (100, 200) makes it (110, 215). Beyond kMaxLocationDepth levels no further offset is added.
CefRect OsrAccessibilityNode::LocationOnWindow(int depth) const {
  CefRect rect = location_;
  rect.x -= scroll_.x;
  rect.y -= scroll_.y;
  if (depth >= kMaxLocationDepth) return rect;
  const OsrAccessibilityNode* offset = nullptr;
  if (offset_container_id_ >= 0) {
    offset = model_->GetNode(tree_id_, offset_container_id_);
    if (offset == this) offset = nullptr;
  }
  if (!offset) {
    // The nearest ancestor in another tree: the node that embeds this tree.
    int steps = 0;
    for (const OsrAccessibilityNode* up = parent_; up && steps < kMaxLocationDepth;
         up = up->parent_, ++steps) {
      if (!(up->tree_id_ == tree_id_)) {
        offset = up;
        break;
      }
    }
  }
  if (offset) {
    const CefRect base = offset->LocationOnWindow(depth + 1);
    rect.x += base.x;
    rect.y += base.y;
  }
  return rect;
}

// The first call makes the object, with one reference held by platform_accessibility_, and records
// parent. Later calls return the same object and leave the parent unchanged, whatever parent they
// pass.
OsrAccessibleObject* OsrAccessibilityNode::GetNativeAccessibleObject(OsrAccessibilityNode* parent) {
  if (!platform_accessibility_) {
    platform_accessibility_ = Microsoft::WRL::Make<OsrAccessibleObject>(this);
    parent_ = parent;
  }
  return platform_accessibility_.Get();
}

void OsrAccessibilityNode::NotifyFocus() {
  NotifyWinEvent(EVENT_OBJECT_FOCUS, GetWindowHandle(), static_cast<LONG>(OBJID_CLIENT), node_id_);
}

CefRefPtr<CefBrowser> OsrAccessibilityNode::GetBrowser() const { return model_->GetBrowser(); }

HWND OsrAccessibilityNode::GetWindowHandle() const {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  return browser ? browser->GetHost()->GetWindowHandle() : nullptr;
}

}  // namespace client

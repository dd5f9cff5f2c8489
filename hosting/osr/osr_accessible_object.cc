/*
 * Answers Active Accessibility calls for one node by reading that node and, through its model, the
 * focus and other nodes. Each object holds a plain pointer to its node, which is cleared when the
 * node dies. From then on, methods that read the node return CO_E_OBJNOTCONNECTED or E_INVALIDARG
 * instead. Objects for the parent, the children and the focus are fetched from their nodes,
 * created on first use, and AddRef'd before they are handed out, because COM callers release what
 * they receive. Locations come from the node in window coordinates and are converted to screen
 * coordinates here.
 */
#include "hosting/osr/osr_accessible_object.h"

#include <map>
#include <string>

#include "hosting/osr/osr_accessibility_model.h"
#include "hosting/osr/osr_accessibility_node.h"
#include "platform/cef/cef_browser_host.h"

namespace client {

namespace {

// Only a 32-bit integer child id passes; other variant types, such as VT_EMPTY, fail the check.
bool IsChildId(const VARIANT& child) { return child.vt == VT_I4; }

BSTR NewBstr(const CefString& text) { return SysAllocString(text.ToWString().c_str()); }

}  // namespace

// The lookup is exact and case-sensitive. "checkBox" gives ROLE_SYSTEM_CHECKBUTTON, while
// "heading" or "CheckBox" give ROLE_SYSTEM_CLIENT. Several container roles share
// ROLE_SYSTEM_GROUPING.
LONG AccessibilityRoleOf(const std::string& role) {
  static const std::map<std::string, LONG> kRoles = {
      {"alert", ROLE_SYSTEM_ALERT},
      {"application", ROLE_SYSTEM_APPLICATION},
      {"buttonDropDown", ROLE_SYSTEM_BUTTONDROPDOWN},
      {"popUpButton", ROLE_SYSTEM_BUTTONMENU},
      {"checkBox", ROLE_SYSTEM_CHECKBUTTON},
      {"comboBox", ROLE_SYSTEM_COMBOBOX},
      {"dialog", ROLE_SYSTEM_DIALOG},
      {"genericContainer", ROLE_SYSTEM_GROUPING},
      {"group", ROLE_SYSTEM_GROUPING},
      {"image", ROLE_SYSTEM_GRAPHIC},
      {"link", ROLE_SYSTEM_LINK},
      {"locationBar", ROLE_SYSTEM_GROUPING},
      {"menuBar", ROLE_SYSTEM_MENUBAR},
      {"menuItem", ROLE_SYSTEM_MENUITEM},
      {"menuListPopup", ROLE_SYSTEM_MENUPOPUP},
      {"tree", ROLE_SYSTEM_OUTLINE},
      {"treeItem", ROLE_SYSTEM_OUTLINEITEM},
      {"tab", ROLE_SYSTEM_PAGETAB},
      {"tabList", ROLE_SYSTEM_PAGETABLIST},
      {"pane", ROLE_SYSTEM_PANE},
      {"progressIndicator", ROLE_SYSTEM_PROGRESSBAR},
      {"button", ROLE_SYSTEM_PUSHBUTTON},
      {"radioButton", ROLE_SYSTEM_RADIOBUTTON},
      {"scrollBar", ROLE_SYSTEM_SCROLLBAR},
      {"splitter", ROLE_SYSTEM_SEPARATOR},
      {"slider", ROLE_SYSTEM_SLIDER},
      {"staticText", ROLE_SYSTEM_STATICTEXT},
      {"textField", ROLE_SYSTEM_TEXT},
      {"titleBar", ROLE_SYSTEM_TITLEBAR},
      {"toolbar", ROLE_SYSTEM_TOOLBAR},
      {"webView", ROLE_SYSTEM_GROUPING},
      {"window", ROLE_SYSTEM_WINDOW},
  };
  auto it = kRoles.find(role);
  return it == kRoles.end() ? ROLE_SYSTEM_CLIENT : it->second;
}

OsrAccessibleObject::OsrAccessibleObject(OsrAccessibilityNode* node) : node_(node) {}

OsrAccessibleObject::~OsrAccessibleObject() {
  if (node_) node_->ForgetAccessibleObject();
}

// No type information is offered, so clients must call the IAccessible methods directly rather
// than through dispatch ids.
HRESULT OsrAccessibleObject::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT OsrAccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT OsrAccessibleObject::GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT OsrAccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                    EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// The parent node's object is created on demand, with the grandparent as its parent, and gets a
// reference for the caller.
HRESULT OsrAccessibleObject::get_accParent(IDispatch** parent) {
  if (!node_) return E_INVALIDARG;
  if (!parent) return S_OK;
  *parent = nullptr;
  if (OsrAccessibilityNode* parent_node = node_->parent()) {
    OsrAccessibleObject* object = parent_node->GetNativeAccessibleObject(parent_node->parent());
    object->AddRef();
    *parent = object;
    return S_OK;
  }
  // The top node's parent is the object of the window that holds the off-screen window.
  IAccessible* window_object = nullptr;
  HWND window = node_->GetWindowHandle();
  // AccessibleObjectFromWindow already returns a referenced pointer, so no AddRef is added here.
  // S_FALSE means no parent was found.
  if (window && SUCCEEDED(AccessibleObjectFromWindow(GetParent(window), OBJID_CLIENT,
                                                     IID_IAccessible,
                                                     reinterpret_cast<void**>(&window_object))) &&
      window_object) {
    *parent = window_object;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT OsrAccessibleObject::get_accChildCount(LONG* count) {
  if (!node_ || !count) return E_INVALIDARG;
  *count = node_->GetChildCount();
  return S_OK;
}

// Child ids are 1-based, so lVal 1 asks for GetChild(0). A node without children answers S_FALSE
// before CHILDID_SELF is checked.
HRESULT OsrAccessibleObject::get_accChild(VARIANT child, IDispatch** dispatch) {
  if (!dispatch || !IsChildId(child)) return S_OK;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  *dispatch = nullptr;
  if (node_->GetChildCount() == 0) return S_FALSE;
  if (child.lVal == CHILDID_SELF) {
    AddRef();
    *dispatch = this;
    return S_OK;
  }
  // An object created here records this node as its parent. When the index names no node, the
  // focused node's object is handed out instead.
  OsrAccessibilityNode* target = node_->GetChild(child.lVal - 1);
  OsrAccessibleObject* object = nullptr;
  if (target) {
    object = target->GetNativeAccessibleObject(node_);
  } else if (OsrAccessibilityNode* focused = node_->model()->GetFocusedNode()) {
    object = focused->GetNativeAccessibleObject(node_);
  }
  if (!object) return S_FALSE;
  object->AddRef();
  *dispatch = object;
  return S_OK;
}

// Here, as in get_accValue and get_accDescription, any integer child id returns this node's own
// text; the id's value is not read.
HRESULT OsrAccessibleObject::get_accName(VARIANT child, BSTR* name) {
  if (!node_) return E_INVALIDARG;
  if (!name || !IsChildId(child)) return S_OK;
  *name = NewBstr(node_->name());
  return S_OK;
}

HRESULT OsrAccessibleObject::get_accValue(VARIANT child, BSTR* value) {
  if (!node_) return E_INVALIDARG;
  if (!value || !IsChildId(child)) return S_OK;
  *value = NewBstr(node_->value());
  return S_OK;
}

HRESULT OsrAccessibleObject::get_accDescription(VARIANT child, BSTR* description) {
  if (!node_) return E_INVALIDARG;
  if (!description || !IsChildId(child)) return S_OK;
  *description = NewBstr(node_->description());
  return S_OK;
}

// The child variant is ignored entirely, so the role is always this node's own.
HRESULT OsrAccessibleObject::get_accRole(VARIANT, VARIANT* role) {
  if (!role) return E_INVALIDARG;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  role->vt = VT_I4;
  role->lVal = AccessibilityRoleOf(node_->role().ToString());
  return S_OK;
}

// Every node reports focusable and pressed. It adds focused while the off-screen window has the
// calling thread's keyboard focus. The window's visible and disabled styles are reflected only for
// CHILDID_SELF.
HRESULT OsrAccessibleObject::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_INVALIDARG;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  state->vt = VT_I4;
  state->lVal = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PRESSED;
  HWND window = node_->GetWindowHandle();
  if (window && GetFocus() == window) state->lVal |= STATE_SYSTEM_FOCUSED;
  if (IsChildId(child) && child.lVal == CHILDID_SELF && window) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (!(style & WS_VISIBLE)) state->lVal |= STATE_SYSTEM_INVISIBLE;
    if (style & WS_DISABLED) state->lVal |= STATE_SYSTEM_UNAVAILABLE;
  }
  return S_OK;
}

HRESULT OsrAccessibleObject::get_accHelp(VARIANT, BSTR*) { return E_NOTIMPL; }
HRESULT OsrAccessibleObject::get_accHelpTopic(BSTR*, VARIANT, LONG*) { return E_NOTIMPL; }

HRESULT OsrAccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!shortcut || !IsChildId(child)) return E_INVALIDARG;
  *shortcut = SysAllocString(L"None");
  return S_OK;
}

// VT_EMPTY means no node has focus, and CHILDID_SELF means this object has it. Otherwise the
// focused node's object is returned with a reference for the caller; if it is created here, it
// gets no parent.
HRESULT OsrAccessibleObject::get_accFocus(VARIANT* child) {
  if (!child) return S_OK;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  OsrAccessibilityNode* focused = node_->model()->GetFocusedNode();
  if (!focused) {
    child->vt = VT_EMPTY;
    return S_OK;
  }
  OsrAccessibleObject* object = focused->GetNativeAccessibleObject(nullptr);
  if (object == this) {
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
  } else {
    object->AddRef();
    child->vt = VT_DISPATCH;
    child->pdispVal = object;
  }
  return S_OK;
}

HRESULT OsrAccessibleObject::get_accSelection(VARIANT* children) {
  if (!children) return E_INVALIDARG;
  children->vt = VT_EMPTY;
  return S_OK;
}

HRESULT OsrAccessibleObject::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!action || !IsChildId(child)) return E_INVALIDARG;
  *action = SysAllocString(L"Push");
  return S_OK;
}

// Only SELFLAG_TAKEFOCUS has an effect, and only while the window already has focus: the window is
// repainted and S_OK is returned. Every other case gives S_FALSE.
HRESULT OsrAccessibleObject::accSelect(LONG flags, VARIANT child) {
  if (!IsChildId(child)) return E_INVALIDARG;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  HWND window = node_->GetWindowHandle();
  if ((flags & SELFLAG_TAKEFOCUS) && window && GetFocus() == window) {
    InvalidateRect(window, nullptr, FALSE);
    return S_OK;
  }
  return S_FALSE;
}

// Callers check node_ first, because this reads the node directly. A window location of (10, 15)
// sized 100 by 20, with the client origin at screen (300, 400), gives left 310, top 415, right 410
// and bottom 435. Without a window, the window coordinates come back unchanged.
RECT OsrAccessibleObject::ScreenRect() const {
  const CefRect location = node_->AccessibilityLocationOnWindow();
  POINT top_left = {location.x, location.y};
  POINT bottom_right = {location.x + location.width, location.y + location.height};
  if (HWND window = node_->GetWindowHandle()) {
    ClientToScreen(window, &top_left);
    ClientToScreen(window, &bottom_right);
  }
  return RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

HRESULT OsrAccessibleObject::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                         VARIANT child) {
  if (!left || !top || !width || !height || !IsChildId(child)) return E_INVALIDARG;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  const RECT rect = ScreenRect();
  *left = rect.left;
  *top = rect.top;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  return S_OK;
}

HRESULT OsrAccessibleObject::accNavigate(LONG, VARIANT, VARIANT*) { return E_NOTIMPL; }

// The rectangle is half-open, so a point on the right or bottom edge misses. Children are not
// searched, so a hit answers CHILDID_SELF and a miss answers VT_EMPTY.
HRESULT OsrAccessibleObject::accHitTest(LONG left, LONG top, VARIANT* child) {
  if (!child) return E_INVALIDARG;
  if (!node_) return CO_E_OBJNOTCONNECTED;
  const RECT rect = ScreenRect();
  child->vt = VT_EMPTY;
  if (left >= rect.left && left < rect.right && top >= rect.top && top < rect.bottom) {
    // The point is on this object itself.
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
  }
  return S_OK;
}

// The click goes to the node's centre in view coordinates, which SendMouseClickEvent takes without
// screen conversion. A rectangle at (10, 15) sized 100 by 21 is clicked at (60, 25), with the
// halves truncated. A press followed by a release, each with click count 1, makes one left click.
// Without a browser, nothing is sent and S_OK is returned.
HRESULT OsrAccessibleObject::accDoDefaultAction(VARIANT child) {
  if (!node_ || !IsChildId(child)) return E_INVALIDARG;
  CefRefPtr<CefBrowser> browser = node_->GetBrowser();
  if (!browser) return S_OK;
  const CefRect location = node_->AccessibilityLocationOnWindow();
  CefMouseEvent event;
  event.x = location.x + location.width / 2;
  event.y = location.y + location.height / 2;
  event.modifiers = 0;
  browser->GetHost()->SendMouseClickEvent(event, MBT_LEFT, false, 1);
  browser->GetHost()->SendMouseClickEvent(event, MBT_LEFT, true, 1);
  return S_OK;
}

HRESULT OsrAccessibleObject::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT OsrAccessibleObject::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace client

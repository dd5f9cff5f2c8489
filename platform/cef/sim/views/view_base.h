// The simulated Views framework's shared view state (internal to the simulated engine): the
// tree of views, bounds, visibility, focus and layout. Every view kind derives from ViewImpl<I>,
// which implements the CefView interface I over a SimViewBase. UI thread only.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/cef/views/cef_browser_view.h"
#include "platform/cef/views/cef_button.h"
#include "platform/cef/views/cef_panel.h"
#include "platform/cef/views/cef_textfield.h"
#include "platform/cef/views/cef_window.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace cef_sim {

class SimWindow;

// Holds the state every simulated view shares; ViewImpl answers the CefView calls by reading and
// writing these public fields directly.
class SimViewBase {
 public:
  virtual ~SimViewBase() = default;

  // This view as the engine's interface.
  virtual CefRefPtr<CefView> AsView() = 0;
  virtual CefRefPtr<CefViewDelegate> view_delegate() = 0;
  // The size the view asks for without its delegate's answer.
  virtual CefSize IntrinsicPreferredSize();
  // Reports no minimum size unless a subclass overrides it.
  virtual CefSize IntrinsicMinimumSize() { return CefSize(); }
  // When true, IsFocusable reports true whatever focusable_ says.
  virtual bool TakesFocusAlways() const { return false; }
  // The window it now sits in (null: removed); descendants are told too.
  virtual void OnAttached(SimWindow* window);

  static SimViewBase* Of(const CefRefPtr<CefView>& view);

  SimWindow* window() const { return window_; }
  void SetWindowRecursively(SimWindow* window);
  CefSize PreferredSize();
  CefSize MinimumSize();
  // Places the children by the layout and tells each moved child's delegate.
  void LayoutChildren();
  void SetBoundsFromLayout(const CefRect& bounds);
  // The top-left corner in the window's coordinates.
  CefPoint OriginInWindow() const;
  void RelayoutWindow();
  CefRefPtr<CefWindow> WindowInterface() const;
  CefRect BoundsInScreen() const;
  void Focus();
  bool Focused() const;
  bool FromScreen(CefPoint& point) const;
  void AddChild(CefRefPtr<CefView> view, int index);
  void RemoveChild(CefRefPtr<CefView> view);
  CefRefPtr<CefFillLayout> UseFillLayout();
  CefRefPtr<CefBoxLayout> UseBoxLayout(const CefBoxLayoutSettings& settings);

  // Null for a root or detached view; IsAttached is true when either this or window_ is set.
  SimViewBase* parent_ = nullptr;
  // SimWindow's constructor points this at the window itself, so a window always counts as
  // attached.
  SimWindow* window_ = nullptr;
  // Kept in insertion order; GetChildViewAt and GetViewForID walk it in this order.
  std::vector<CefRefPtr<CefView>> children_;
  int id_ = 0;
  // Starts at -1 and is only written by SetGroupID here.
  int group_id_ = -1;
  CefRect bounds_;
  // Set by both SetBounds and SetSize, so SizeToPreferredSize also makes its result explicit.
  std::optional<CefSize> explicit_size_;  // SetSize outside a layout
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = false;
  cef_color_t background_color_ = 0;
  // The layout: none, fill or box.
  enum class LayoutKind { kNone, kFill, kBox } layout_kind_ = LayoutKind::kNone;
  CefBoxLayoutSettings box_;
  // Keyed by a child's SimViewBase pointer.
  std::map<const SimViewBase*, int> flex_;
};

// Every As* cast returns null here, so a subclass must override the one matching its kind.
template <class I>
class ViewImpl : public I, public SimViewBase {
 public:
  CefRefPtr<CefView> AsView() override { return this; }

  CefRefPtr<CefBrowserView> AsBrowserView() override { return nullptr; }
  CefRefPtr<CefButton> AsButton() override { return nullptr; }
  CefRefPtr<CefPanel> AsPanel() override { return nullptr; }
  CefRefPtr<CefTextfield> AsTextfield() override { return nullptr; }

  CefRefPtr<CefViewDelegate> GetDelegate() override { return view_delegate(); }
  bool IsValid() override { return true; }
  bool IsAttached() override { return parent_ != nullptr || window_ != nullptr; }
  CefRefPtr<CefWindow> GetWindow() override { return WindowInterface(); }
  int GetID() override { return id_; }
  void SetID(int id) override { id_ = id; }
  void SetGroupID(int group_id) override { group_id_ = group_id; }
  // Searches depth-first, checking the view before its children in children_ order, and the first
  // match wins. If this view and a child both have id 5, this view is returned.
  CefRefPtr<CefView> GetViewForID(int id) override {
    if (id_ == id) return this;
    for (const CefRefPtr<CefView>& child : children_) {
      if (CefRefPtr<CefView> found = child->GetViewForID(id)) return found;
    }
    return nullptr;
  }
  void SetBounds(const CefRect& bounds) override {
    bounds_ = bounds;
    explicit_size_ = CefSize{bounds.width, bounds.height};
    // Only the children are laid out again; the parent is not told that this view moved or
    // resized.
    LayoutChildren();
  }
  CefRect GetBounds() override { return bounds_; }
  CefRect GetBoundsInScreen() override { return BoundsInScreen(); }
  void SetSize(const CefSize& size) override {
    explicit_size_ = size;
    bounds_.width = size.width;
    bounds_.height = size.height;
    LayoutChildren();
  }
  CefSize GetSize() override { return CefSize{bounds_.width, bounds_.height}; }
  // Changes only x and y, so the children are not laid out again.
  void SetPosition(const CefPoint& position) override {
    bounds_.x = position.x;
    bounds_.y = position.y;
  }
  CefSize GetPreferredSize() override { return PreferredSize(); }
  void SizeToPreferredSize() override { SetSize(PreferredSize()); }
  CefSize GetMinimumSize() override { return MinimumSize(); }
  // Lays out the whole window, not just this view.
  void InvalidateLayout() override { RelayoutWindow(); }

  void SetVisible(bool visible) override {
    // Setting the current value returns early and triggers no relayout.
    if (visible_ == visible) return;
    visible_ = visible;
    // A view without a parent only records the flag.
    if (parent_) parent_->RelayoutWindow();
  }
  bool IsVisible() override { return visible_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() override { return enabled_; }
  void SetFocusable(bool focusable) override { focusable_ = focusable; }
  bool IsFocusable() override { return focusable_ || TakesFocusAlways(); }
  void RequestFocus() override { Focus(); }
  bool HasFocus() override { return Focused(); }
  void SetBackgroundColor(cef_color_t color) override { background_color_ = color; }

  // Fails when the view is in no window. With an origin of (10,20), the point (5,5) becomes
  // (15,25).
  bool ConvertPointToWindow(CefPoint& point) override {
    if (!window_) return false;
    const CefPoint origin = OriginInWindow();
    point.x += origin.x;
    point.y += origin.y;
    return true;
  }
  bool ConvertPointFromScreen(CefPoint& point) override { return FromScreen(point); }
};

template <class I>
class PanelImpl : public ViewImpl<I> {
 public:
  CefRefPtr<CefPanel> AsPanel() override { return this; }
  CefRefPtr<CefWindow> AsWindow() override { return nullptr; }

  CefRefPtr<CefFillLayout> SetToFillLayout() override { return this->UseFillLayout(); }
  CefRefPtr<CefBoxLayout> SetToBoxLayout(const CefBoxLayoutSettings& settings) override {
    return this->UseBoxLayout(settings);
  }
  void Layout() override { this->LayoutChildren(); }
  void AddChildView(CefRefPtr<CefView> view) override {
    // Appends by using the current child count as the index.
    AddChildViewAt(view, static_cast<int>(this->children_.size()));
  }
  void AddChildViewAt(CefRefPtr<CefView> view, int index) override { this->AddChild(view, index); }
  void RemoveChildView(CefRefPtr<CefView> view) override { this->RemoveChild(view); }
  size_t GetChildViewCount() override { return this->children_.size(); }
  CefRefPtr<CefView> GetChildViewAt(int index) override {
    // Out-of-range indexes give null; with 3 children, index 3 or -1 returns null.
    if (index < 0 || static_cast<size_t>(index) >= this->children_.size()) return nullptr;
    return this->children_[static_cast<size_t>(index)];
  }
};

}  // namespace cef_sim

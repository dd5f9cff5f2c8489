/*
 * Base behaviour shared by the simulated views: size queries that prefer the delegate's answer, a
 * child list with parent and window links, and a layout pass. Bounds flow top-down:
 * SetBoundsFromLayout stores a rect, tells the delegate when it changed, and lays out the visible
 * children, which recurse in turn. Fill layout gives each visible child the full bounds, while box
 * layout places children in a row or column by preferred size plus a flex share of the leftover
 * space. Joining or leaving a window spreads through the subtree via SetWindowRecursively. After
 * any structural change, RelayoutWindow relayouts the whole window, or only this view's children
 * when it is unattached.
 */
#include "platform/cef/sim/views/view_base.h"

#include "platform/cef/sim/views/controls.h"
#include "platform/cef/sim/views/window.h"
#include "platform/win/winuser.h"

namespace cef_sim {

namespace {

// Holds no state of its own: the fill behaviour comes from the view's layout_kind_. This object
// reports valid even after the view switches to a box layout.
class SimFillLayout : public CefFillLayout {
 public:
  CefRefPtr<CefBoxLayout> AsBoxLayout() override { return nullptr; }
  bool IsValid() override { return true; }
  IMPLEMENT_REFCOUNTING(SimFillLayout);
};

class SimBoxLayout : public CefBoxLayout {
 public:
  SimBoxLayout(CefRefPtr<CefView> panel, SimViewBase* base) : panel_(panel), base_(base) {}
  CefRefPtr<CefBoxLayout> AsBoxLayout() override { return this; }
  // Turns invalid once the view switches to another kind of layout.
  bool IsValid() override { return base_->layout_kind_ == SimViewBase::LayoutKind::kBox; }
  void SetFlexForView(CefRefPtr<CefView> view, int flex) override {
    // Flex is stored on the view, keyed by the child, and stays until that child is removed.
    base_->flex_[SimViewBase::Of(view)] = flex;
    base_->RelayoutWindow();
  }

 private:
  CefRefPtr<CefView> panel_;  // keeps `base_` alive
  SimViewBase* base_;
  IMPLEMENT_REFCOUNTING(SimBoxLayout);
};

}  // namespace

SimViewBase* SimViewBase::Of(const CefRefPtr<CefView>& view) {
  // dynamic_cast yields null for views of any other implementation, and callers then skip them.
  return view ? dynamic_cast<SimViewBase*>(view.get()) : nullptr;
}

CefSize SimViewBase::IntrinsicPreferredSize() {
  // A panel: what its layout needs.
  CefSize size;
  // A row with children 50 and 30 wide and spacing 10 prefers a width of 90, with the taller
  // child's height.
  const bool row = layout_kind_ == LayoutKind::kBox && box_.horizontal;
  const bool column = layout_kind_ == LayoutKind::kBox && !box_.horizontal;
  int count = 0;
  for (const CefRefPtr<CefView>& child : children_) {
    SimViewBase* base = Of(child);
    if (!base || !base->visible_) continue;
    const CefSize preferred = base->PreferredSize();
    if (row) {
      size.width += preferred.width;
      size.height = std::max(size.height, preferred.height);
    } else if (column) {
      size.height += preferred.height;
      size.width = std::max(size.width, preferred.width);
    } else {
      size.width = std::max(size.width, preferred.width);
      size.height = std::max(size.height, preferred.height);
    }
    ++count;
  }
  if (count > 1 && row) size.width += box_.between_child_spacing * (count - 1);
  if (count > 1 && column) size.height += box_.between_child_spacing * (count - 1);
  return size;
}

CefSize SimViewBase::PreferredSize() {
  if (CefRefPtr<CefViewDelegate> delegate = view_delegate()) {
    const CefSize size = delegate->GetPreferredSize(AsView());
    // A delegate answer of 0 by 0 means no preference. Any nonzero dimension replaces the whole
    // intrinsic size, even when the other dimension is 0.
    if (size.width > 0 || size.height > 0) return size;
  }
  return IntrinsicPreferredSize();
}

CefSize SimViewBase::MinimumSize() {
  if (CefRefPtr<CefViewDelegate> delegate = view_delegate()) {
    const CefSize size = delegate->GetMinimumSize(AsView());
    if (size.width > 0 || size.height > 0) return size;
  }
  return IntrinsicMinimumSize();
}

void SimViewBase::OnAttached(SimWindow* /*window*/) {
  if (CefRefPtr<CefViewDelegate> delegate = view_delegate())
    delegate->OnWindowChanged(AsView(), window_ != nullptr);
}

void SimViewBase::SetWindowRecursively(SimWindow* window) {
  // Returning early when nothing changed avoids repeated OnWindowChanged calls and ends the
  // recursion for subtrees that are already attached.
  if (window_ == window) return;
  // Keeps a reference, so a delegate callback that drops the view cannot destroy it mid-walk.
  CefRefPtr<CefView> keep = AsView();
  // Focus held inside this subtree is cleared before the subtree leaves its window.
  if (window_ && !window) window_->ForgetFocusWithin(this);
  window_ = window;
  OnAttached(window);
  // Iterates over a copy, so callbacks that add or remove children do not break the loop.
  const std::vector<CefRefPtr<CefView>> children = children_;
  for (const CefRefPtr<CefView>& child : children) {
    if (SimViewBase* base = Of(child)) base->SetWindowRecursively(window);
  }
}

void SimViewBase::SetBoundsFromLayout(const CefRect& bounds) {
  // Layout always descends to the children, but the delegate hears only of real bound changes.
  const bool changed = !(bounds_ == bounds);
  bounds_ = bounds;
  if (changed) {
    if (CefRefPtr<CefViewDelegate> delegate = view_delegate())
      delegate->OnLayoutChanged(AsView(), bounds);
  }
  LayoutChildren();
}

void SimViewBase::LayoutChildren() {
  std::vector<SimViewBase*> visible;
  for (const CefRefPtr<CefView>& child : children_) {
    SimViewBase* base = Of(child);
    if (base && base->visible_) visible.push_back(base);
  }
  if (visible.empty()) return;
  const int width = bounds_.width;
  const int height = bounds_.height;
  if (layout_kind_ != LayoutKind::kBox) {
    for (SimViewBase* child : visible) child->SetBoundsFromLayout(CefRect(0, 0, width, height));
    return;
  }
  const bool row = box_.horizontal != 0;
  const int main_size = row ? width : height;
  const int cross_size = row ? height : width;
  // Example: a row 300 wide with spacing 10 and two children preferring 50 and 90, with flex 1 and
  // 2. used is 150 and free is 150. The shares are 50 and 100, so the widths are 100 and 190,
  // placed at x 0 and 110.
  int used = box_.between_child_spacing * static_cast<int>(visible.size() - 1);
  int total_flex = 0;
  std::vector<CefSize> preferred;
  for (SimViewBase* child : visible) {
    preferred.push_back(child->PreferredSize());
    used += row ? preferred.back().width : preferred.back().height;
    auto it = flex_.find(child);
    total_flex += it == flex_.end() ? box_.default_flex : it->second;
  }
  // When the children overflow, free is 0, so they keep their preferred sizes and run past the
  // end.
  const int free = std::max(0, main_size - used);
  int position = 0;
  for (size_t i = 0; i < visible.size(); ++i) {
    auto it = flex_.find(visible[i]);
    const int flex = it == flex_.end() ? box_.default_flex : it->second;
    int main = row ? preferred[i].width : preferred[i].height;
    // Integer division drops remainders, so a few pixels can stay unused at the end.
    if (total_flex > 0 && flex > 0) main += free * flex / total_flex;
    int cross = row ? preferred[i].height : preferred[i].width;
    // The cross size fills the view when stretching or when the child prefers no size, and it is
    // never larger than the view.
    if (box_.cross_axis_alignment == CEF_AXIS_ALIGNMENT_STRETCH || cross <= 0) cross = cross_size;
    cross = std::min(cross, cross_size);
    visible[i]->SetBoundsFromLayout(row ? CefRect(position, 0, main, cross)
                                        : CefRect(0, position, cross, main));
    position += main + box_.between_child_spacing;
  }
}

CefPoint SimViewBase::OriginInWindow() const {
  CefPoint origin;
  // The window's own bounds are in screen coordinates: stop below it.
  for (const SimViewBase* view = this; view && view != window_; view = view->parent_) {
    origin.x += view->bounds_.x;
    origin.y += view->bounds_.y;
  }
  return origin;
}

void SimViewBase::RelayoutWindow() {
  if (window_) {
    // An attached view has the window lay out from its root, and an unattached view lays out only
    // its own children.
    window_->Layout();
  } else {
    LayoutChildren();
  }
}

CefRefPtr<CefWindow> SimViewBase::WindowInterface() const { return window_; }

CefRect SimViewBase::BoundsInScreen() const {
  // An unattached view returns its raw bounds, which are relative to its parent.
  if (!window_) return bounds_;
  const CefRect window_bounds = window_->GetBounds();
  const CefPoint origin = OriginInWindow();
  return CefRect(window_bounds.x + origin.x, window_bounds.y + origin.y, bounds_.width,
                 bounds_.height);
}

void SimViewBase::Focus() {
  if (!window_ || !visible_ || !(focusable_ || TakesFocusAlways())) return;
  window_->SetFocused(this);
}

bool SimViewBase::Focused() const { return window_ && window_->focused() == this; }

bool SimViewBase::FromScreen(CefPoint& point) const {
  if (!window_) return false;
  const CefRect screen = BoundsInScreen();
  point.x -= screen.x;
  point.y -= screen.y;
  return true;
}

void SimViewBase::AddChild(CefRefPtr<CefView> view, int index) {
  SimViewBase* child = Of(view);
  // Non-Sim views and adding a view to itself are ignored. A view that already has a parent, this
  // one included, is removed first, which also detaches it from its window.
  if (!child || child == this) return;
  if (child->parent_) child->parent_->RemoveChild(view);
  // Out-of-range indices are clamped: -1 inserts first and a large index appends.
  index = std::clamp(index, 0, static_cast<int>(children_.size()));
  children_.insert(children_.begin() + index, view);
  child->parent_ = this;
  if (window_) child->SetWindowRecursively(window_);
  RelayoutWindow();
}

void SimViewBase::RemoveChild(CefRefPtr<CefView> view) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const CefRefPtr<CefView>& child) { return child.get() == view.get(); });
  if (it == children_.end()) return;
  // Keeps the reference after erase, so the child lives through the detach calls.
  CefRefPtr<CefView> keep = *it;
  children_.erase(it);
  SimViewBase* child = Of(keep);
  // Dropping the flex entry means a child added again starts with the default flex.
  flex_.erase(child);
  child->parent_ = nullptr;
  child->SetWindowRecursively(nullptr);
  RelayoutWindow();
}

CefRefPtr<CefFillLayout> SimViewBase::UseFillLayout() {
  layout_kind_ = LayoutKind::kFill;
  RelayoutWindow();
  return new SimFillLayout();
}

CefRefPtr<CefBoxLayout> SimViewBase::UseBoxLayout(const CefBoxLayoutSettings& settings) {
  layout_kind_ = LayoutKind::kBox;
  box_ = settings;
  RelayoutWindow();
  // The layout keeps the view alive through panel_ and works on it through base_.
  return new SimBoxLayout(AsView(), this);
}

}  // namespace cef_sim

CefRefPtr<CefPanel> CefPanel::CreatePanel(CefRefPtr<CefPanelDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  return new cef_sim::SimPanel(delegate);
}

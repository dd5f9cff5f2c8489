/*
 * Builds the controls that float over a frameless window's browser and keeps them matched to the
 * window. Initialize must run first: it docks an optional panel of three window buttons in a right
 * corner and the menu button in a left corner, and adds the location bar with custom docking. Each
 * layout change calls UpdateControls, which stretches the location bar between the two corners.
 * UpdateDraggableRegions stops the visible controls from dragging the window. Destroy releases the
 * three overlay controllers. Button presses become window commands, and the maximize label follows
 * the window's state.
 */
#include "hosting/views/views_overlay_controls.h"

#include <algorithm>

#include "hosting/views/views_style.h"
#include "platform/cef/views/cef_label_button.h"
#include "platform/cef/views/cef_layout.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

// Gap kept from the window edges. Top docking uses CefInsets(top, left, bottom, right) = (4, 4, 0,
// 4); bottom docking moves the 0 to the top.
constexpr int kInsets = 4;
// Room left on each side of the location bar for the corner controls. For an 800-wide window the
// bar gets x = 100 and width 600.
constexpr int kLocationBarPadding = 100;
constexpr cef_color_t kControlBackground = 0xCCFFFFFF;

// The maximize button's label shows whether the window is maximized. The empty string is only a
// fallback after the switch.
const char* LabelOf(ViewsOverlayControls::Command command, bool maximized) {
  switch (command) {
    case ViewsOverlayControls::Command::kMinimize:
      return "-";
    case ViewsOverlayControls::Command::kMaximize:
      return maximized ? "O" : "o";
    case ViewsOverlayControls::Command::kClose:
      return "X";
  }
  return "";
}

}  // namespace

ViewsOverlayControls::ViewsOverlayControls(bool with_window_buttons, bool use_bottom_controls)
    : with_window_buttons_(with_window_buttons), use_bottom_controls_(use_bottom_controls) {}

void ViewsOverlayControls::Initialize(CefRefPtr<CefWindow> window,
                                      CefRefPtr<CefMenuButton> menu_button,
                                      CefRefPtr<CefView> location_bar, bool is_chrome_toolbar) {
  CEF_REQUIRE_UI_THREAD();
  window_ = window;
  // Cached so the maximize button is created with the right label, and so
  // MaybeUpdateMaximizeButton can detect a change.
  is_maximized_ = window_->IsMaximized();

  const CefInsets insets = use_bottom_controls_ ? CefInsets(0, kInsets, kInsets, kInsets)
                                                : CefInsets(kInsets, kInsets, 0, kInsets);

  if (with_window_buttons_) {
    // This object is the panel's delegate, so OnThemeChanged restyles it.
    panel_ = CefPanel::CreatePanel(this);
    CefBoxLayoutSettings settings;
    settings.horizontal = 1;
    settings.cross_axis_alignment = CEF_AXIS_ALIGNMENT_STRETCH;
    panel_->SetToBoxLayout(settings);
    // Order matters: MaybeUpdateMaximizeButton looks up the maximize button as child index 1.
    panel_->AddChildView(CreateButton(Command::kMinimize));
    panel_->AddChildView(CreateButton(Command::kMaximize));
    panel_->AddChildView(CreateButton(Command::kClose));
    window_control_ = window_->AddOverlayView(
        panel_, use_bottom_controls_ ? CEF_DOCKING_MODE_BOTTOM_RIGHT : CEF_DOCKING_MODE_TOP_RIGHT,
        false);
    window_control_->SetInsets(insets);
    window_control_->SetVisible(true);
  }

  menu_button->SetBackgroundColor(kControlBackground);
  menu_control_ = window_->AddOverlayView(
      menu_button, use_bottom_controls_ ? CEF_DOCKING_MODE_BOTTOM_LEFT : CEF_DOCKING_MODE_TOP_LEFT,
      false);
  menu_control_->SetInsets(insets);
  menu_control_->SetVisible(true);

  location_bar_ = location_bar;
  is_chrome_toolbar_ = is_chrome_toolbar;
  // A toolbar taken from the engine gets colour 0 rather than the control background.
  location_bar_->SetBackgroundColor(is_chrome_toolbar_ ? 0 : kControlBackground);
  // Custom docking has no position of its own: bounds and visibility come only from
  // UpdateControls.
  location_control_ = window_->AddOverlayView(location_bar_, CEF_DOCKING_MODE_CUSTOM, false);
}

void ViewsOverlayControls::Destroy() {
  window_ = nullptr;
  panel_ = nullptr;
  if (window_control_) {
    window_control_->Destroy();
    window_control_ = nullptr;
  }
  if (menu_control_) {
    menu_control_->Destroy();
    menu_control_ = nullptr;
  }
  location_bar_ = nullptr;
  if (location_control_) {
    location_control_->Destroy();
    location_control_ = nullptr;
  }
}

void ViewsOverlayControls::UpdateControls() {
  // Does nothing before Initialize and after Destroy.
  if (!window_) return;
  CefRect rect = window_->GetBounds();
  rect.x = kLocationBarPadding;
  rect.width -= kLocationBarPadding * 2;

  // The bar is as tall as the menu button, or as tall as the engine toolbar's preferred height
  // when that is larger.
  int height = menu_control_ ? menu_control_->GetSize().height : 0;
  if (is_chrome_toolbar_ && location_bar_)
    height = std::max(height, location_bar_->GetPreferredSize().height);
  // With bottom controls, a 600-high window and a 30-high bar, y = 600 - 30 - 4 = 566.
  rect.y = use_bottom_controls_ ? rect.height - height - kInsets : kInsets;
  rect.height = height;

  if (location_control_ && location_bar_) {
    // Hidden when the window is too narrow. A 300-wide window leaves width 100, which is below
    // 200, so the bar is hidden.
    if (rect.width >= kLocationBarPadding * 2) {
      location_bar_->SetSize(CefSize{rect.width, height});
      location_control_->SetBounds(rect);
      location_control_->SetVisible(true);
    } else {
      location_control_->SetVisible(false);
    }
  }
  MaybeUpdateMaximizeButton();
}

void ViewsOverlayControls::UpdateDraggableRegions(
    std::vector<CefDraggableRegion>& window_regions) {
  for (const CefRefPtr<CefOverlayController>& control :
       {window_control_, menu_control_, location_control_}) {
    if (control && control->IsVisible()) {
      CefDraggableRegion region;
      region.bounds = control->GetBounds();
      region.draggable = 0;
      window_regions.push_back(region);
    }
  }
}

void ViewsOverlayControls::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) return;
  // The ids were set from Command values in CreateButton.
  const auto command = static_cast<Command>(button->GetID());
  switch (command) {
    case Command::kMinimize:
      window_->Minimize();
      break;
    case Command::kMaximize:
      if (window_->IsMaximized()) {
        window_->Restore();
      } else {
        window_->Maximize();
      }
      break;
    case Command::kClose:
      // Returns at once: no hover reset is done for a window that is closing.
      window_->Close();
      return;
  }
  // The button may have moved under the pointer: it must not stay hovered.
  button->SetState(CEF_BUTTON_STATE_NORMAL);
  // Turning the ink drop off and on again clears any highlight it still shows.
  button->SetInkDropEnabled(false);
  button->SetInkDropEnabled(true);
  if (command == Command::kMaximize) MaybeUpdateMaximizeButton();
}

void ViewsOverlayControls::OnThemeChanged(CefRefPtr<CefView> view) { ViewsStyle::ApplyTo(view); }

CefRefPtr<CefLabelButton> ViewsOverlayControls::CreateButton(Command command) {
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(this, LabelOf(command, is_maximized_));
  button->SetID(static_cast<int>(command));
  button->SetInkDropEnabled(true);
  // The buttons never take keyboard focus.
  button->SetFocusable(false);
  return button;
}

void ViewsOverlayControls::MaybeUpdateMaximizeButton() {
  if (!with_window_buttons_ || !window_ || !panel_) return;
  // Only acts when the window's maximized state differs from the cached flag.
  if (window_->IsMaximized() == is_maximized_) return;
  is_maximized_ = !is_maximized_;
  CefRefPtr<CefView> view = panel_->GetChildViewAt(1);
  if (view && view->AsButton()) {
    view->AsButton()->AsLabelButton()->SetText(LabelOf(Command::kMaximize, is_maximized_));
  }
  // The new label may have a different width, so the panel is resized to fit it.
  if (window_control_) window_control_->SizeToPreferredSize();
}

}  // namespace client

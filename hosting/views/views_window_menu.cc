// The Views window's menus: the menu button's menu and the top menu bar's "&File" and "&Tests"
// menus, and the commands they run.
#include "hosting/views/views_window.h"

#include "hosting/views/views_style.h"
#include "hosting/views/views_window_ids.h"
#include "platform/cef/cef_i18n_util.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

using namespace views_window_ids;  // NOLINT(build/namespaces): the window's own ids

namespace {

// Pairs a command id with its menu label; every id in kTestItems lies within
// kFirstTestCommand..kLastTestCommand (32700..32718), so ExecuteCommand passes each one to OnTest.
struct TestItem {
  int id;
  const char* label;
};

// The test commands in menu order.
constexpr TestItem kTestItems[] = {
    {32700, "Get Source"},    {32701, "Get Text"},      {32703, "New Window"},
    {32704, "Popup Window"},  {32705, "Dialog Window"}, {32707, "Request"},
    {32710, "Zoom In"},       {32711, "Zoom Out"},      {32712, "Zoom Reset"},
    {32708, "Begin Tracing"}, {32709, "End Tracing"},   {32706, "Print"},
    {32715, "Print to PDF"},  {32716, "Mute Audio"},    {32717, "Unmute Audio"},
    {32702, "Other Tests"},   {32718, "Dump without crashing"},
};

// Items appear in table order, not id order: Zoom In (32710) comes before Begin Tracing (32708).
void AddTestItems(CefRefPtr<CefMenuModel> model) {
  for (const TestItem& item : kTestItems) model->AddItem(item.id, item.label);
}

void AddExitItem(CefRefPtr<CefMenuModel> model) {
  model->AddItem(kExitCommand, "E&xit");
  // The item just added is the last one, at index GetCount() - 1; the flags are shift, ctrl and
  // alt, so the shortcut is Alt+X.
  model->SetAcceleratorAt(model->GetCount() - 1, 'X', false, false, true);
}

}  // namespace

// The button's model has two top items, the "&Tests" submenu and Exit, with this window as
// delegate so that picks reach ExecuteCommand. The bar's "&File" and "&Tests" menus are built only
// when a menu bar exists.
void ViewsWindow::CreateMenuModel() {
  button_menu_model_ = CefMenuModel::CreateMenuModel(this);
  CefRefPtr<CefMenuModel> test_menu = button_menu_model_->AddSubMenu(0, "&Tests");
  ViewsStyle::ApplyTo(button_menu_model_);
  AddTestItems(test_menu);
  AddExitItem(button_menu_model_);

  if (menu_bar_) {
    AddExitItem(menu_bar_->CreateMenuModel("&File", nullptr));
    AddTestItems(menu_bar_->CreateMenuModel("&Tests", nullptr));
  }
}

void ViewsWindow::OnMenuButtonPressed(CefRefPtr<CefMenuButton> menu_button,
                                      const CefPoint& screen_point,
                                      CefRefPtr<CefMenuButtonPressedLock> /*lock*/) {
  CEF_REQUIRE_UI_THREAD();
  if (!button_menu_model_) return;
  const CefRect button_bounds = menu_button->GetBoundsInScreen();
  CefPoint point = screen_point;
  // With overlay controls the x shift is width - 4: for a 40-pixel button the point moves 36
  // pixels left, or right in RTL.
  if (with_overlay_controls_) {
    // The menu opens under the button's far edge.
    if (CefIsRTL()) {
      point.x += button_bounds.width - 4;
    } else {
      point.x -= button_bounds.width - 4;
    }
  }
  CefRefPtr<CefWindow> button_window = menu_button->GetWindow();
  if (!button_window) return;
  // If the work area below the button cannot hold one button height per top item, the point rises
  // by height - 8. With two items and height 30, 50 pixels of space is less than 60, so y changes
  // by -22.
  if (use_bottom_controls_) {
    if (CefRefPtr<CefDisplay> display = button_window->GetDisplay()) {
      const CefRect work = display->GetWorkArea();
      const int space = (work.y + work.height) - (button_bounds.y + button_bounds.height);
      const int needed = static_cast<int>(button_menu_model_->GetCount()) * button_bounds.height;
      if (space < needed) point.y += 8 - button_bounds.height;
    }
  }
  button_window->ShowMenu(button_menu_model_, point,
                          with_overlay_controls_ ? CEF_MENU_ANCHOR_TOPLEFT
                                                 : CEF_MENU_ANCHOR_TOPRIGHT);
}

void ViewsWindow::ExecuteCommand(CefRefPtr<CefMenuModel> /*menu_model*/, int command_id,
                                 cef_event_flags_t /*event_flags*/) {
  CEF_REQUIRE_UI_THREAD();
  // Ids that are neither Exit nor in the test range do nothing.
  if (command_id == kExitCommand) {
    delegate_->OnExit();
  } else if (command_id >= kFirstTestCommand && command_id <= kLastTestCommand) {
    delegate_->OnTest(command_id);
  }
}

void ViewsWindow::MenuBarExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                                        cef_event_flags_t event_flags) {
  ExecuteCommand(menu_model, command_id, event_flags);
}

void ViewsWindow::SetMenuFocusable(bool focusable) {
  if (!window_ || !with_controls_) return;
  // A menu bar takes precedence over the menu button. menu_has_focus_ is set whenever a window
  // exists and controls are on, even if neither is present.
  if (menu_bar_) {
    menu_bar_->SetMenuFocusable(focusable);
  } else if (menu_button_) {
    menu_button_->SetFocusable(focusable);
    if (focusable) menu_button_->RequestFocus();
  }
  menu_has_focus_ = focusable;
}

}  // namespace client

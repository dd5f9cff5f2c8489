/*
 * Builds a row of menu buttons in a horizontal panel that is created on first use, and shows each
 * button's menu when it is pressed. Each CreateMenuModel call adds a button with the next
 * consecutive view id, keeps its model at the matching index, and records the label's mnemonic so
 * OnKeyEvent can open that menu by key. While a menu is open, the menu-model callbacks let the
 * mouse or the arrow keys move to neighbouring menus, and last_nav_with_keyboard_ decides whether
 * hovering over the bar may take over. Chosen commands go to the delegate; Reset drops everything
 * and restarts the ids.
 */
#include "hosting/views/views_menu_bar.h"

#include "hosting/views/views_style.h"
#include "platform/cef/cef_i18n_util.h"
#include "platform/cef/views/cef_layout.h"
#include "platform/cef/views/cef_window.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

// Every menu button gets this same group id.
constexpr int kMenuBarGroupId = 100;

// The lower-cased character after the first '&' that is neither last nor doubled; 0 when none.
char16_t GetMnemonic(const std::u16string& title) {
  size_t index = 0;
  while (true) {
    index = title.find(u'&', index);
    if (index == std::u16string::npos) return 0;
    // An '&' that ends the title or is followed by another '&' gives no mnemonic here, and the
    // search goes on after it; "E&xit" yields 'x' and "Fil&E" yields 'e'.
    if (index + 1 < title.size() && title[index + 1] != u'&') {
      const char16_t character = title[index + 1];
      cef_string_utf16_t lower;
      char16_t result = character;
      // When the lower-case form is not exactly one UTF-16 unit, the character is kept as it is.
      if (cef_string_utf16_to_lower(&character, 1, &lower) && lower.length == 1)
        result = lower.str[0];
      // The converted string is freed whether or not the conversion succeeded.
      cef_string_utf16_clear(&lower);
      return result;
    }
    ++index;
  }
}

}  // namespace

// id_next_ starts at the first id, so the bar has no menus until CreateMenuModel is called.
ViewsMenuBar::ViewsMenuBar(Delegate* delegate, int menu_id_start, bool use_bottom_controls)
    : delegate_(delegate),
      id_start_(menu_id_start),
      use_bottom_controls_(use_bottom_controls),
      id_next_(menu_id_start) {}

CefRefPtr<CefPanel> ViewsMenuBar::GetMenuPanel() {
  EnsureMenuPanel();
  return panel_;
}

// In a horizontal box layout, the stretch cross-axis alignment makes each button as tall as the
// bar.
void ViewsMenuBar::EnsureMenuPanel() {
  if (panel_) return;
  panel_ = CefPanel::CreatePanel(this);
  CefBoxLayoutSettings settings;
  settings.horizontal = 1;
  settings.cross_axis_alignment = CEF_AXIS_ALIGNMENT_STRETCH;
  panel_->SetToBoxLayout(settings);
}

CefRefPtr<CefMenuModel> ViewsMenuBar::CreateMenuModel(const CefString& label, int* menu_id) {
  EnsureMenuPanel();
  // Ids are handed out consecutively, so a menu's model sits at index id - id_start_ in models_,
  // which OnMenuButtonPressed relies on.
  const int new_menu_id = id_next_++;
  if (menu_id) *menu_id = new_menu_id;

  // This object is the model's delegate, so commands and menu navigation events come back here.
  CefRefPtr<CefMenuModel> model = CefMenuModel::CreateMenuModel(this);
  ViewsStyle::ApplyTo(model);
  models_.push_back(model);

  CefRefPtr<CefMenuButton> button = CefMenuButton::CreateMenuButton(this, label);
  button->SetID(new_menu_id);
  button->SetInkDropEnabled(true);
  button->SetGroupID(kMenuBarGroupId);
  panel_->AddChildView(button);

  const char16_t mnemonic = GetMnemonic(label.ToString16());
  // The first menu keeps a mnemonic that two labels share.
  if (mnemonic != 0) mnemonics_.emplace(mnemonic, new_menu_id);
  return model;
}

bool ViewsMenuBar::HasMenuId(int menu_id) const {
  // The range is half-open: with id_start_ 50 and two menus, ids 50 and 51 match and 52 does not.
  return menu_id >= id_start_ && menu_id < id_next_;
}

void ViewsMenuBar::SetMenuFocusable(bool focusable) {
  if (!panel_) return;
  // Missing buttons are skipped; when the buttons become focusable, the first menu takes focus so
  // keyboard travel starts there.
  for (int id = id_start_; id < id_next_; ++id) {
    if (CefRefPtr<CefView> button = panel_->GetViewForID(id)) button->SetFocusable(focusable);
  }
  if (focusable) {
    if (CefRefPtr<CefView> first = panel_->GetViewForID(id_start_)) first->RequestFocus();
  }
}

bool ViewsMenuBar::OnKeyEvent(const CefKeyEvent& event) {
  // Only raw key-down events are matched against the mnemonics.
  if (!panel_ || event.type != KEYEVENT_RAWKEYDOWN) return false;
  // Mnemonics are plain keys: not with Control or Alt held.
  if (event.modifiers & (EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN)) return false;
  char16_t key = event.character;
  cef_string_utf16_t lower;
  // The key is lowered the same way as in GetMnemonic, so 'X' and 'x' find the same menu.
  if (cef_string_utf16_to_lower(&key, 1, &lower) && lower.length == 1) key = lower.str[0];
  cef_string_utf16_clear(&lower);
  auto it = mnemonics_.find(key);
  if (it == mnemonics_.end()) return false;
  // Marking keyboard navigation makes MouseOutsideMenu ignore the mouse while it stays inside the
  // bar.
  last_nav_with_keyboard_ = true;
  TriggerMenuButton(panel_->GetViewForID(it->second));
  return true;
}

// Drops the panel, the models and the mnemonics and restarts ids at id_start_; the next
// GetMenuPanel or CreateMenuModel builds a new panel.
void ViewsMenuBar::Reset() {
  panel_ = nullptr;
  models_.clear();
  mnemonics_.clear();
  id_next_ = id_start_;
}

void ViewsMenuBar::OnMenuButtonPressed(CefRefPtr<CefMenuButton> menu_button,
                                       const CefPoint& screen_point,
                                       CefRefPtr<CefMenuButtonPressedLock> /*button_pressed_lock*/) {
  CEF_REQUIRE_UI_THREAD();
  const int id = menu_button->GetID();
  // Ids outside this bar, and buttons without a model, are ignored.
  if (!HasMenuId(id)) return;
  const size_t index = static_cast<size_t>(id - id_start_);
  if (index >= models_.size()) return;
  CefRefPtr<CefMenuModel> menu_model = models_[index];

  const CefRect button_bounds = menu_button->GetBoundsInScreen();
  CefPoint point = screen_point;
  // The menu's left edge moves by the button width less 4: with a width of 60 and screen_point.x
  // at 500, LTR gives 444 and RTL gives 556.
  if (CefIsRTL()) {
    point.x += button_bounds.width - 4;
  } else {
    point.x -= button_bounds.width - 4;
  }

  CefRefPtr<CefWindow> window = menu_button->GetWindow();
  if (!window) return;
  // The fit is estimated as item count times button height: with a height of 30, 10 items need
  // 300, so with only 200 of work area below the button the point's y moves up by 22.
  if (use_bottom_controls_) {
    if (CefRefPtr<CefDisplay> display = window->GetDisplay()) {
      const CefRect work = display->GetWorkArea();
      const int space = (work.y + work.height) - (button_bounds.y + button_bounds.height);
      const int needed = static_cast<int>(menu_model->GetCount()) * button_bounds.height;
      if (space < needed) point.y += 8 - button_bounds.height;
    }
  }

  // Closing the menu inside ShowMenu must not clear how the user got here.
  const bool last_nav_with_keyboard = last_nav_with_keyboard_;
  window->ShowMenu(menu_model, point, CEF_MENU_ANCHOR_TOPLEFT);
  last_nav_with_keyboard_ = last_nav_with_keyboard;
}

void ViewsMenuBar::ExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                                  cef_event_flags_t event_flags) {
  CEF_REQUIRE_UI_THREAD();
  delegate_->MenuBarExecuteCommand(menu_model, command_id, event_flags);
}

void ViewsMenuBar::MouseOutsideMenu(CefRefPtr<CefMenuModel> /*menu_model*/,
                                    const CefPoint& screen_point) {
  CEF_REQUIRE_UI_THREAD();
  if (!panel_) return;
  CefRefPtr<CefWindow> window = panel_->GetWindow();
  if (!window) return;
  CefPoint window_point = screen_point;
  if (!window->ConvertPointFromScreen(window_point)) return;

  // The panel bounds are compared in window coordinates, after the screen point has been
  // converted.
  const CefRect panel_bounds = panel_->GetBounds();
  const bool inside = window_point.x >= panel_bounds.x &&
                      window_point.x < panel_bounds.x + panel_bounds.width &&
                      window_point.y >= panel_bounds.y &&
                      window_point.y < panel_bounds.y + panel_bounds.height;
  if (last_nav_with_keyboard_) {
    // The keyboard chose the menu: only a mouse outside the bar takes over again.
    if (inside) return;
    last_nav_with_keyboard_ = false;
  }
  // With the mouse inside the bar, hovering over any button other than the open one switches to
  // that menu.
  if (!inside) return;

  const int active_menu_id = GetActiveMenuId();
  for (int id = id_start_; id < id_next_; ++id) {
    if (id == active_menu_id) continue;
    CefRefPtr<CefView> button = panel_->GetViewForID(id);
    if (!button) continue;
    CefRect bounds = button->GetBounds();
    // Button bounds are relative to the panel: y is shifted by the panel's top, and in RTL x is
    // mirrored across the panel's width.
    bounds.y += panel_bounds.y;
    if (CefIsRTL()) bounds.x = panel_bounds.width - bounds.width - bounds.x;
    if (window_point.x >= bounds.x && window_point.x < bounds.x + bounds.width &&
        window_point.y >= bounds.y && window_point.y < bounds.y + bounds.height) {
      TriggerMenuButton(button);
      return;
    }
  }
}

void ViewsMenuBar::UnhandledOpenSubmenu(CefRefPtr<CefMenuModel> /*menu_model*/, bool is_rtl) {
  // A left or right arrow with no submenu to open or close moves to the neighbouring menu; which
  // way it goes depends on the text direction.
  TriggerNextMenu(is_rtl ? 1 : -1);
}

void ViewsMenuBar::UnhandledCloseSubmenu(CefRefPtr<CefMenuModel> /*menu_model*/, bool is_rtl) {
  TriggerNextMenu(is_rtl ? -1 : 1);
}

void ViewsMenuBar::MenuClosed(CefRefPtr<CefMenuModel> menu_model) {
  // Only closing a top-level menu ends keyboard navigation; closing a submenu keeps it.
  if (!menu_model->IsSubMenu()) last_nav_with_keyboard_ = false;
}

void ViewsMenuBar::OnThemeChanged(CefRefPtr<CefView> view) { ViewsStyle::ApplyTo(view); }

// The open menu is the one whose button is in the pressed state.
int ViewsMenuBar::GetActiveMenuId() {
  if (!panel_) return -1;
  for (int id = id_start_; id < id_next_; ++id) {
    CefRefPtr<CefView> view = panel_->GetViewForID(id);
    CefRefPtr<CefButton> button = view ? view->AsButton() : nullptr;
    if (button && button->GetState() == CEF_BUTTON_STATE_PRESSED) return id;
  }
  return -1;
}

void ViewsMenuBar::TriggerNextMenu(int offset) {
  if (!panel_) return;
  const int count = id_next_ - id_start_;
  if (count <= 0) return;
  // The index wraps around: with ids 10 to 12, active 12 and offset 1 gives (13-10)%3 = 0, which
  // is id 10; active 10 and offset -1 gives -1, which becomes 2, id 12.
  int index = (GetActiveMenuId() + offset - id_start_) % count;
  if (index < 0) index += count;
  // The open menu is cancelled before the next one is triggered.
  if (CefRefPtr<CefWindow> window = panel_->GetWindow()) window->CancelMenu();
  last_nav_with_keyboard_ = true;
  TriggerMenuButton(panel_->GetViewForID(id_start_ + index));
}

void ViewsMenuBar::TriggerMenuButton(CefRefPtr<CefView> button) {
  if (!button || !button->AsButton()) return;
  CefRefPtr<CefMenuButton> menu_button = button->AsButton()->AsLabelButton()->AsMenuButton();
  if (!menu_button) return;
  // Focus moves first when the button allows it, so keyboard focus follows the opened menu.
  if (menu_button->IsFocusable()) menu_button->RequestFocus();
  menu_button->TriggerMenu();
}

}  // namespace client

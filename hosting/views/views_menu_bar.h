// A row of menu buttons ("&File", "&Tests") above or below the browser, with Alt mnemonics and
// keyboard travel between the menus. UI thread only.
#pragma once

#include <map>
#include <vector>

#include "platform/cef/cef_menu_model.h"
#include "platform/cef/cef_menu_model_delegate.h"
#include "platform/cef/views/cef_menu_button.h"
#include "platform/cef/views/cef_panel.h"

namespace client {

class ViewsMenuBar : public CefMenuButtonDelegate,
                     public CefMenuModelDelegate,
                     public CefPanelDelegate {
 public:
  class Delegate {
   public:
    virtual void MenuBarExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                                       cef_event_flags_t event_flags) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // The menu buttons get view ids from `menu_id_start` up.
  ViewsMenuBar(Delegate* delegate, int menu_id_start, bool use_bottom_controls);

  CefRefPtr<CefPanel> GetMenuPanel();
  // A new menu with its button; `menu_id` (when given) receives the button's id.
  CefRefPtr<CefMenuModel> CreateMenuModel(const CefString& label, int* menu_id);
  bool HasMenuId(int menu_id) const;
  void SetMenuFocusable(bool focusable);
  // True when the key opened a menu by its mnemonic.
  bool OnKeyEvent(const CefKeyEvent& event);
  void Reset();

  // CefButtonDelegate
  void OnButtonPressed(CefRefPtr<CefButton> /*button*/) override {}
  // CefMenuButtonDelegate
  void OnMenuButtonPressed(CefRefPtr<CefMenuButton> menu_button, const CefPoint& screen_point,
                           CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) override;
  // CefMenuModelDelegate
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model, int command_id,
                      cef_event_flags_t event_flags) override;
  void MouseOutsideMenu(CefRefPtr<CefMenuModel> menu_model, const CefPoint& screen_point) override;
  void UnhandledOpenSubmenu(CefRefPtr<CefMenuModel> menu_model, bool is_rtl) override;
  void UnhandledCloseSubmenu(CefRefPtr<CefMenuModel> menu_model, bool is_rtl) override;
  void MenuClosed(CefRefPtr<CefMenuModel> menu_model) override;
  // CefViewDelegate
  void OnThemeChanged(CefRefPtr<CefView> view) override;

 private:
  void EnsureMenuPanel();
  int GetActiveMenuId();
  void TriggerNextMenu(int offset);
  void TriggerMenuButton(CefRefPtr<CefView> button);

  Delegate* delegate_;  // not owned
  const int id_start_;
  const bool use_bottom_controls_;
  int id_next_;
  CefRefPtr<CefPanel> panel_;
  std::vector<CefRefPtr<CefMenuModel>> models_;
  bool last_nav_with_keyboard_ = false;
  std::map<char16_t, int> mnemonics_;

  IMPLEMENT_REFCOUNTING(ViewsMenuBar);
};

}  // namespace client

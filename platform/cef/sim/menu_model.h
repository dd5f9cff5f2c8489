// The simulated engine's menu model (internal to the simulated engine).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/cef/cef_menu_model.h"
#include "platform/cef/cef_menu_model_delegate.h"

namespace cef_sim {

// Menu model held entirely in memory, so tests read items() and menu_colors() directly. Each
// method reads or edits items_ by position, except SetChecked, which looks an item up by command
// id.
class SimMenuModel : public CefMenuModel {
 public:
  // One menu entry. Fields that mean nothing for its type keep their defaults, e.g. a separator's
  // command_id and group_id stay -1.
  struct Item {
    cef_menu_item_type_t type = MENUITEMTYPE_NONE;
    int command_id = -1;
    std::string label;
    int group_id = -1;
    // Changed only through SetChecked; every new item starts unchecked.
    bool checked = false;
    // Set only on MENUITEMTYPE_SUBMENU items. Holding the reference keeps the sub-menu alive as
    // long as the item.
    CefRefPtr<SimMenuModel> submenu;
    // The accelerator key, 0 for none, and its modifiers (EVENTFLAG_* bits).
    int accelerator_key = 0;
    uint32_t accelerator_modifiers = 0;
    // Per-item colour overrides, written by SetColorAt with a non-negative index.
    std::map<int, cef_color_t> colors;  // by cef_menu_color_type_t
  };

  // A model built this way has no delegate and is not a sub-menu.
  SimMenuModel() = default;
  // A Views menu: its commands go to the delegate; sub-menus share it.
  explicit SimMenuModel(CefRefPtr<CefMenuModelDelegate> delegate, bool is_submenu = false)
      : delegate_(delegate), is_submenu_(is_submenu) {}

  bool Clear() override;
  size_t GetCount() override { return items_.size(); }
  bool AddSeparator() override;
  bool AddItem(int command_id, const CefString& label) override;
  bool AddCheckItem(int command_id, const CefString& label) override;
  bool AddRadioItem(int command_id, const CefString& label, int group_id) override;
  CefRefPtr<CefMenuModel> AddSubMenu(int command_id, const CefString& label) override;
  bool RemoveAt(size_t index) override;
  int GetCommandIdAt(size_t index) override;
  CefString GetLabelAt(size_t index) override;
  cef_menu_item_type_t GetTypeAt(size_t index) override;
  int GetGroupIdAt(size_t index) override;
  CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) override;
  bool IsCheckedAt(size_t index) override;
  bool SetChecked(int command_id, bool checked) override;
  bool IsSubMenu() override { return is_submenu_; }
  bool SetAcceleratorAt(size_t index, int key_code, bool shift_pressed, bool ctrl_pressed,
                        bool alt_pressed) override;
  bool SetColorAt(int index, cef_menu_color_type_t color_type, cef_color_t color) override;

  const std::vector<Item>& items() const { return items_; }
  // Colours set for every item (index -1), by cef_menu_color_type_t.
  const std::map<int, cef_color_t>& menu_colors() const { return menu_colors_; }
  CefRefPtr<CefMenuModelDelegate> delegate() const { return delegate_; }

 private:
  CefRefPtr<CefMenuModelDelegate> delegate_;
  // Fixed at construction; true only for models made by AddSubMenu.
  const bool is_submenu_ = false;
  std::vector<Item> items_;
  std::map<int, cef_color_t> menu_colors_;
  IMPLEMENT_REFCOUNTING(SimMenuModel);
};

}  // namespace cef_sim

// The simulated engine's menu model (internal to the simulated engine).
#pragma once

#include <string>
#include <vector>

#include "platform/cef/cef_menu_model.h"

namespace cef_sim {

class SimMenuModel : public CefMenuModel {
 public:
  struct Item {
    cef_menu_item_type_t type = MENUITEMTYPE_NONE;
    int command_id = -1;
    std::string label;
    int group_id = -1;
    bool checked = false;
    CefRefPtr<SimMenuModel> submenu;
  };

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

  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
  IMPLEMENT_REFCOUNTING(SimMenuModel);
};

}  // namespace cef_sim

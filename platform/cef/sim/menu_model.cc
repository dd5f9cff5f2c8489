#include "platform/cef/sim/menu_model.h"

namespace cef_sim {

bool SimMenuModel::Clear() {
  items_.clear();
  return true;
}

bool SimMenuModel::AddSeparator() {
  items_.push_back({MENUITEMTYPE_SEPARATOR, -1, "", -1, false, nullptr});
  return true;
}

bool SimMenuModel::AddItem(int command_id, const CefString& label) {
  items_.push_back({MENUITEMTYPE_COMMAND, command_id, label.ToString(), -1, false, nullptr});
  return true;
}

bool SimMenuModel::AddCheckItem(int command_id, const CefString& label) {
  items_.push_back({MENUITEMTYPE_CHECK, command_id, label.ToString(), -1, false, nullptr});
  return true;
}

bool SimMenuModel::AddRadioItem(int command_id, const CefString& label, int group_id) {
  items_.push_back({MENUITEMTYPE_RADIO, command_id, label.ToString(), group_id, false, nullptr});
  return true;
}

CefRefPtr<CefMenuModel> SimMenuModel::AddSubMenu(int command_id, const CefString& label) {
  CefRefPtr<SimMenuModel> submenu(new SimMenuModel);
  items_.push_back({MENUITEMTYPE_SUBMENU, command_id, label.ToString(), -1, false, submenu});
  return submenu.get();
}

bool SimMenuModel::RemoveAt(size_t index) {
  if (index >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

int SimMenuModel::GetCommandIdAt(size_t index) {
  return index < items_.size() ? items_[index].command_id : -1;
}

CefString SimMenuModel::GetLabelAt(size_t index) {
  return index < items_.size() ? items_[index].label : std::string();
}

cef_menu_item_type_t SimMenuModel::GetTypeAt(size_t index) {
  return index < items_.size() ? items_[index].type : MENUITEMTYPE_NONE;
}

int SimMenuModel::GetGroupIdAt(size_t index) {
  return index < items_.size() ? items_[index].group_id : -1;
}

CefRefPtr<CefMenuModel> SimMenuModel::GetSubMenuAt(size_t index) {
  return index < items_.size() ? items_[index].submenu.get() : nullptr;
}

bool SimMenuModel::IsCheckedAt(size_t index) {
  return index < items_.size() && items_[index].checked;
}

bool SimMenuModel::SetChecked(int command_id, bool checked) {
  for (Item& item : items_) {
    if (item.command_id != command_id) continue;
    if (item.type != MENUITEMTYPE_CHECK && item.type != MENUITEMTYPE_RADIO) return false;
    // Marking a radio item unmarks the others of its group.
    if (checked && item.type == MENUITEMTYPE_RADIO) {
      for (Item& other : items_)
        if (other.type == MENUITEMTYPE_RADIO && other.group_id == item.group_id)
          other.checked = false;
    }
    item.checked = checked;
    return true;
  }
  return false;
}

}  // namespace cef_sim

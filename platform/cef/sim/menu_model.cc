/*
 * Keeps the simulated menu as a flat vector of Item records. Each Add call appends one item and
 * returns true. Index getters read a field back, or give a fixed fallback (-1, empty,
 * MENUITEMTYPE_NONE, null, false) for an index past the end. Setters edit items in place.
 * Sub-menus are further SimMenuModel objects held by their parent item and sharing its delegate.
 * SetChecked clears the rest of a radio group when it marks one item.
 */
#include "platform/cef/sim/menu_model.h"

namespace cef_sim {

namespace {
// Fills only the fields every Add call supplies; checked, accelerator and colours keep their Item
// defaults.
SimMenuModel::Item MakeItem(cef_menu_item_type_t type, int command_id, const std::string& label,
                            int group_id, CefRefPtr<SimMenuModel> submenu) {
  SimMenuModel::Item item;
  item.type = type;
  item.command_id = command_id;
  item.label = label;
  item.group_id = group_id;
  item.submenu = submenu;
  return item;
}
}  // namespace

bool SimMenuModel::Clear() {
  // This also releases each item's reference to its sub-menu; the menu-wide colours in
  // menu_colors_ are kept.
  items_.clear();
  return true;
}

bool SimMenuModel::AddSeparator() {
  // A separator takes command id -1, so SetChecked(-1, ...) can stop at a separator and return
  // false.
  items_.push_back(MakeItem(MENUITEMTYPE_SEPARATOR, -1, "", -1, nullptr));
  return true;
}

bool SimMenuModel::AddItem(int command_id, const CefString& label) {
  items_.push_back(MakeItem(MENUITEMTYPE_COMMAND, command_id, label.ToString(), -1, nullptr));
  return true;
}

bool SimMenuModel::AddCheckItem(int command_id, const CefString& label) {
  items_.push_back(MakeItem(MENUITEMTYPE_CHECK, command_id, label.ToString(), -1, nullptr));
  return true;
}

bool SimMenuModel::AddRadioItem(int command_id, const CefString& label, int group_id) {
  items_.push_back(MakeItem(MENUITEMTYPE_RADIO, command_id, label.ToString(), group_id, nullptr));
  return true;
}

CefRefPtr<CefMenuModel> SimMenuModel::AddSubMenu(int command_id, const CefString& label) {
  // The new model shares this menu's delegate and reports IsSubMenu() true. The parent item holds
  // a reference to it, so items added to it later show through GetSubMenuAt.
  CefRefPtr<SimMenuModel> submenu(new SimMenuModel(delegate_, true));
  items_.push_back(MakeItem(MENUITEMTYPE_SUBMENU, command_id, label.ToString(), -1, submenu));
  return submenu.get();
}

bool SimMenuModel::RemoveAt(size_t index) {
  // Items after the removed one shift down by one, so indices taken before the call may point at
  // other items.
  if (index >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

int SimMenuModel::GetCommandIdAt(size_t index) {
  // Every index getter follows this pattern: an index at or past GetCount() yields a fallback
  // instead of touching the vector.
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
    // Only the first item with this command id is considered; a match that is neither check nor
    // radio fails the call instead of searching further.
    if (item.command_id != command_id) continue;
    if (item.type != MENUITEMTYPE_CHECK && item.type != MENUITEMTYPE_RADIO) return false;
    // Marking a radio item unmarks the others of its group.
    if (checked && item.type == MENUITEMTYPE_RADIO) {
      // This clears every radio item of the group in this menu only, sub-menus not included, the
      // target among them. Example: radios A and B in group 2 with B marked; SetChecked(A, true)
      // clears both, then marks A. Unmarking a radio item leaves its group with none marked.
      for (Item& other : items_)
        if (other.type == MENUITEMTYPE_RADIO && other.group_id == item.group_id)
          other.checked = false;
    }
    item.checked = checked;
    return true;
  }
  return false;
}

bool SimMenuModel::SetAcceleratorAt(size_t index, int key_code, bool shift_pressed,
                                    bool ctrl_pressed, bool alt_pressed) {
  if (index >= items_.size()) return false;
  items_[index].accelerator_key = key_code;
  // The modifiers are stored as EVENTFLAG_* bits, e.g. shift with ctrl gives EVENTFLAG_SHIFT_DOWN
  // | EVENTFLAG_CONTROL_DOWN.
  items_[index].accelerator_modifiers = (shift_pressed ? EVENTFLAG_SHIFT_DOWN : 0) |
                                        (ctrl_pressed ? EVENTFLAG_CONTROL_DOWN : 0) |
                                        (alt_pressed ? EVENTFLAG_ALT_DOWN : 0);
  return true;
}

bool SimMenuModel::SetColorAt(int index, cef_menu_color_type_t color_type, cef_color_t color) {
  // color_type is the key of both colour maps, so values outside [0, CEF_MENU_COLOR_COUNT) are
  // refused before either map is written.
  if (color_type < 0 || color_type >= CEF_MENU_COLOR_COUNT) return false;
  // Index -1 sets the menu-wide colour; any other negative index, or one past the end, fails.
  if (index == -1) {
    menu_colors_[color_type] = color;
    return true;
  }
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return false;
  items_[static_cast<size_t>(index)].colors[color_type] = color;
  return true;
}

}  // namespace cef_sim

// Top-level menus get the caller's delegate and report IsSubMenu() false.
CefRefPtr<CefMenuModel> CefMenuModel::CreateMenuModel(CefRefPtr<CefMenuModelDelegate> delegate) {
  return new cef_sim::SimMenuModel(delegate);
}

// The test controls of the simulated Views framework (views_sim.h).
#include "platform/cef/sim/menu_model.h"
#include "platform/cef/sim/views/controls.h"
#include "platform/cef/sim/views/window.h"
#include "platform/cef/sim/views_sim.h"

namespace cef_sim {

namespace {

// The first button with that id in the view's tree.
CefRefPtr<CefButton> FindButton(CefRefPtr<CefView> view, int id) {
  // A null child ends this branch of the search.
  if (!view) return nullptr;
  // A non-button whose id matches is skipped, and the search goes on into its children.
  if (view->GetID() == id && view->AsButton()) return view->AsButton();
  // Only panels are searched below, depth-first in child order.
  if (CefRefPtr<CefPanel> panel = view->AsPanel()) {
    for (size_t i = 0; i < panel->GetChildViewCount(); ++i) {
      if (CefRefPtr<CefButton> button = FindButton(panel->GetChildViewAt(static_cast<int>(i)), id))
        return button;
    }
  }
  return nullptr;
}

// Walks the menu depth-first, and the first item with the command id ends the search.
bool RunCommand(CefRefPtr<CefMenuModel> root, CefRefPtr<CefMenuModel> model, int command_id,
                SimWindow* window) {
  for (size_t i = 0; i < model->GetCount(); ++i) {
    // A submenu entry's own command id is never compared; only its items are searched.
    if (model->GetTypeAt(i) == MENUITEMTYPE_SUBMENU) {
      if (RunCommand(root, model->GetSubMenuAt(i), command_id, window)) return true;
      continue;
    }
    if (model->GetCommandIdAt(static_cast<size_t>(i)) != command_id) continue;
    // Only a SimMenuModel exposes a delegate; any other model still closes the menu and reports
    // success.
    auto* sim = dynamic_cast<SimMenuModel*>(model.get());
    CefRefPtr<CefMenuModelDelegate> delegate = sim ? sim->delegate() : nullptr;
    // CancelMenu runs first, so MenuClosed reaches the open menu's delegate before ExecuteCommand
    // does.
    window->CancelMenu();
    if (delegate) delegate->ExecuteCommand(model, command_id, EVENTFLAG_NONE);
    return true;
  }
  (void)root;
  return false;
}

}  // namespace

std::vector<HWND> ViewsWindowHandles() { return SimWindow::Handles(); }

CefRefPtr<CefWindow> ViewsWindowForHandle(HWND hwnd) { return SimWindow::FromHandle(hwnd); }

// Looks in the window's own view tree first, then in each overlay's contents in order. Disabled
// buttons and buttons that are not label buttons return false.
bool ClickView(HWND hwnd, int view_id) {
  CefRefPtr<SimWindow> window = SimWindow::FromHandle(hwnd);
  if (!window) return false;
  CefRefPtr<CefButton> button = FindButton(window.get(), view_id);
  if (!button) {
    for (const CefRefPtr<CefOverlayController>& overlay : window->overlays()) {
      if ((button = FindButton(overlay->GetContentsView(), view_id))) break;
    }
  }
  if (!button || !button->IsEnabled()) return false;
  if (CefRefPtr<CefLabelButton> label = button->AsLabelButton()) {
    if (CefRefPtr<CefMenuButton> menu_button = label->AsMenuButton()) {
      // A menu button opens its menu instead of calling OnButtonPressed.
      menu_button->TriggerMenu();
      return true;
    }
    // Every label button that is not a menu button is treated as a SimLabelButton.
    auto* sim = static_cast<SimLabelButton*>(label.get());
    if (sim->button_delegate()) sim->button_delegate()->OnButtonPressed(button);
    return true;
  }
  return false;
}

bool PressKey(HWND hwnd, const CefKeyEvent& event) {
  CefRefPtr<SimWindow> window = SimWindow::FromHandle(hwnd);
  // False when the handle belongs to no simulated window.
  return window && window->DeliverKey(event);
}

std::optional<OpenMenu> OpenMenuOf(HWND hwnd) {
  SimWindow* window = SimWindow::FromHandle(hwnd);
  if (!window || !window->open_menu()) return std::nullopt;
  const ViewsMenuRecord& record = *window->open_menu();
  return OpenMenu{record.model, record.screen_point, record.anchor};
}

bool ChooseMenuCommand(HWND hwnd, int command_id) {
  CefRefPtr<SimWindow> window = SimWindow::FromHandle(hwnd);
  if (!window || !window->open_menu()) return false;
  CefRefPtr<CefMenuModel> model = window->open_menu()->model;
  // The open menu's model is searched from its top level.
  return RunCommand(model, model, command_id, window.get());
}

std::vector<ViewsAcceleratorRecord> AcceleratorsOf(HWND hwnd) {
  std::vector<ViewsAcceleratorRecord> records;
  if (SimWindow* window = SimWindow::FromHandle(hwnd)) {
    for (const ViewsAccelerator& a : window->accelerators())
      records.push_back({a.command_id, a.key_code, a.shift, a.ctrl, a.alt, a.high_priority});
  }
  return records;
}

std::map<int, cef_color_t> ThemeColorsOf(HWND hwnd) {
  SimWindow* window = SimWindow::FromHandle(hwnd);
  // An unknown handle gives an empty map.
  return window ? window->theme_colors() : std::map<int, cef_color_t>();
}

std::vector<CefRefPtr<CefOverlayController>> OverlaysOf(HWND hwnd) {
  SimWindow* window = SimWindow::FromHandle(hwnd);
  return window ? window->overlays() : std::vector<CefRefPtr<CefOverlayController>>();
}

std::vector<CefDraggableRegion> DraggableRegionsOf(HWND hwnd) {
  SimWindow* window = SimWindow::FromHandle(hwnd);
  return window ? window->draggable_regions() : std::vector<CefDraggableRegion>();
}

// A negative index asks for the menu's own colors, an index past the last item gives an empty map,
// and any model that is not a SimMenuModel also gives an empty map.
std::map<int, cef_color_t> MenuColorsOf(CefRefPtr<CefMenuModel> model, int index) {
  auto* sim = dynamic_cast<SimMenuModel*>(model.get());
  if (!sim) return {};
  if (index < 0) return sim->menu_colors();
  if (static_cast<size_t>(index) >= sim->items().size()) return {};
  return sim->items()[static_cast<size_t>(index)].colors;
}

// A textfield returns its single text color whatever the state; a button looks its state up in its
// per-state map, and a state never set gives 0.
cef_color_t TextColorOf(CefRefPtr<CefView> view, int button_state) {
  if (!view) return 0;
  if (CefRefPtr<CefTextfield> field = view->AsTextfield())
    return static_cast<SimTextfield*>(field.get())->text_color();
  CefRefPtr<CefButton> button = view->AsButton();
  if (!button) return 0;
  const std::map<int, cef_color_t>* colors = nullptr;
  if (CefRefPtr<CefMenuButton> menu = button->AsLabelButton()->AsMenuButton())
    colors = &static_cast<SimMenuButton*>(menu.get())->text_colors();
  else
    colors = &static_cast<SimLabelButton*>(button->AsLabelButton().get())->text_colors();
  auto it = colors->find(button_state);
  return it == colors->end() ? 0 : it->second;
}

bool InkDropEnabled(CefRefPtr<CefView> view) {
  // A null view or a view that is not a button reports false.
  CefRefPtr<CefButton> button = view ? view->AsButton() : nullptr;
  if (!button) return false;
  if (CefRefPtr<CefMenuButton> menu = button->AsLabelButton()->AsMenuButton())
    return static_cast<SimMenuButton*>(menu.get())->ink_drop_enabled();
  return static_cast<SimLabelButton*>(button->AsLabelButton().get())->ink_drop_enabled();
}

}  // namespace cef_sim

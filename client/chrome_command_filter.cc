/*
 * Decides which of the engine's browser commands survive filtering and prunes menu models to
 * match. The first call of each predicate turns command names into numbers through the engine's
 * lookup and keeps them in function-local statics. Later calls only search a short vector or
 * compare against ranges. RemoveMenuItems walks a model from its end, recurses into submenus and
 * then tidies separators. The two public filters differ only in the keep predicate they pass to
 * it. HasSSLInformation stands apart: it reads the secure-connection flag of a browser's visible
 * navigation entry.
 */
#include "client/chrome_command_filter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_command_handler.h"

namespace client {

namespace {

// App-menu commands that stay when commands are filtered. Each name is resolved to its number by
// IdOf, so the order here only sets the order in which the vector is searched.
constexpr const char* kAppMenuCommands[] = {
    "IDC_NEW_WINDOW",     "IDC_NEW_INCOGNITO_WINDOW", "IDC_ZOOM_MENU",
    "IDC_ZOOM_PLUS",      "IDC_ZOOM_NORMAL",          "IDC_ZOOM_MINUS",
    "IDC_FULLSCREEN",     "IDC_PRINT",                "IDC_FIND",
    "IDC_FIND_NEXT",      "IDC_FIND_PREVIOUS",        "IDC_MORE_TOOLS_MENU",
    "IDC_CLEAR_BROWSING_DATA", "IDC_MANAGE_EXTENSIONS", "IDC_PERFORMANCE",
    "IDC_TASK_MANAGER",   "IDC_DEV_TOOLS",            "IDC_EDIT_MENU",
    "IDC_CUT",            "IDC_COPY",                 "IDC_PASTE",
    "IDC_OPTIONS",        "IDC_EXIT",
};

// Context-menu commands that stay, in addition to the custom-entry ranges checked in
// IsAllowedContextMenuCommandId.
constexpr const char* kContextMenuCommands[] = {
    "IDC_BACK",
    "IDC_FORWARD",
    "IDC_RELOAD",
    "IDC_RELOAD_BYPASSING_CACHE",
    "IDC_RELOAD_CLEARING_CACHE",
    "IDC_STOP",
    "IDC_PRINT",
    "IDC_CONTENT_CONTEXT_CUT",
    "IDC_CONTENT_CONTEXT_COPY",
    "IDC_CONTENT_CONTEXT_PASTE",
    "IDC_CONTENT_CONTEXT_PASTE_AND_MATCH_STYLE",
    "IDC_CONTENT_CONTEXT_DELETE",
    "IDC_CONTENT_CONTEXT_SELECTALL",
    "IDC_CONTENT_CONTEXT_UNDO",
    "IDC_CONTENT_CONTEXT_REDO",
};

// Asks the engine for the command number of a Chrome command name, passing it as a cef_string_t
// built from the C string.
int IdOf(const char* name) {
  const cef_string_t text(name);
  return cef_id_for_command_id_name(&text);
}

// Resolves every name of a fixed array in order, so the result has exactly N entries. N comes from
// the array's reference type, so a name added to a list needs no count changed elsewhere.
template <size_t N>
std::vector<int> Resolve(const char* const (&names)[N]) {
  std::vector<int> ids;
  for (const char* name : names) ids.push_back(IdOf(name));
  return ids;
}

// Inclusive bounds of the two custom context-menu ranges, each bound resolved by name.
struct CustomRanges {
  int content_first, content_last, extensions_first, extensions_last;
};

bool Contains(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IsSeparator(CefRefPtr<CefMenuModel> model, size_t index) {
  return model->GetTypeAt(index) == MENUITEMTYPE_SEPARATOR;
}

// Removes the items `keep` refuses, submenus left empty, and every separator that would then
// lead, trail or follow another separator.
void RemoveMenuItems(CefRefPtr<CefMenuModel> model, bool (*keep)(int command_id)) {
  // Walks from the last index down, so RemoveAt(i) never shifts an item still to be visited. The
  // `i-- > 0` test stops after index 0 without wrapping size_t; with 3 items, i takes 2, 1, 0.
  for (size_t i = model->GetCount(); i-- > 0;) {
    const cef_menu_item_type_t type = model->GetTypeAt(i);
    if (type == MENUITEMTYPE_SUBMENU) {
      CefRefPtr<CefMenuModel> submenu = model->GetSubMenuAt(i);
      if (submenu) RemoveMenuItems(submenu, keep);
      // A submenu that the filter emptied, or one the model does not return, is removed rather
      // than left as an empty entry.
      if (!submenu || submenu->GetCount() == 0) model->RemoveAt(i);
    } else if (type == MENUITEMTYPE_SEPARATOR) {
      // Items above i are already final because the walk goes backwards. A separator followed by
      // nothing or by another separator goes now; one left leading by later removals at lower
      // indexes is handled by the second pass.
      const bool last = i + 1 == model->GetCount();
      if (i == 0 || last || IsSeparator(model, i + 1)) model->RemoveAt(i);
    } else if (!keep(model->GetCommandIdAt(i))) {
      model->RemoveAt(i);
    }
  }
  // Items removed in front of a separator that the walk kept can leave it leading or next to
  // another one: tidy until no separator leads, trails or doubles.
  for (bool changed = true; changed;) {
    changed = false;
    // The scan restarts after each removal because later indexes shift, and it ends when a full
    // pass removes nothing. Example: [separator, separator, item] loses index 0 on the first pass
    // and the new index 0 on the second.
    for (size_t i = 0; i < model->GetCount(); ++i) {
      if (!IsSeparator(model, i)) continue;
      const bool last = i + 1 == model->GetCount();
      if (i == 0 || last || IsSeparator(model, i + 1)) {
        model->RemoveAt(i);
        changed = true;
        break;
      }
    }
  }
}

}  // namespace

bool IsAllowedAppMenuCommandId(int command_id) {
  // Function-local statics: resolved once, safely when two threads meet here first.
  static const std::vector<int> ids = Resolve(kAppMenuCommands);
  // Only the resolved list is checked here; the custom ranges do not apply to the app menu.
  return Contains(ids, command_id);
}

bool IsAllowedContextMenuCommandId(int command_id) {
  static const CustomRanges ranges{
      IdOf("IDC_CONTENT_CONTEXT_CUSTOM_FIRST"), IdOf("IDC_CONTENT_CONTEXT_CUSTOM_LAST"),
      IdOf("IDC_EXTENSIONS_CONTEXT_CUSTOM_FIRST"), IdOf("IDC_EXTENSIONS_CONTEXT_CUSTOM_LAST")};
  static const std::vector<int> ids = Resolve(kContextMenuCommands);
  // Both range bounds are inclusive, so a command equal to either end is allowed without searching
  // the list.
  if (command_id >= ranges.content_first && command_id <= ranges.content_last) return true;
  if (command_id >= ranges.extensions_first && command_id <= ranges.extensions_last) return true;
  return Contains(ids, command_id);
}

void FilterContextMenuModel(CefRefPtr<CefMenuModel> model) {
  // Keeps only what IsAllowedContextMenuCommandId accepts.
  RemoveMenuItems(model, IsAllowedContextMenuCommandId);
}

bool IsPrintOrViewSourceCommand(int command_id) {
  // Only the two Chrome numbers need a lookup, done once each; the MENU_ID_ constants are compared
  // directly.
  static const int chrome_print = IdOf("IDC_PRINT");
  static const int chrome_view_source = IdOf("IDC_VIEW_SOURCE");
  return command_id == MENU_ID_PRINT || command_id == MENU_ID_VIEW_SOURCE ||
         command_id == chrome_print || command_id == chrome_view_source;
}

void RemovePrintAndViewSource(CefRefPtr<CefMenuModel> model) {
  // The captureless lambda converts to the function pointer that RemoveMenuItems takes. It inverts
  // the test, so print and view-source items are the ones that go.
  RemoveMenuItems(model, [](int command_id) { return !IsPrintOrViewSourceCommand(command_id); });
}

bool HasSSLInformation(CefRefPtr<CefBrowser> browser) {
  // A null browser, a missing navigation entry or a missing SSL status each give false.
  if (!browser) return false;
  CefRefPtr<CefNavigationEntry> entry = browser->GetHost()->GetVisibleNavigationEntry();
  if (!entry) return false;
  CefRefPtr<CefSSLStatus> status = entry->GetSSLStatus();
  return status && status->IsSecureConnection();
}

}  // namespace client

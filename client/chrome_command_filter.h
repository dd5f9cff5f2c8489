// Which of the Chrome-style browser's own commands stay available when commands are filtered,
// and the filtering of the engine's context menu.
#pragma once

#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_menu_model.h"

namespace client {

// Page-action icons that stay visible while commands are filtered.
inline constexpr int kVisiblePageActionIcons[] = {4, 23};

// A command of the permitted app-menu list. The command numbers are resolved once per process.
bool IsAllowedAppMenuCommandId(int command_id);
// A command of the permitted context-menu list or of the two custom-entry ranges.
bool IsAllowedContextMenuCommandId(int command_id);
// Removes what the context-menu list does not permit, submenus left empty, and every separator
// that would then lead, trail or follow another separator.
void FilterContextMenuModel(CefRefPtr<CefMenuModel> model);
// "Print" or "View source", by the engine's Alloy-style menu id or by Chrome's command number: the
// print dialog and the source window would open outside the locked-down window.
bool IsPrintOrViewSourceCommand(int command_id);
// Removes both from the menu, in any style, tidying separators as FilterContextMenuModel does.
void RemovePrintAndViewSource(CefRefPtr<CefMenuModel> model);
// The visible navigation entry came over a secure connection.
bool HasSSLInformation(CefRefPtr<CefBrowser> browser);

}  // namespace client

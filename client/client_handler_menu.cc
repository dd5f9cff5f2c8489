// The client handler's context menu, the page it opens on the shown page's security, and its
// answers to Chrome-style commands.
#include <string>

#include "client/chrome_command_filter.h"
#include "client/client_handler.h"
#include "client/client_util.h"
#include "client/request_policy.h"
#include "client/ssl_info_page.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/root_window_manager.h"

namespace client {

namespace {

// Checked on every menu build and every command; when it is denied, the menu is emptied and every
// command is swallowed.
constexpr char kAllowMouseRightClick[] = "AllowMouseRightClick";

// Ids between the named ones (26510, 26514, 26517, 26518) are reached as a base plus an offset,
// and ExecuteTestMenu decodes them by subtraction and range checks, so each group must stay
// contiguous and in this order.
enum MenuId {
  kShowDevTools = 26500,
  kCloseDevTools = 26501,
  kInspectElement = 26502,
  kShowSslInfo = 26503,
  kCursorChangeDisabled = 26504,
  kMediaHandlingDisabled = 26505,
  kOfflineMode = 26506,
  kTestMenu = 26507,
  kTestCheckItem = 26508,
  kTestRadioItem1 = 26509,
  kTestRadioItem3 = 26511,
  kThemeMenu = 26512,
  kThemeModeSystem = 26513,
  kThemeModeDark = 26515,
  kThemeColorDefault = 26516,
  kThemeColorBlue = 26519,
  kThemeCustom = 26520,
};

// Indexed like the Default, Red, Green and Blue radio items; index 0 holds 0, which
// ExecuteTestMenu also sends when no color was chosen.
constexpr cef_color_t kThemeColors[] = {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
// Sent when no mode was chosen; it lies outside the 0 to 2 range that maps onto the System, Light
// and Dark items.
constexpr cef_color_variant_t kNoThemeMode = 3;

}  // namespace

void ClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> /*frame*/,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  if (!OrvelConfiguration::GetPermission(kAllowMouseRightClick)) {
    model->Clear();
    return;
  }
  RemovePrintAndViewSource(model);
  // Chrome-style menus lose further default entries when the window has no controls or command
  // filtering is on; Alloy-style menus skip this step.
  if (!use_alloy_style_ && (!with_controls_ || filter_chrome_commands_))
    FilterContextMenuModel(model);

  // Extra entries are added only for page or frame menus; other menus keep just the filtered
  // default entries.
  if (params->GetTypeFlags() & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) {
    if (model->GetCount() > 0) model->AddSeparator();
    model->AddItem(kShowDevTools, "&Show DevTools");
    model->AddItem(kCloseDevTools, "Close DevTools");
    if (use_alloy_style_) {
      model->AddSeparator();
      model->AddItem(kInspectElement, "Inspect Element");
    }
    if (HasSSLInformation(browser)) {
      model->AddSeparator();
      model->AddItem(kShowSslInfo, "Show SSL information");
    }
    if (use_alloy_style_) {
      model->AddSeparator();
      model->AddCheckItem(kCursorChangeDisabled, "Cursor change disabled");
      if (mouse_cursor_change_disabled_) model->SetChecked(kCursorChangeDisabled, true);
      model->AddSeparator();
      model->AddCheckItem(kMediaHandlingDisabled, "Media handling disabled");
      if (media_handling_disabled_) model->SetChecked(kMediaHandlingDisabled, true);
    }
    model->AddSeparator();
    model->AddCheckItem(kOfflineMode, "Offline mode");
    if (offline_) model->SetChecked(kOfflineMode, true);
    BuildTestMenu(browser, model);
  }

  // The window sees the finished model last, on the UI thread, and may still change it.
  if (ClientHandlerDelegate* window = delegate()) window->OnBeforeContextMenu(model);
}

bool ClientHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> /*frame*/,
                                         CefRefPtr<CefContextMenuParams> params, int command_id,
                                         cef_event_flags_t /*event_flags*/) {
  CEF_REQUIRE_UI_THREAD();
  if (!OrvelConfiguration::GetPermission(kAllowMouseRightClick)) return true;
  // Print and view source ids are refused whatever the model held.
  if (IsPrintOrViewSourceCommand(command_id)) {
    LOG(WARNING) << "Context-menu command " << command_id
                 << " refused: print and view source open outside the window";
    return true;
  }
  switch (command_id) {
    case kShowDevTools:
      return true;
    case kCloseDevTools:
      browser->GetHost()->CloseDevTools();
      return true;
    case kInspectElement:
      (void)params->GetXCoord();
      (void)params->GetYCoord();
      return true;
    case kShowSslInfo:
      ShowSslInfoPage(browser);
      return true;
    case kCursorChangeDisabled:
      mouse_cursor_change_disabled_ = !mouse_cursor_change_disabled_;
      return true;
    case kMediaHandlingDisabled:
      media_handling_disabled_ = !media_handling_disabled_;
      return true;
    // Flips the flag first, then applies the new value to the browser.
    case kOfflineMode:
      offline_ = !offline_;
      SetOfflineMode(browser, offline_);
      return true;
    // Ids outside the handler's own entries go to the test menu; false there leaves the command to
    // the engine.
    default:
      return ExecuteTestMenu(browser, command_id);
  }
}

void ClientHandler::BuildTestMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefMenuModel> model) {
  // The test submenus follow a separator only when entries precede them.
  if (model->GetCount() > 0) model->AddSeparator();

  CefRefPtr<CefMenuModel> test = model->AddSubMenu(kTestMenu, "Context Menu Test");
  test->AddCheckItem(kTestCheckItem, "Check Item");
  test->AddRadioItem(kTestRadioItem1, "Radio Item 1", 0);
  test->AddRadioItem(kTestRadioItem1 + 1, "Radio Item 2", 0);
  test->AddRadioItem(kTestRadioItem1 + 2, "Radio Item 3", 0);
  if (test_menu_state_.check_item) test->SetChecked(kTestCheckItem, true);
  // radio_item is an offset from the first radio id; for example, 2 checks 26511, Radio Item 3.
  test->SetChecked(kTestRadioItem1 + test_menu_state_.radio_item, true);

  CefRefPtr<CefMenuModel> theme = model->AddSubMenu(kThemeMenu, "Theme");
  // Group ids 1 and 2 keep modes and colors as separate radio groups, so one of each can be
  // checked.
  theme->AddRadioItem(kThemeModeSystem, "System", 1);
  theme->AddRadioItem(kThemeModeSystem + 1, "Light", 1);
  theme->AddRadioItem(kThemeModeSystem + 2, "Dark", 1);
  theme->AddSeparator();
  theme->AddRadioItem(kThemeColorDefault, "Default", 2);
  theme->AddRadioItem(kThemeColorDefault + 1, "Red", 2);
  theme->AddRadioItem(kThemeColorDefault + 2, "Green", 2);
  theme->AddRadioItem(kThemeColorDefault + 3, "Blue", 2);
  if (!use_alloy_style_) {
    theme->AddSeparator();
    theme->AddItem(kThemeCustom, "Custom...");
  }

  CefRefPtr<CefRequestContext> context = browser->GetHost()->GetRequestContext();
  // Without a request context the theme items stay unchecked and the recorded indexes keep their
  // old values.
  if (!context) return;
  const cef_color_variant_t mode = context->GetChromeColorSchemeMode();
  // Only modes 0 to 2 have an item; for example, mode 2 checks 26515, Dark. The index is kept so
  // that a later color choice resends it.
  if (mode >= 0 && mode <= 2) {
    theme->SetChecked(kThemeModeSystem + mode, true);
    test_menu_state_.theme_mode_index = mode;
  }
  const cef_color_t color = context->GetChromeColorSchemeColor();
  // An unknown color checks nothing; a match also records its index for ExecuteTestMenu.
  for (int index = 0; index < 4; ++index) {
    if (kThemeColors[index] != color) continue;
    theme->SetChecked(kThemeColorDefault + index, true);
    test_menu_state_.theme_color_index = index;
  }
}

bool ClientHandler::ExecuteTestMenu(CefRefPtr<CefBrowser> browser, int command_id) {
  if (command_id == kTestCheckItem) {
    test_menu_state_.check_item = !test_menu_state_.check_item;
    return true;
  }
  if (command_id >= kTestRadioItem1 && command_id <= kTestRadioItem3) {
    test_menu_state_.radio_item = command_id - kTestRadioItem1;
    return true;
  }
  // Modes and colors share one range split at the Dark id; for example, 26518 sets color index 2,
  // Green.
  if (command_id >= kThemeModeSystem && command_id <= kThemeColorBlue) {
    if (command_id <= kThemeModeDark)
      test_menu_state_.theme_mode_index = command_id - kThemeModeSystem;
    else
      test_menu_state_.theme_color_index = command_id - kThemeColorDefault;
    // Mode and color are always set together, each half taken from the last recorded choice.
    const cef_color_variant_t mode =
        test_menu_state_.theme_mode_index < 0 ? kNoThemeMode : test_menu_state_.theme_mode_index;
    const cef_color_t color = test_menu_state_.theme_color_index < 0
                                  ? 0
                                  : kThemeColors[test_menu_state_.theme_color_index];
    if (CefRefPtr<CefRequestContext> context = browser->GetHost()->GetRequestContext())
      context->SetChromeColorScheme(mode, color);
    return true;
  }
  // Only Chrome-style menus add this item.
  if (command_id == kThemeCustom) {
    browser->GetMainFrame()->LoadURL("chrome://settings/manageProfile");
    return true;
  }
  return false;
}

bool ClientHandler::OnChromeCommand(CefRefPtr<CefBrowser> /*browser*/, int command_id,
                                    cef_window_open_disposition_t disposition) {
  CEF_REQUIRE_UI_THREAD();
  const bool permitted =
      IsAllowedAppMenuCommandId(command_id) || IsAllowedContextMenuCommandId(command_id);
  // Returning true blocks the command. With filtering, only permitted ids pass; without it, every
  // id passes when the window has controls, and otherwise only permitted ids opening in the
  // current tab do. For example, a permitted id asking for a new tab in a window without controls
  // is blocked.
  if (filter_chrome_commands_) {
    if (permitted) return false;
  } else if (with_controls_ || (disposition == CEF_WOD_CURRENT_TAB && permitted)) {
    return false;
  }
  LOG(INFO) << "Blocking command " << command_id << " with disposition "
            << static_cast<int>(disposition);
  return true;
}

bool ClientHandler::IsChromeAppMenuItemVisible(CefRefPtr<CefBrowser> /*browser*/,
                                               int command_id) {
  CEF_REQUIRE_UI_THREAD();
  return !filter_chrome_commands_ || IsAllowedAppMenuCommandId(command_id);
}

bool ClientHandler::IsChromeAppMenuItemEnabled(CefRefPtr<CefBrowser> /*browser*/,
                                               int /*command_id*/) {
  CEF_REQUIRE_UI_THREAD();
  return true;
}

bool ClientHandler::IsChromePageActionIconVisible(cef_chrome_page_action_icon_type_t icon_type) {
  CEF_REQUIRE_UI_THREAD();
  if (!filter_chrome_commands_) return true;
  for (int visible : kVisiblePageActionIcons)
    if (icon_type == visible) return true;
  return false;
}

bool ClientHandler::IsChromeToolbarButtonVisible(
    cef_chrome_toolbar_button_type_t /*button_type*/) {
  CEF_REQUIRE_UI_THREAD();
  // Filtering hides every toolbar button regardless of type.
  return !filter_chrome_commands_;
}

void ClientHandler::ShowSslInfoPage(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefNavigationEntry> entry = browser->GetHost()->GetVisibleNavigationEntry();
  // Nothing opens without a visible entry or its security status.
  if (!entry) return;
  CefRefPtr<CefSSLStatus> status = entry->GetSSLStatus();
  if (!status) return;
  const std::string page = SslInfoHtml(entry->GetURL().ToString(), status);

  // The page opens in a new window without controls, in the same off-screen mode as this handler,
  // from a data address holding the generated HTML; that address is passed to RememberSystemPage
  // before the window is made.
  auto config = RootWindowConfigPtr(new RootWindowConfig());
  config->with_controls = false;
  config->with_osr = is_osr_;
  config->url = GetDataUri(page, "text/html");
  config->open_url = true;
  RememberSystemPage(config->url);
  // Without a root window manager the config is dropped and no window opens.
  if (RootWindowManager* manager = CurrentRootWindowManager())
    manager->CreateRootWindow(std::move(config));
}

}  // namespace client

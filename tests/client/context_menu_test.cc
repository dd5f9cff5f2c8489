// The client handler's context menu and Chrome-style command answers, through right clicks and
// commands raised in real browsers of the simulated engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cef/cef_request_context.h"
#include "platform/cef/sim/context_menu_sim.h"
#include "platform/cef/sim/log_sink.h"
#include "tests/client/engine_client_fixture.h"

namespace {

using cef_sim::ChromeCommandId;
using cef_sim::MenuEntry;

constexpr char kPlainPage[] = "http://plain.example/";
constexpr char kSecurePage[] = "https://secure.example/exam";

// A menu written as one line: ids, "-" for separators, "*" after checked entries, submenus in
// brackets.
std::string Describe(const std::vector<MenuEntry>& menu) {
  std::string text;
  for (const MenuEntry& entry : menu) {
    if (!text.empty()) text += " ";
    if (entry.type == MENUITEMTYPE_SEPARATOR) {
      text += "-";
      continue;
    }
    text += std::to_string(entry.command_id);
    if (entry.checked) text += "*";
    if (entry.type == MENUITEMTYPE_SUBMENU) text += "[" + Describe(entry.submenu) + "]";
  }
  return text;
}

std::string Id(const char* name) { return std::to_string(ChromeCommandId(name)); }

class ContextMenuTest : public orvel_test::EngineClientTest {
 protected:
  void SetUp() override {
    EngineClientTest::SetUp();
    cef_sim::SetSitePage(kPlainPage, "<html><title>plain</title></html>");
    cef_sim::SetSitePage(kSecurePage, "<html><title>secure</title></html>");
  }
  static void AllowRightClick(bool allow) {
    OrvelConfiguration::Instance().SetPermission("AllowMouseRightClick", allow);
  }
  std::string Menu(int browser_id, int type_flags = CM_TYPEFLAG_PAGE) {
    std::optional<std::vector<MenuEntry>> menu = cef_sim::OpenContextMenu(browser_id, type_flags);
    EXPECT_TRUE(menu.has_value());
    return menu ? Describe(*menu) : "?";
  }
  bool Choose(int browser_id, int command_id) {
    return cef_sim::ChooseContextMenuCommand(browser_id, command_id).value_or(false);
  }
};

// The theme submenu as built for a context without a chosen scheme (system mode, no colour).
const std::string kAlloyTheme = "26512[26513* 26514 26515 - 26516* 26517 26518 26519]";
const std::string kChromeTheme = "26512[26513* 26514 26515 - 26516* 26517 26518 26519 - 26520]";
const std::string kTestMenu = "26507[26508* 26509* 26510 26511]";

TEST_F(ContextMenuTest, WithoutThePermissionNoMenuIsShownAndEveryCommandIsSwallowed) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int id = OpenBrowser(kPlainPage);
  for (int flags : {CM_TYPEFLAG_PAGE, CM_TYPEFLAG_SELECTION, CM_TYPEFLAG_EDITABLE})
    EXPECT_EQ(Menu(id, flags), "") << flags;
  EXPECT_FALSE(window_.Has("context menu")) << "the window hears of no menu";

  // Commands that arrive anyway have no effect, neither the system's nor the engine's own.
  for (int command : {26501, 26506, 26508, 100, ChromeCommandId("IDC_RELOAD")})
    EXPECT_TRUE(Choose(id, command)) << command;
  const cef_sim::BrowserRecord record = *cef_sim::GetBrowserRecord(id);
  EXPECT_EQ(record.devtools_close_requests, 0);
  EXPECT_TRUE(record.devtools_calls.empty());
  EXPECT_TRUE(record.engine_menu_commands.empty());
}

TEST_F(ContextMenuTest, WithThePermissionTheMenuCarriesTheSystemsEntriesInEachStyle) {
  RUN_IN_FRESH_PROCESS();
  AllowRightClick(true);
  StartEngine();
  // Alloy style: the engine's own entries stay; the style's extra entries, no SSL entry for a
  // page without a secure connection.
  const int alloy = OpenBrowser(kPlainPage);
  EXPECT_EQ(Menu(alloy), "100 101 - 26500 26501 - 26502 - 26504 - 26505* - 26506 - " + kTestMenu +
                             " " + kAlloyTheme);
  EXPECT_TRUE(window_.Has("context menu"));
  // A menu that is not for the page or a frame gets nothing of the system's.
  EXPECT_EQ(Menu(alloy, CM_TYPEFLAG_SELECTION), "111 115");

  // Chrome style without controls: the engine's entries filtered, no Alloy-only entries, the
  // SSL entry for a page that came over a secure connection, "Custom..." in the theme submenu.
  const int chrome = OpenBrowser(kSecurePage, /*chrome_style=*/true);
  EXPECT_EQ(Menu(chrome), Id("IDC_BACK") + " " + Id("IDC_FORWARD") + " " + Id("IDC_RELOAD") +
                              " - 26500 26501 - 26503 - 26506 - " + kTestMenu + " " +
                              kChromeTheme);
}

TEST_F(ContextMenuTest, FilteringLeavesNoSeparatorAtEitherEndOrTwoInARow) {
  RUN_IN_FRESH_PROCESS();
  AllowRightClick(true);
  StartEngine();
  const int id = OpenBrowser(kPlainPage, /*chrome_style=*/true);
  struct Case {
    int flags;
    std::string expected;
  };
  const Case cases[] = {
      // "Search the web", a separator, Copy, Print, a separator, Inspect: the first entry goes
      // after the separator behind it was kept.
      {CM_TYPEFLAG_SELECTION, Id("IDC_CONTENT_CONTEXT_COPY")},
      // A spelling submenu that filtering empties, then groups separated by separators, the last
      // group removed.
      {CM_TYPEFLAG_EDITABLE, Id("IDC_CONTENT_CONTEXT_UNDO") + " " +
                                 Id("IDC_CONTENT_CONTEXT_REDO") + " - " +
                                 Id("IDC_CONTENT_CONTEXT_CUT") + " " +
                                 Id("IDC_CONTENT_CONTEXT_COPY") + " " +
                                 Id("IDC_CONTENT_CONTEXT_PASTE")},
  };
  for (const Case& c : cases) EXPECT_EQ(Menu(id, c.flags), c.expected) << c.flags;
}

TEST_F(ContextMenuTest, CommandsRunWithThePermission) {
  RUN_IN_FRESH_PROCESS();
  AllowRightClick(true);
  StartEngine();
  const int id = OpenBrowser(kPlainPage);

  // "Offline mode" twice: emulation on, then off again.
  EXPECT_TRUE(Choose(id, 26506));
  EXPECT_TRUE(Choose(id, 26506));
  std::vector<cef_sim::DevToolsCall> calls = cef_sim::GetBrowserRecord(id)->devtools_calls;
  ASSERT_EQ(calls.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].method, "Network.emulateNetworkConditions");
    ASSERT_TRUE(calls[i].params);
    EXPECT_EQ(calls[i].params->GetBool("offline"), i == 0);
  }
  // "&Show DevTools" and "Inspect Element" are taken and do nothing; "Close DevTools" closes.
  EXPECT_TRUE(Choose(id, 26500));
  EXPECT_TRUE(Choose(id, 26502));
  EXPECT_TRUE(Choose(id, 26501));
  cef_sim::BrowserRecord record = *cef_sim::GetBrowserRecord(id);
  EXPECT_EQ(record.devtools_close_requests, 1);
  EXPECT_EQ(record.devtools_calls.size(), 2u);

  // Toggles and test entries show in the next menu.
  EXPECT_TRUE(Choose(id, 26504));
  EXPECT_TRUE(Choose(id, 26505));
  EXPECT_TRUE(Choose(id, 26508));
  EXPECT_TRUE(Choose(id, 26511));
  EXPECT_TRUE(Choose(id, 26515));
  EXPECT_TRUE(Choose(id, 26518));
  EXPECT_EQ(Menu(id), "100 101 - 26500 26501 - 26502 - 26504* - 26505 - 26506 - "
                      "26507[26508 26509 26510 26511*] "
                      "26512[26513 26514 26515* - 26516 26517 26518* 26519]");
  CefRefPtr<CefRequestContext> context = CefRequestContext::GetGlobalContext();
  EXPECT_EQ(context->GetChromeColorSchemeMode(), 2);
  EXPECT_EQ(context->GetChromeColorSchemeColor(), 0xFF00FF00u);

  // An engine command: left to the engine.
  EXPECT_FALSE(Choose(id, 100));
  EXPECT_EQ(cef_sim::EngineMenuCommands(id), std::vector<int>{100});
}

TEST_F(ContextMenuTest, AThemeColourAloneKeepsTheModeUnchosen) {
  RUN_IN_FRESH_PROCESS();
  AllowRightClick(true);
  StartEngine();
  const int id = OpenBrowser(kPlainPage, /*chrome_style=*/true);
  CefRefPtr<CefRequestContext> context = CefRequestContext::GetGlobalContext();
  context->SetChromeColorScheme(7, 0xFF123456);  // neither has an entry
  EXPECT_EQ(Menu(id), Id("IDC_BACK") + " " + Id("IDC_FORWARD") + " " + Id("IDC_RELOAD") +
                          " - 26500 26501 - 26506 - " + kTestMenu +
                          " 26512[26513 26514 26515 - 26516 26517 26518 26519 - 26520]");
  EXPECT_TRUE(Choose(id, 26519));
  EXPECT_EQ(context->GetChromeColorSchemeMode(), 3) << "no mode chosen";
  EXPECT_EQ(context->GetChromeColorSchemeColor(), 0xFF0000FFu);
  EXPECT_TRUE(Choose(id, 26520));
  CefRefPtr<cef_sim::SimBrowser> browser =
      static_cast<cef_sim::SimBrowser*>(CefBrowserHost::GetBrowserByIdentifier(id).get());
  const std::vector<std::string> urls = browser->main_frame()->loaded_urls();
  EXPECT_NE(std::find(urls.begin(), urls.end(), "chrome://settings/manageProfile"), urls.end());
}

// The print dialog and the page's source would open outside the locked-down window: neither is
// offered, whatever is right-clicked and in either style, and neither runs when it arrives anyway.
TEST_F(ContextMenuTest, PrintAndViewSourceAreNeitherOfferedNorRun) {
  RUN_IN_FRESH_PROCESS();
  AllowRightClick(true);
  StartEngine();
  struct Style {
    const char* name;
    bool chrome_style;
    std::vector<int> commands;  // print, view source
  };
  const Style styles[] = {
      {"Alloy", false, {MENU_ID_PRINT, MENU_ID_VIEW_SOURCE}},
      // Chrome style with controls: the one style whose menu is not filtered otherwise.
      {"Chrome", true, {ChromeCommandId("IDC_PRINT"), ChromeCommandId("IDC_VIEW_SOURCE")}},
  };
  const struct {
    const char* name;
    int flags;
  } targets[] = {
      {"page", CM_TYPEFLAG_PAGE},
      {"link", CM_TYPEFLAG_PAGE | CM_TYPEFLAG_LINK},
      {"image", CM_TYPEFLAG_PAGE | CM_TYPEFLAG_MEDIA},
      {"editable field", CM_TYPEFLAG_PAGE | CM_TYPEFLAG_EDITABLE},
      {"selection", CM_TYPEFLAG_SELECTION},
  };
  for (const Style& style : styles) {
    const int id = OpenBrowser(kPlainPage, style.chrome_style, /*with_controls=*/true);
    for (const auto& target : targets) {
      const std::string menu = " " + Menu(id, target.flags) + " ";
      for (int command : style.commands) {
        SCOPED_TRACE(std::string(style.name) + ", " + target.name + ", command " +
                     std::to_string(command));
        EXPECT_EQ(menu.find(" " + std::to_string(command) + " "), std::string::npos) << menu;
        EXPECT_EQ(menu.find("- -"), std::string::npos) << menu;
        EXPECT_TRUE(cef_sim::ChooseContextMenuCommand(id, command, target.flags).value_or(false));
      }
    }
    EXPECT_TRUE(cef_sim::EngineMenuCommands(id).empty()) << style.name << ": the engine ran it";
  }
}

// --- Chrome-style commands ---

TEST_F(ContextMenuTest, FilteredChromeCommandsToolbarAndIcons) {
  RUN_IN_FRESH_PROCESS();
  StartEngine({"--filter-chrome-commands"});
  const int id = OpenBrowser(kPlainPage, /*chrome_style=*/true, /*with_controls=*/true);
  const cef_sim::ChromeWindowChrome chrome = *cef_sim::QueryChromeWindow(id);
  EXPECT_TRUE(chrome.toolbar_buttons.empty());
  EXPECT_EQ(chrome.page_action_icons, (std::vector<int>{4, 23}));
  EXPECT_TRUE(*cef_sim::IsAppMenuItemVisible(id, ChromeCommandId("IDC_EXIT")));
  EXPECT_FALSE(*cef_sim::IsAppMenuItemVisible(id, ChromeCommandId("IDC_VIEW_SOURCE")));

  cef_sim::ScopedLogCapture capture;
  const int view_source = ChromeCommandId("IDC_VIEW_SOURCE");
  EXPECT_TRUE(*cef_sim::RunChromeCommand(id, view_source, CEF_WOD_CURRENT_TAB));
  EXPECT_TRUE(capture.Contains("Blocking command " + std::to_string(view_source) +
                               " with disposition 1"));
  // Permitted commands of either list, whatever the disposition; custom entries by range.
  EXPECT_FALSE(*cef_sim::RunChromeCommand(id, ChromeCommandId("IDC_ZOOM_PLUS"),
                                          CEF_WOD_NEW_FOREGROUND_TAB));
  EXPECT_FALSE(*cef_sim::RunChromeCommand(id, ChromeCommandId("IDC_RELOAD"), CEF_WOD_CURRENT_TAB));
  EXPECT_FALSE(*cef_sim::RunChromeCommand(
      id, ChromeCommandId("IDC_CONTENT_CONTEXT_CUSTOM_FIRST") + 5, CEF_WOD_CURRENT_TAB));
  EXPECT_TRUE(*cef_sim::RunChromeCommand(
      id, ChromeCommandId("IDC_EXTENSIONS_CONTEXT_CUSTOM_LAST") + 1, CEF_WOD_CURRENT_TAB));
}

TEST_F(ContextMenuTest, UnfilteredChromeCommandsDependOnControlsAndDisposition) {
  RUN_IN_FRESH_PROCESS();
  StartEngine();
  const int bare = OpenBrowser(kPlainPage, /*chrome_style=*/true, /*with_controls=*/false);
  const int reload = ChromeCommandId("IDC_RELOAD");
  const int view_source = ChromeCommandId("IDC_VIEW_SOURCE");
  struct Case {
    int command;
    cef_window_open_disposition_t disposition;
    bool blocked;
  };
  const Case bare_cases[] = {
      {reload, CEF_WOD_CURRENT_TAB, false},
      {reload, CEF_WOD_NEW_FOREGROUND_TAB, true},
      {view_source, CEF_WOD_CURRENT_TAB, true},
  };
  for (const Case& c : bare_cases)
    EXPECT_EQ(*cef_sim::RunChromeCommand(bare, c.command, c.disposition), c.blocked)
        << c.command << " " << c.disposition;
  const cef_sim::ChromeWindowChrome chrome = *cef_sim::QueryChromeWindow(bare);
  EXPECT_EQ(chrome.toolbar_buttons.size(), 13u) << "every button without filtering";
  EXPECT_EQ(chrome.page_action_icons.size(), 31u);

  // With controls every command runs.
  const int full = OpenBrowser(kPlainPage, /*chrome_style=*/true, /*with_controls=*/true);
  EXPECT_FALSE(*cef_sim::RunChromeCommand(full, view_source, CEF_WOD_NEW_WINDOW));
}

// What the student reads in the menu: every entry of the system's with its label and group.
TEST_F(ContextMenuTest, TheSystemsEntriesCarryTheirLabels) {
  RUN_IN_FRESH_PROCESS();
  AllowRightClick(true);
  StartEngine();
  // Labels of the system's entries (ids from 26500), with the radio group where there is one.
  const auto labels = [](const std::vector<MenuEntry>& menu) {
    std::vector<std::string> out;
    std::vector<const MenuEntry*> pending;
    for (const MenuEntry& entry : menu) pending.push_back(&entry);
    for (size_t i = 0; i < pending.size(); ++i) {
      const MenuEntry& entry = *pending[i];
      for (const MenuEntry& inner : entry.submenu) pending.push_back(&inner);
      if (entry.command_id < 26500) continue;
      out.push_back(std::to_string(entry.command_id) + " " + entry.label +
                    (entry.group_id >= 0 ? " /" + std::to_string(entry.group_id) : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const int alloy = OpenBrowser(kPlainPage);
  const std::optional<std::vector<MenuEntry>> alloy_menu =
      cef_sim::OpenContextMenu(alloy, CM_TYPEFLAG_PAGE);
  ASSERT_TRUE(alloy_menu);
  EXPECT_EQ(labels(*alloy_menu),
            (std::vector<std::string>{
                "26500 &Show DevTools", "26501 Close DevTools", "26502 Inspect Element",
                "26504 Cursor change disabled", "26505 Media handling disabled",
                "26506 Offline mode", "26507 Context Menu Test", "26508 Check Item",
                "26509 Radio Item 1 /0", "26510 Radio Item 2 /0", "26511 Radio Item 3 /0",
                "26512 Theme", "26513 System /1", "26514 Light /1", "26515 Dark /1",
                "26516 Default /2", "26517 Red /2", "26518 Green /2", "26519 Blue /2"}));

  const int chrome = OpenBrowser(kSecurePage, /*chrome_style=*/true);
  const std::optional<std::vector<MenuEntry>> chrome_menu =
      cef_sim::OpenContextMenu(chrome, CM_TYPEFLAG_PAGE);
  ASSERT_TRUE(chrome_menu);
  const std::vector<std::string> chrome_labels = labels(*chrome_menu);
  for (const char* entry : {"26503 Show SSL information", "26520 Custom..."}) {
    EXPECT_NE(std::find(chrome_labels.begin(), chrome_labels.end(), entry), chrome_labels.end())
        << entry;
  }
}

}  // namespace

// Context menus and Chrome-style commands in engine browsers.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_command_handler.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/context_menu_sim.h"
#include "platform/cef/sim/menu_model.h"

namespace cef_sim {

namespace {

// How many toolbar button and page-action icon types QueryChromeWindow asks about: types 0 to 12
// and 0 to 30.
constexpr int kToolbarButtonTypes = 13;
constexpr int kPageActionIconTypes = 31;

// Menu ids of the engine's own Alloy-style menu.
constexpr int kMenuIdBack = 100;
constexpr int kMenuIdForward = 101;
constexpr int kMenuIdPrint = 131;
constexpr int kMenuIdViewSource = 132;
constexpr int kMenuIdCopy = 111;
constexpr int kMenuIdSelectAll = 115;

// What a UI-thread task needs about one browser, copied out of its hosted record so the task can
// use it without holding the browsers mutex; chrome_style is true only for
// CEF_RUNTIME_STYLE_CHROME.
struct Target {
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefClient> client;
  std::shared_ptr<HostedBrowser> hosted;
  bool chrome_style = false;
};

// Fails when the browser is unknown, already closed or has no client. The phase and client are
// read under HostedBrowsersMutex, so a concurrent close cannot change them between the check and
// the copy.
bool Lookup(int browser_id, Target& target) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  if (hosted->phase == ClosePhase::kClosed || !hosted->client) return false;
  target.browser = hosted->browser;
  target.client = hosted->client;
  target.hosted = hosted;
  target.chrome_style = hosted->record.runtime_style == CEF_RUNTIME_STYLE_CHROME;
  return true;
}

// Runs `ask` on the UI thread and waits for it to finish.
template <class Result>
std::optional<Result> OnUiThread(int browser_id, std::function<Result(const Target&)> ask) {
  // result and done are shared with the posted task, so if the wait gives up after 10 seconds the
  // late task still writes into live objects.
  auto result = std::make_shared<std::optional<Result>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  CefPostTask(TID_UI, base::BindOnce(
                          [](int id, decltype(ask) ask, decltype(result) result,
                             decltype(done) done) {
                            Target target;
                            // When Lookup fails the result stays empty, so callers get nullopt for
                            // an unknown or closed browser just as they do on timeout; done is set
                            // either way, so the wait ends at once.
                            if (Lookup(id, target)) *result = ask(target);
                            *done = true;
                          },
                          browser_id, std::move(ask), result, done));
  if (!RunUntil([done] { return done->load(); }, std::chrono::seconds(10))) return std::nullopt;
  return *result;
}

class SimContextMenuParams : public CefContextMenuParams {
 public:
  // Only the type flags vary; the click point is fixed at (40, 30).
  explicit SimContextMenuParams(int type_flags) : type_flags_(type_flags) {}
  int GetXCoord() override { return 40; }
  int GetYCoord() override { return 30; }
  cef_context_menu_type_flags_t GetTypeFlags() override {
    return static_cast<cef_context_menu_type_flags_t>(type_flags_);
  }

 private:
  const int type_flags_;
  IMPLEMENT_REFCOUNTING(SimContextMenuParams);
};

// Looks the command up by name in the Chrome command table; a name not in it adds an item with id
// -1.
void AddChromeItem(CefRefPtr<CefMenuModel> model, const char* name, const char* label) {
  model->AddItem(ChromeCommandId(name), label);
}

// The engine's own menu before the client sees it.
CefRefPtr<SimMenuModel> EngineMenu(bool chrome_style, int type_flags) {
  CefRefPtr<SimMenuModel> model(new SimMenuModel);
  // Alloy style uses the engine's own menu ids and tells apart only a selection from anything
  // else.
  if (!chrome_style) {
    if (type_flags & CM_TYPEFLAG_SELECTION) {
      model->AddItem(kMenuIdCopy, "&Copy");
      model->AddItem(kMenuIdSelectAll, "Select &all");
    } else {
      model->AddItem(kMenuIdBack, "&Back");
      model->AddItem(kMenuIdForward, "&Forward");
      model->AddSeparator();
      model->AddItem(kMenuIdPrint, "&Print...");
      model->AddItem(kMenuIdViewSource, "View s&ource");
    }
    return model;
  }
  // Chrome style tests editable first, so flags with both CM_TYPEFLAG_EDITABLE and
  // CM_TYPEFLAG_SELECTION get the spell-check and editing menu, not the selection one.
  if (type_flags & CM_TYPEFLAG_EDITABLE) {
    CefRefPtr<CefMenuModel> spelling = model->AddSubMenu(ChromeCommandId("IDC_SPELLCHECK_MENU"),
                                                         "Spell check");
    spelling->AddItem(ChromeCommandId("IDC_SPELLCHECK_SUGGESTION_0"), "suggestion");
    spelling->AddItem(ChromeCommandId("IDC_CHECK_SPELLING_WHILE_TYPING"),
                      "Check spelling while typing");
    model->AddSeparator();
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_UNDO", "Undo");
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_REDO", "Redo");
    model->AddSeparator();
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_CUT", "Cut");
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_COPY", "Copy");
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_PASTE", "Paste");
    model->AddSeparator();
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_INSPECTELEMENT", "Inspect");
  } else if (type_flags & CM_TYPEFLAG_SELECTION) {
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_SEARCHWEBFOR", "Search the web for selection");
    model->AddSeparator();
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_COPY", "Copy");
    AddChromeItem(model, "IDC_PRINT", "Print...");
    model->AddSeparator();
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_INSPECTELEMENT", "Inspect");
  } else {
    AddChromeItem(model, "IDC_BACK", "Back");
    AddChromeItem(model, "IDC_FORWARD", "Forward");
    AddChromeItem(model, "IDC_RELOAD", "Reload");
    model->AddSeparator();
    AddChromeItem(model, "IDC_SAVE_PAGE", "Save as...");
    AddChromeItem(model, "IDC_PRINT", "Print...");
    AddChromeItem(model, "IDC_ROUTE_MEDIA", "Cast...");
    model->AddSeparator();
    AddChromeItem(model, "IDC_VIEW_SOURCE", "View page source");
    model->AddSeparator();
    AddChromeItem(model, "IDC_CONTENT_CONTEXT_INSPECTELEMENT", "Inspect");
  }
  return model;
}

// Copies the model, submenus included by recursion, into plain MenuEntry values, so the result can
// leave the UI thread without references into the menu model.
std::vector<MenuEntry> Snapshot(const SimMenuModel& model) {
  std::vector<MenuEntry> entries;
  for (const SimMenuModel::Item& item : model.items()) {
    MenuEntry entry{item.type, item.command_id, item.label, item.group_id, item.checked, {}};
    if (item.submenu) entry.submenu = Snapshot(*item.submenu);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::optional<std::vector<MenuEntry>> OpenContextMenu(int browser_id, int type_flags) {
  return OnUiThread<std::vector<MenuEntry>>(browser_id, [type_flags](const Target& target) {
    // The engine menu is built fresh for each call, and the client may change it in
    // OnBeforeContextMenu; the snapshot is taken after that, so it shows the menu as edited.
    // Without a handler the engine menu is returned unchanged.
    CefRefPtr<SimMenuModel> model = EngineMenu(target.chrome_style, type_flags);
    CefRefPtr<CefContextMenuParams> params(new SimContextMenuParams(type_flags));
    if (CefRefPtr<CefContextMenuHandler> handler = target.client->GetContextMenuHandler()) {
      handler->OnBeforeContextMenu(target.browser.get(), target.browser->GetMainFrame(), params,
                                   model.get());
    }
    return Snapshot(*model);
  });
}

std::optional<bool> ChooseContextMenuCommand(int browser_id, int command_id, int type_flags) {
  return OnUiThread<bool>(browser_id, [=](const Target& target) {
    CefRefPtr<CefContextMenuParams> params(new SimContextMenuParams(type_flags));
    CefRefPtr<CefContextMenuHandler> handler = target.client->GetContextMenuHandler();
    // Without a handler nothing is taken and the command falls to the engine.
    const bool taken =
        handler && handler->OnContextMenuCommand(target.browser.get(),
                                                 target.browser->GetMainFrame(), params,
                                                 command_id, EVENTFLAG_RIGHT_MOUSE_BUTTON);
    // Dismissal is reported after the command, whether or not the client took it.
    if (handler) handler->OnContextMenuDismissed(target.browser.get(),
                                                 target.browser->GetMainFrame());
    if (!taken) {
      // Commands the client did not take are appended under HostedBrowsersMutex, the same lock
      // under which GetBrowserRecord copies the record that EngineMenuCommands reads.
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      target.hosted->record.engine_menu_commands.push_back(command_id);
    }
    return taken;
  });
}

// Reads a copy of the browser record without going to the UI thread; an unknown browser gives an
// empty list.
std::vector<int> EngineMenuCommands(int browser_id) {
  std::optional<BrowserRecord> record = GetBrowserRecord(browser_id);
  return record ? record->engine_menu_commands : std::vector<int>();
}

std::optional<bool> RunChromeCommand(int browser_id, int command_id,
                                     cef_window_open_disposition_t disposition) {
  return OnUiThread<bool>(browser_id, [=](const Target& target) {
    // Commands of Alloy-style browsers do not go through the command handler.
    if (!target.chrome_style) return false;
    CefRefPtr<CefCommandHandler> handler = target.client->GetCommandHandler();
    // Without a command handler nothing is blocked and the result is false.
    return handler && handler->OnChromeCommand(target.browser.get(), command_id, disposition);
  });
}

std::optional<ChromeWindowChrome> QueryChromeWindow(int browser_id) {
  return OnUiThread<ChromeWindowChrome>(browser_id, [](const Target& target) {
    ChromeWindowChrome chrome;
    CefRefPtr<CefCommandHandler> handler = target.client->GetCommandHandler();
    // Without a command handler every type counts as visible; with one, each toolbar type from 0
    // to 12, then each icon type from 0 to 30, is asked in turn.
    for (int type = 0; type < kToolbarButtonTypes; ++type)
      if (!handler || handler->IsChromeToolbarButtonVisible(type))
        chrome.toolbar_buttons.push_back(type);
    for (int type = 0; type < kPageActionIconTypes; ++type)
      if (!handler || handler->IsChromePageActionIconVisible(type))
        chrome.page_action_icons.push_back(type);
    return chrome;
  });
}

std::optional<bool> IsAppMenuItemVisible(int browser_id, int command_id) {
  return OnUiThread<bool>(browser_id, [command_id](const Target& target) {
    CefRefPtr<CefCommandHandler> handler = target.client->GetCommandHandler();
    // With no handler, the item stays visible.
    return !handler || handler->IsChromeAppMenuItemVisible(target.browser.get(), command_id);
  });
}

}  // namespace cef_sim

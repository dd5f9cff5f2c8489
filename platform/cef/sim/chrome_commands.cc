// The engine's Chrome command numbers by name.
#include <map>
#include <string>

#include "platform/cef/cef_command_handler.h"
#include "platform/cef/sim/context_menu_sim.h"

namespace cef_sim {

// Built once on the first call as a function-local static and shared by every later call; names
// are matched exactly, case included.
const std::map<std::string, int>& ChromeCommandTable() {
  static const std::map<std::string, int> table = {
      {"IDC_BACK", 33000},
      {"IDC_FORWARD", 33001},
      {"IDC_RELOAD", 33002},
      {"IDC_RELOAD_BYPASSING_CACHE", 33007},
      {"IDC_RELOAD_CLEARING_CACHE", 33009},
      {"IDC_STOP", 33006},
      {"IDC_NEW_WINDOW", 34000},
      {"IDC_NEW_INCOGNITO_WINDOW", 34001},
      {"IDC_FULLSCREEN", 34030},
      {"IDC_EXIT", 34031},
      {"IDC_SAVE_PAGE", 35004},
      {"IDC_PRINT", 35003},
      {"IDC_ROUTE_MEDIA", 35011},
      {"IDC_EDIT_MENU", 36001},
      {"IDC_CUT", 36000},
      {"IDC_COPY", 36002},
      {"IDC_PASTE", 36003},
      {"IDC_FIND", 37000},
      {"IDC_FIND_NEXT", 37001},
      {"IDC_FIND_PREVIOUS", 37002},
      {"IDC_ZOOM_MENU", 38000},
      {"IDC_ZOOM_PLUS", 38001},
      {"IDC_ZOOM_NORMAL", 38002},
      {"IDC_ZOOM_MINUS", 38003},
      {"IDC_VIEW_SOURCE", 39000},
      {"IDC_DEV_TOOLS", 39001},
      {"IDC_TASK_MANAGER", 40010},
      {"IDC_MORE_TOOLS_MENU", 40011},
      {"IDC_CLEAR_BROWSING_DATA", 40012},
      {"IDC_MANAGE_EXTENSIONS", 40022},
      {"IDC_PERFORMANCE", 40023},
      {"IDC_OPTIONS", 40015},
      {"IDC_CONTENT_CONTEXT_CUSTOM_FIRST", 47000},
      {"IDC_CONTENT_CONTEXT_CUSTOM_LAST", 48000},
      {"IDC_EXTENSIONS_CONTEXT_CUSTOM_FIRST", 49000},
      {"IDC_EXTENSIONS_CONTEXT_CUSTOM_LAST", 50000},
      {"IDC_CONTENT_CONTEXT_CUT", 50151},
      {"IDC_CONTENT_CONTEXT_COPY", 50152},
      {"IDC_CONTENT_CONTEXT_PASTE", 50153},
      {"IDC_CONTENT_CONTEXT_PASTE_AND_MATCH_STYLE", 50154},
      {"IDC_CONTENT_CONTEXT_DELETE", 50155},
      {"IDC_CONTENT_CONTEXT_SELECTALL", 50156},
      {"IDC_CONTENT_CONTEXT_UNDO", 50157},
      {"IDC_CONTENT_CONTEXT_REDO", 50158},
      {"IDC_CONTENT_CONTEXT_SEARCHWEBFOR", 50160},
      {"IDC_CONTENT_CONTEXT_INSPECTELEMENT", 50162},
      {"IDC_SPELLCHECK_MENU", 50170},
      {"IDC_SPELLCHECK_SUGGESTION_0", 50171},
      {"IDC_CHECK_SPELLING_WHILE_TYPING", 50172},
  };
  return table;
}

// A name missing from the table gives -1. For example, "IDC_RELOAD" gives 33002, while
// "idc_reload" gives -1 because the match is exact.
int ChromeCommandId(const std::string& name) {
  const auto& table = ChromeCommandTable();
  auto it = table.find(name);
  return it == table.end() ? -1 : it->second;
}

}  // namespace cef_sim

// C entry point over the same table. A null name gives -1 without a lookup; otherwise the string
// is turned into a std::string and looked up, so the result matches ChromeCommandId for the same
// text.
extern "C" int cef_id_for_command_id_name(const cef_string_t* name) {
  return name ? cef_sim::ChromeCommandId(name->ToString()) : -1;
}

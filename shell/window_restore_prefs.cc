#include "shell/window_restore_prefs.h"

#include <algorithm>
#include <string>

#include "platform/cef/cef_command_line.h"
#include "platform/cef/views/cef_display.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

constexpr char kInitialShowState[] = "initial-show-state";

constexpr const char* kShowStateNames[] = {"normal", "minimized", "maximized", "fullscreen"};

std::string ShowStateName(int show_state) {
  if (show_state < 0 || show_state >= static_cast<int>(std::size(kShowStateNames))) return {};
  return kShowStateNames[show_state];
}

// Keeps `bounds` on the work area of the display it matches: no larger than it, and moved in
// from an edge it hangs over.
void ClampToWorkArea(CefRect& bounds) {
  CefRefPtr<CefDisplay> display = CefDisplay::GetDisplayMatchingBounds(bounds, false);
  if (!display) return;
  const CefRect work = display->GetWorkArea();
  bounds.width = std::min(bounds.width, work.width);
  bounds.height = std::min(bounds.height, work.height);
  if (bounds.x < work.x) {
    bounds.x = work.x;
  } else if (bounds.x + bounds.width >= work.x + work.width) {
    bounds.x = work.x + work.width - bounds.width;
  }
  if (bounds.y < work.y) {
    bounds.y = work.y;
  } else if (bounds.y + bounds.height >= work.y + work.height) {
    bounds.y = work.y + work.height - bounds.height;
  }
}

bool ReadSavedPlacement(int& show_state, std::optional<CefRect>& bounds) {
  CefRefPtr<CefPreferenceManager> manager = CefPreferenceManager::GetGlobalPreferenceManager();
  if (!manager) return false;
  CefRefPtr<CefValue> value = manager->GetPreference(kWindowRestorePreference);
  if (!value || value->GetType() != VTYPE_DICTIONARY) return false;
  CefRefPtr<CefDictionaryValue> dict = value->GetDictionary();
  if (dict->GetType("state") != VTYPE_STRING) return false;
  const std::optional<int> state = ParseShowState(dict->GetString("state").ToString());
  if (!state) return false;
  show_state = *state;

  if (dict->GetType("bounds") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> rect = dict->GetDictionary("bounds");
    bool all_integers = true;
    for (const char* key : {"x", "y", "w", "h"}) all_integers &= rect->GetType(key) == VTYPE_INT;
    if (all_integers) {
      bounds = CefRect(rect->GetInt("x"), rect->GetInt("y"), rect->GetInt("w"), rect->GetInt("h"));
    }
  }
  return true;
}

}  // namespace

void RegisterWindowRestorePreference(CefPreferenceRegistrar* registrar) {
  CefRefPtr<CefValue> empty = CefValue::Create();
  empty->SetDictionary(CefDictionaryValue::Create());
  registrar->AddPreference(kWindowRestorePreference, empty);
}

std::optional<int> ParseShowState(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (size_t i = 0; i < std::size(kShowStateNames); ++i) {
    if (lower == kShowStateNames[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

CefRefPtr<CefValue> BuildWindowRestoreValue(int show_state, std::optional<CefRect> bounds) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString("state", ShowStateName(show_state));
  if (bounds) {
    CefRefPtr<CefDictionaryValue> rect = CefDictionaryValue::Create();
    rect->SetInt("x", bounds->x);
    rect->SetInt("y", bounds->y);
    rect->SetInt("w", bounds->width);
    rect->SetInt("h", bounds->height);
    dict->SetDictionary("bounds", rect);
  }
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);
  return value;
}

bool LoadWindowRestorePrefs(int& show_state, std::optional<CefRect>& bounds) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  if (command_line && command_line->HasSwitch(kInitialShowState)) {
    if (std::optional<int> forced =
            ParseShowState(command_line->GetSwitchValue(kInitialShowState).ToString())) {
      show_state = *forced;
      return true;
    }
  }
  std::optional<CefRect> saved_bounds;
  if (!ReadSavedPlacement(show_state, saved_bounds)) return false;
  if (saved_bounds) {
    ClampToWorkArea(*saved_bounds);
    bounds = saved_bounds;
  }
  return true;
}

bool SaveWindowRestorePrefs(int show_state, std::optional<CefRect> bounds) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefPreferenceManager> manager = CefPreferenceManager::GetGlobalPreferenceManager();
  if (!manager) return false;
  CefString error;
  return manager->SetPreference(kWindowRestorePreference,
                                BuildWindowRestoreValue(show_state, bounds), error);
}

}  // namespace client

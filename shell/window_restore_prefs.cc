/*
 * Reads and writes a root window's restore placement as one engine preference: a dictionary
 * holding a show-state name and optional integer bounds. Loading tries the initial-show-state
 * switch first and returns as soon as it parses. Otherwise it checks the stored dictionary's
 * shape, and accepts bounds only when all four keys are integers, clamped to the work area of the
 * display they match. Saving builds the same dictionary shape, so a saved value is what the loader
 * expects.
 */
#include "shell/window_restore_prefs.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/text_util.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_preference.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/views/cef_display.h"

namespace client {

namespace {

constexpr char kPreferenceName[] = "cefclient.window_restore";
// A name's index is its show-state number, so this order (normal, minimized, maximized,
// fullscreen) is what both ParseShowState and BuildWindowRestoreValue depend on.
constexpr std::array<const char*, 4> kShowStateNames = {"normal", "minimized", "maximized",
                                                         "fullscreen"};

// Compares the text after ToLower with each name; the first match's index is the state, and no
// match (empty text included) gives nullopt.
std::optional<int32_t> ParseShowState(const std::string& text) {
  const std::string lower = ToLower(text);
  for (size_t i = 0; i < kShowStateNames.size(); ++i) {
    if (lower == kShowStateNames[i]) return static_cast<int32_t>(i);
  }
  return std::nullopt;
}

CefRefPtr<CefValue> BuildWindowRestoreValue(int32_t show_state, std::optional<CefRect> bounds) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  // A state outside 0..3 is stored as an empty name, which ParseShowState rejects later, so
  // loading that value returns false.
  const bool named = show_state >= 0 && show_state < static_cast<int32_t>(kShowStateNames.size());
  dict->SetString("state", named ? kShowStateNames[static_cast<size_t>(show_state)] : "");
  // Bounds are written only when present; w and h hold width and height, the keys the loader reads
  // back.
  if (bounds) {
    CefRefPtr<CefDictionaryValue> bounds_dict = CefDictionaryValue::Create();
    bounds_dict->SetInt("x", bounds->x);
    bounds_dict->SetInt("y", bounds->y);
    bounds_dict->SetInt("w", bounds->width);
    bounds_dict->SetInt("h", bounds->height);
    dict->SetDictionary("bounds", bounds_dict);
  }
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);
  return value;
}

// Shrinks the rectangle to the work area and moves it inside.
void ClampToWorkArea(CefRect& rect) {
  CefRefPtr<CefDisplay> display = CefDisplay::GetDisplayMatchingBounds(rect, false);
  // With no matching display the rectangle keeps its stored position and size.
  if (!display) return;
  const CefRect work = display->GetWorkArea();
  // The size is clamped before the moves so the moves can always fit the rectangle inside.
  // Example: work x=0 and width=1920 with rect x=1800 and width=400; the width stays 400, 1800+400
  // >= 1920, so x becomes 1520.
  rect.width = std::min(rect.width, work.width);
  rect.height = std::min(rect.height, work.height);
  if (rect.x < work.x) {
    rect.x = work.x;
  } else if (rect.x + rect.width >= work.x + work.width) {
    rect.x = work.x + work.width - rect.width;
  }
  if (rect.y < work.y) {
    rect.y = work.y;
  } else if (rect.y + rect.height >= work.y + work.height) {
    rect.y = work.y + work.height - rect.height;
  }
}

}  // namespace

bool LoadWindowRestorePrefs(int32_t& show_state, std::optional<CefRect>& bounds) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  // A parsable switch sets only show_state and returns at once, leaving bounds untouched; an
  // unparsable switch falls through to the stored preference.
  if (command_line && command_line->HasSwitch("initial-show-state")) {
    if (std::optional<int32_t> state =
            ParseShowState(command_line->GetSwitchValue("initial-show-state").ToString())) {
      show_state = *state;
      return true;
    }
  }

  CefRefPtr<CefPreferenceManager> manager = CefPreferenceManager::GetGlobalPreferenceManager();
  CefRefPtr<CefValue> value = manager ? manager->GetPreference(kPreferenceName) : nullptr;
  // Every shape check before show_state is written returns false, so a bad stored value leaves
  // both outputs unchanged.
  if (!value || value->GetType() != VTYPE_DICTIONARY) return false;
  CefRefPtr<CefDictionaryValue> dict = value->GetDictionary();
  if (dict->GetType("state") != VTYPE_STRING) return false;
  std::optional<int32_t> state = ParseShowState(dict->GetString("state").ToString());
  if (!state) return false;
  show_state = *state;

  // A missing bounds dictionary, or one with any non-integer key, still returns true with only the
  // show state set.
  if (dict->GetType("bounds") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> bounds_dict = dict->GetDictionary("bounds");
    bool all_integers = true;
    for (const char* key : {"x", "y", "w", "h"})
      all_integers = all_integers && bounds_dict->GetType(key) == VTYPE_INT;
    if (all_integers) {
      CefRect rect(bounds_dict->GetInt("x"), bounds_dict->GetInt("y"), bounds_dict->GetInt("w"),
                   bounds_dict->GetInt("h"));
      ClampToWorkArea(rect);
      bounds = rect;
    }
  }
  return true;
}

// Writes the whole value each time; false when there is no global manager or when the manager
// refuses the store.
bool SaveWindowRestorePrefs(int32_t show_state, std::optional<CefRect> bounds) {
  CefRefPtr<CefPreferenceManager> manager = CefPreferenceManager::GetGlobalPreferenceManager();
  if (!manager) return false;
  CefString error;  // a failed store is silent
  return manager->SetPreference(kPreferenceName, BuildWindowRestoreValue(show_state, bounds),
                                error);
}

}  // namespace client

// The change callbacks: configuration keys that take effect in the lockdown monitors.
#include <array>
#include <string_view>

#include "common/text_util.h"
#include "config/lockdown_delegate.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace {

// Consulted in this order; the hook stays unless all are on in strict mode.
constexpr std::array<std::string_view, 5> kKeyboardKeys = {
    "allowalttab", "allowaltkeys", "allowfunctionkeys", "allowmenukeys", "allowprintscreen"};

// Exact, case-sensitive match; OnConfigKeyChanged lower-cases the key before asking, so
// "AllowAltTab" still counts as a keyboard key.
bool IsKeyboardKey(const std::string& key) {
  for (std::string_view keyboard_key : kKeyboardKeys) {
    if (key == keyboard_key) return true;
  }
  return false;
}

// False when there is no global command line, or when only one of the two switches is present.
bool BothPreviewSwitches() {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  return command_line && command_line->HasSwitch("orvel-url-preview") &&
         command_line->HasSwitch("orvel-json-preview");
}

}  // namespace

// Routes one changed key to its monitor; keys outside the start URL, keyboard, window and volume
// sets are dropped without a log line beyond the first.
void OnConfigKeyChanged(std::string key, std::string value) {
  CEF_REQUIRE_UI_THREAD();
  key = client::ToLower(key);
  LOG(ERROR) << "Change callback fired for key: " << key << " : " << RedactConfigValue(key, value);
  OrvelConfiguration& config = OrvelConfiguration::Instance();

  // The start URL branch returns before the delegate check, so it works even when no lockdown
  // delegate has been set.
  if (key == "startupurl") {
    LOG(ERROR) << "Start URL changed, Updating Valid URL Prefix Whitelists";
    config.SetValidUrlPrefixes(config.GetOwnValidUrlPrefixes());
    return;
  }
  const bool keyboard = IsKeyboardKey(key);
  const bool lockdown = keyboard || key == "singlewindow" || key == "showwindowmaximized";
  const bool volume = key == "mutevolume" || key == "unmutevolume" || key == "testexit";
  if (!lockdown && !volume) return;

  LockdownDelegate* delegate = config.GetDelegate();
  // Only the window and keyboard keys need the delegate; the volume keys go on without one.
  if (lockdown && !delegate) {
    LOG(ERROR) << "No lockdown delegate, change of " << key << " not applied";
    return;
  }
  if (keyboard) {
    // The changed key's own value is not read: all five keyboard permissions are checked again.
    // For example, with all five true and permissive mode off, enable is false; with any one
    // false, enable is true.
    bool restricted = false;
    for (std::string_view keyboard_key : kKeyboardKeys) {
      if (!OrvelConfiguration::GetPermission(std::string(keyboard_key))) {
        restricted = true;
        break;
      }
    }
    const bool permissive = ReadFlag(PermissiveModeFlag());
    const bool enable = permissive || restricted;
    LOG(ERROR) << "Keyboard hook active: [" << (enable ? "true" : "false")
               << "] --- Permissive: " << (permissive ? "true" : "false") << "]";
    // A failure is only logged; the setting is not retried.
    if (!delegate->CheckKeys(enable)) {
      LOG(ERROR) << "Failed to set CheckKeys! - Restrictions not in place";
    }
  } else if (key == "singlewindow") {
    // Only the exact text "true" enables it, so "True" is read as false, unlike the volume keys,
    // which are lower-cased first.
    delegate->SetSingleWindow(value == "true" && !BothPreviewSwitches());
  } else if (key == "showwindowmaximized") {
    delegate->SetMaximized(value == "true");
  } else if (VolumeControl* volume_control = config.GetVolumeControl()) {
    const bool on = client::ToLower(value) == "true";
    if (key == "mutevolume") {
      if (on) {
        volume_control->Mute();
      } else {
        volume_control->Restore();
      }
    } else if (key == "unmutevolume") {
      // "unmutevolume" set to false does nothing.
      if (on) volume_control->Restore();
    } else {  // "testexit": the test is over, the start-up level comes back
      volume_control->Restore();
    }
  }
}

// Copies each registered key that has a permission under lock_, then replays the copies after
// releasing it, so the callbacks run without lock_ held. The stored callback pointer is not used:
// every replayed key goes to OnConfigKeyChanged.
void OrvelConfiguration::FireCallbacks() {
  std::vector<std::pair<std::string, bool>> replay;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (const auto& [key, callback] : callbacks) {
      auto permission = permissions.find(key);
      if (permission != permissions.end()) replay.emplace_back(key, permission->second);
    }
  }
  for (const auto& [key, value] : replay) {
    // The value goes in as the text "true" or "false", the form the callback compares against.
    const char* text = value ? "true" : "false";
    LOG(ERROR) << "Calling callback: " << key << " : " << text;
    OnConfigKeyChanged(key, text);
  }
}

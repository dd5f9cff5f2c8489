/*
 * Builds the ordered name and value switches for the engine: the configuration-driven ones first,
 * then the platform ones. GetCommandLineSwitches creates the list and each Add function only
 * appends to it, so "disable-gpu" can appear twice when both the permission and a remote session
 * ask for it.
 */
#include "shell/orvel_command_line_win.h"

#include "config/orvel_configuration.h"

namespace client {

CommandLineSwitches GetCommandLineSwitches() {
  CommandLineSwitches switches;
  AddConfigSwitches(switches);
  AddPlatformSwitches(switches);
  return switches;
}

void AddConfigSwitches(CommandLineSwitches& switches) {
  switches.emplace_back("enable-media-stream", "");
  switches.emplace_back("enable-speech-input", "");
  switches.emplace_back("use-fake-ui-for-media-stream", "");
  switches.emplace_back("autoplay-policy", "no-user-gesture-required");
  if (OrvelConfiguration::GetPermission("disablegpu"))
    switches.emplace_back("disable-gpu", "");
  switches.emplace_back("disable-hang-monitor", "");
  switches.emplace_back("remote-debugging-port", "-1");
  // Each proxy key is read through this lambda from the OrvelConfiguration singleton.
  AddProxySwitches(
      [](const std::string& key) { return OrvelConfiguration::Instance().GetString(key); },
      switches);
}

void AddPlatformSwitches(CommandLineSwitches& switches) {
  switches.emplace_back("force-renderer-accessibility", "");
  if (IsRemoteSession())
    switches.emplace_back("disable-gpu", "");
}

}  // namespace client

// The switches that the browser process gives to the engine's command line.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace client {

// A switch name without leading dashes and its value; an empty value means no value.
using CommandLineSwitch = std::pair<std::string, std::string>;
using CommandLineSwitches = std::vector<CommandLineSwitch>;

// Reads a configuration text value by key ("" when missing).
using ConfigStringLookup = std::function<std::string(const std::string& key)>;

// Every switch for the engine, in order: AddConfigSwitches, then AddPlatformSwitches.
CommandLineSwitches GetCommandLineSwitches();

// Media capture without prompts, autoplay, "disable-gpu" when the permission "disablegpu" is set,
// no hang monitor, the remote-debugging port -1 and the proxy switches.
void AddConfigSwitches(CommandLineSwitches& switches);
// Forced renderer accessibility, and "disable-gpu" in a remote session.
void AddPlatformSwitches(CommandLineSwitches& switches);

// "proxy-server" (and "proxy-bypass-list") for a valid "httpsProxy", else "no-proxy-server".
void AddProxySwitches(const ConfigStringLookup& lookup, CommandLineSwitches& switches);
// The distinct hosts of "fenwarUrl" and "contentCache", in that order, lower-cased.
std::vector<std::string> GetBypassHosts(const ConfigStringLookup& lookup);

// True in a remote desktop session (by the system metric or by the console session id).
bool IsRemoteSession();

}  // namespace client

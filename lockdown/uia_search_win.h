// The last step of the strict-mode scan: a visible UI Automation element of a matched process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lockdown/orvel_process_rules.h"

// Searches the desktop's automation tree for an element that is not off-screen, belongs to one of
// the matched processes and has a non-empty bounding rectangle; gives that process's matched
// string. Sets up (and takes down) a single-threaded COM apartment on the calling thread when it
// has none. Failures are logged and give nothing.
std::optional<std::string> FindBlockedElementByUia(
    const std::vector<orvel_process_rules::MatchedProcess>& matched);

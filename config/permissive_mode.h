// The process-wide permissive-mode flag: true (permissive) from process start until the page's
// "mode" event switches it. Written on the engine's UI thread, read there and by the keyboard hook,
// so it is atomic.
#pragma once

#include <atomic>
#include <string>

using PermissiveMode = std::atomic<bool>;

// The address of the process's flag.
PermissiveMode* PermissiveModeFlag();

bool ReadFlag(const PermissiveMode* flag);

// Sets the flag from a "mode" payload such as {"permissive": false}. An empty text changes nothing.
// Throws std::runtime_error ("JSON parse error: " + the reader's errors) for text that is not JSON,
// nesting beyond the reader's limit included, and Json::LogicError when "permissive" cannot be read
// as a boolean or the root is not an object; the flag then keeps its value.
void ParseModeMessage(PermissiveMode* flag, const std::string& text);

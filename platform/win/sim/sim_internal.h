// Shared parts of the simulated desktop's implementation. Not for the system's code.
#pragma once

#include <string>

namespace win_sim::internal {

// UTF-8 <-> wide (one WCHAR per code point); invalid input becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& wide);
std::wstring WideFromUtf8(const std::string& utf8);
// Lower-cases ASCII letters, as Windows compares module, class and key names.
std::wstring AsciiLower(std::wstring text);

// Resets of each part of the simulated desktop, called by win_sim::Reset.
void ResetDisk();
void ResetModules();
void ResetKnownFolders();
void ResetCommandLine();

}  // namespace win_sim::internal

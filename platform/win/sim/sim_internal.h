// Shared parts of the simulated desktop's implementation. Not for the system's code.
#pragma once

#include <optional>
#include <string>

#include "platform/win/libloaderapi.h"
#include "platform/win/windef.h"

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
void ResetMachine();
void ResetNetworkAdapters();
void ResetImm();
void ResetOpenGl();
void ResetD3D11();

// The failure injected into a system function with win_sim::FailSystemFunction, if any.
std::optional<DWORD> InjectedFailure(const std::string& name);

// Address texts of the host's own socket library (a file of its own: the host's socket headers
// and the simulated Windows ones cannot meet). `bytes` holds 4 (IPv4) or 16 (IPv6) bytes.
bool ParseHostAddress(const std::string& text, unsigned char* bytes, bool* is_ipv6);
std::string FormatHostAddress(const unsigned char* bytes, bool is_ipv6);

// A simulated system library (d3dcompiler_47.dll) named by LoadLibraryW, or null.
HMODULE LoadSystemLibrary(LPCWSTR file_name);
// The shader compiler's D3DCompile.
FARPROC SimulatedD3DCompile();

// The simulated system libraries' exported function of that name, or null.
FARPROC FindSystemExport(HMODULE module, LPCSTR proc_name);

}  // namespace win_sim::internal

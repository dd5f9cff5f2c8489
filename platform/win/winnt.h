// Machine types, product types and platform identifiers of version and processor records.
#pragma once

#include <cstdint>

#include "platform/win/windef.h"

using USHORT = std::uint16_t;

constexpr USHORT IMAGE_FILE_MACHINE_UNKNOWN = 0;
constexpr USHORT IMAGE_FILE_MACHINE_I386 = 0x014c;
constexpr USHORT IMAGE_FILE_MACHINE_AMD64 = 0x8664;
constexpr USHORT IMAGE_FILE_MACHINE_ARM64 = 0xaa64;

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

using PCHAR = char*;
using PWCHAR = WCHAR*;
using PULONG = ULONG*;

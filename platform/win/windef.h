// Windows' base types as on 64-bit Windows (LLP64): LONG and DWORD are 32-bit, the pointer-sized
// integers (WPARAM, LPARAM, LRESULT, LONG_PTR) are 64-bit. WCHAR is wchar_t, which is 32 bits
// wide here: a wide string holds one WCHAR per Unicode code point (no surrogate pairs).
#pragma once

#include <cstddef>
#include <cstdint>

// Calling conventions do not exist on this target; the macros keep declarations as on Windows.
#define WINAPI
#define CALLBACK
#define APIENTRY

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using WCHAR = wchar_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using ATOM = WORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPCCH = const char*;
using LPCWCH = const WCHAR*;

using HANDLE = void*;
using LSTATUS = LONG;

// Each handle becomes a pointer to its own struct type, so HWND, HICON and the rest cannot be
// mixed without a cast. The int member only gives the struct a body.
#define ORVEL_DECLARE_HANDLE(name) \
  struct name##__ {                \
    int unused;                    \
  };                               \
  using name = name##__*

ORVEL_DECLARE_HANDLE(HWND);
ORVEL_DECLARE_HANDLE(HINSTANCE);
ORVEL_DECLARE_HANDLE(HKEY);
ORVEL_DECLARE_HANDLE(HICON);
ORVEL_DECLARE_HANDLE(HMENU);
ORVEL_DECLARE_HANDLE(HBRUSH);
ORVEL_DECLARE_HANDLE(HMONITOR);
ORVEL_DECLARE_HANDLE(HDC);
ORVEL_DECLARE_HANDLE(HHOOK);
ORVEL_DECLARE_HANDLE(HRSRC);
ORVEL_DECLARE_HANDLE(HFONT);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGLOBAL = HANDLE;
using HGDIOBJ = HANDLE;

// BOOL is an int, so any nonzero value is true where it is tested as a condition, as EnableWindow
// does with `enable`. Test results for nonzero rather than comparing them with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD MAX_PATH = 260;
// The pointer with every bit set, made from -1; it is distinct from a null handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// QuadPart and u share the same eight bytes. LowPart reading the low half holds on a little-endian
// target.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Compares all four fields and the eight Data4 bytes one by one, so two GUIDs are equal only when
// every byte matches.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }

// Only the low 32 bits count: bits above 31 of a 64-bit WPARAM are dropped. For example,
// MAKELONG(0x1234, 0xABCD) is 0xABCD1234, and LOWORD and HIWORD give the two halves back.
constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) {
  return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}

// Global memory blocks, as OLE data transfer hands them over.
#pragma once

#include "platform/win/windef.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// A block of `bytes` bytes (GMEM_ZEROINIT: filled with zeros); null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null on success, the block itself on failure.
HGLOBAL GlobalFree(HGLOBAL memory);
// The block's first byte, or null for a freed or unknown block.
LPVOID GlobalLock(HGLOBAL memory);
// FALSE once the lock count is back to zero (as Windows answers), TRUE while still locked.
BOOL GlobalUnlock(HGLOBAL memory);
// The block's size in bytes; 0 for a freed or unknown block.
SIZE_T GlobalSize(HGLOBAL memory);

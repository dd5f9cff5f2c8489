// Windows Runtime strings and activation factories.
#pragma once

#include <cstdint>

#include "platform/win/windef.h"

struct HSTRING__;
using HSTRING = HSTRING__*;
using PCNZWCH = const WCHAR*;

HRESULT WindowsCreateString(PCNZWCH source, std::uint32_t length, HSTRING* string);
HRESULT WindowsDeleteString(HSTRING string);
// The characters of a string ("" for the null string); `length` may be null.
PCWSTR WindowsGetStringRawBuffer(HSTRING string, std::uint32_t* length);

// The factory (static members) of a runtime class, asked for the interface `iid`.
HRESULT RoGetActivationFactory(HSTRING activatable_class_id, REFIID iid, void** factory);

// Controls of the simulated COM runtime, for tests.
#pragma once

#include <functional>

#include "platform/win/windef.h"

namespace win_sim {

// How many successful CoInitialize(Ex) calls of the calling thread are not yet undone.
int ComInitializeDepth();
// The next CoInitialize/CoInitializeEx on any thread fails with this HRESULT.
void FailNextComInitialize(HRESULT hresult);
// CoCreateInstance of this class fails with this HRESULT until reset (S_OK restores).
void FailComClass(REFCLSID clsid, HRESULT hresult);

// A class that CoCreateInstance can make: the factory answers for `iid` like QueryInterface.
using ComClassFactory = std::function<HRESULT(REFIID iid, void** object)>;
void RegisterComClass(REFCLSID clsid, ComClassFactory factory);

// Forgets failures and registered classes (the built-in ones stay). Apartments of live threads
// are left as they are.
void ResetCom();

}  // namespace win_sim

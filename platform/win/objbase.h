// COM apartments and object creation.
#pragma once

#include "platform/win/unknwn.h"
#include "platform/win/windef.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// Joins the calling thread to a single-threaded apartment. S_OK the first time, S_FALSE when the
// thread already is in one, RPC_E_CHANGED_MODE when it is in the multi-threaded apartment.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
// Undoes one successful CoInitialize(Ex) of the calling thread.
void CoUninitialize();

// Needs COM on the calling thread (CO_E_NOTINITIALIZED otherwise); REGDB_E_CLASSNOTREG for a class
// the simulated machine does not have.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD cls_context, REFIID iid,
                         LPVOID* object);

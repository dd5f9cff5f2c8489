// The process's explicit application identity (AppUserModelID).
#pragma once

#include "platform/win/windef.h"

// S_OK with a CoTaskMemAlloc'd copy that the caller frees with CoTaskMemFree; E_FAIL with nullptr
// when the process has no explicit identity.
HRESULT GetCurrentProcessExplicitAppUserModelID(PWSTR* app_id);
HRESULT SetCurrentProcessExplicitAppUserModelID(PCWSTR app_id);

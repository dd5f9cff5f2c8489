// Links between the simulated process table and the rest of the simulated desktop.
#pragma once

#include "platform/win/windef.h"

namespace win_sim::internal {

// The activation factory of Windows.System.Diagnostics.ProcessDiagnosticInfo.
HRESULT GetProcessDiagnosticsFactory(REFIID iid, void** factory);
// A new UI Automation client object (CoCreateInstance of CUIAutomation).
HRESULT CreateUiAutomation(REFIID iid, void** object);

// Handles of OpenProcess live in the same table as those of started programs, so CloseHandle and
// OpenHandleCount cover both.
HANDLE NewProcessQueryHandle(DWORD process_id);
bool ProcessIdOfHandle(HANDLE handle, DWORD* process_id);

// Takes away the automation elements of a process that has ended.
void RemoveAutomationElementsOf(DWORD process_id);

// Forgets processes, version blocks, cloaked windows, automation elements and injected failures.
void ResetProcessTable();
void ResetVersionInfo();
void ResetDwm();
void ResetUiAutomation();

}  // namespace win_sim::internal

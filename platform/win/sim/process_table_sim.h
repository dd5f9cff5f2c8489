// Controls of the simulated machine's running processes, for tests: what
// ProcessDiagnosticInfo::GetForProcesses lists and what OpenProcess and QueryFullProcessImageNameW
// answer. Windows of these processes are foreign windows (windows_sim.h, window_enum_sim.h) with
// the process's id; their automation elements are in ui_automation_sim.h; version blocks of their
// executables in version_info_sim.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

struct SimulatedProcess {
  DWORD id = 0;
  std::wstring executable_name;  // as GetForProcesses gives it, e.g. L"notepad.exe"
  std::wstring image_path;       // as QueryFullProcessImageNameW gives it; may be empty
  bool openable = true;          // false: OpenProcess fails with ERROR_ACCESS_DENIED
  DWORD query_error = 0;         // non-zero: QueryFullProcessImageNameW fails with it
};

// Adds a running process after those already listed (GetForProcesses keeps this order).
void AddProcess(const SimulatedProcess& process);
// The process ends: it leaves the list, OpenProcess fails for it with ERROR_INVALID_PARAMETER, its
// windows are destroyed and its automation elements go. Handles opened before stay usable.
void EndProcess(DWORD id);
std::vector<SimulatedProcess> RunningProcesses();

// Steps of the process enumeration, for injecting Windows Runtime errors.
enum class ProcessCall {
  kActivate,               // RoGetActivationFactory of ProcessDiagnosticInfo
  kGetForProcesses,
  kGetSize,                // IVectorView::get_Size
  kGetAt,                  // IVectorView::GetAt
  kGetProcessId,           // IProcessDiagnosticInfo::get_ProcessId
  kGetExecutableFileName,  // IProcessDiagnosticInfo::get_ExecutableFileName
  kOpenProcess,            // hooks only
};

// The step fails with `hresult` from now on (S_OK restores it). For kGetAt, kGetProcessId and
// kGetExecutableFileName, `at_index` limits the failure to one entry of the list (-1: every one).
void FailProcessCall(ProcessCall call, HRESULT hresult, int at_index = -1);
// Runs `hook` on the calling thread right after each successful `call` (empty removes it).
void SetProcessCallHook(ProcessCall call, std::function<void()> hook);

// How often each step ran since the last reset.
int ProcessCallCount(ProcessCall call);
// Runtime objects of the enumeration handed out and not yet released.
int OutstandingProcessDiagnosticsReferences();

}  // namespace win_sim

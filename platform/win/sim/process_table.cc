// The simulated machine's running processes: the Windows Runtime process list
// (ProcessDiagnosticInfo::GetForProcesses), OpenProcess and QueryFullProcessImageNameW.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/process_query.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/process_table_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows_system_diagnostics.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/implements.h"

namespace {

using ABI::Windows::Foundation::Collections::IVectorView;
using ABI::Windows::System::Diagnostics::IID_IProcessDiagnosticInfoStatics;
using ABI::Windows::System::Diagnostics::IProcessDiagnosticInfo;
using ABI::Windows::System::Diagnostics::IProcessDiagnosticInfoStatics;
using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;
using win_sim::ProcessCall;

// Set as the last error when an open handle's id has no record in the table.
constexpr DWORD kErrorGenFailure = 31;
// GetAt returns this for an index at or past the list's size.
constexpr HRESULT kEBounds = static_cast<HRESULT>(0x8000000Bu);

// An injected failure; at_index -1 fails every call, and an index of 0 or more fails only calls
// about that list entry.
struct Failure {
  HRESULT hresult;
  int at_index;
};

struct ProcessRecord {
  win_sim::SimulatedProcess process;
  bool ended = false;
};

// failures, hooks and counts are keyed by call, so each call has at most one injected failure and
// one hook.
struct State {
  std::vector<ProcessRecord> processes;  // ended ones stay for handles opened before
  std::map<ProcessCall, Failure> failures;
  std::map<ProcessCall, std::function<void()>> hooks;
  std::map<ProcessCall, int> counts;
};

std::mutex g_mutex;
State g_state;
// Live runtime objects plus extra factory references; atomic because objects are created and
// destroyed outside g_mutex.
std::atomic<int> g_outstanding{0};

// The failure of `call` for the entry `index` (-1: not about one entry), or S_OK; counts the call.
HRESULT Check(ProcessCall call, int index = -1) {
  // The call is counted even when it then fails.
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_state.counts[call];
  auto it = g_state.failures.find(call);
  if (it == g_state.failures.end()) return S_OK;
  // A failure tied to an entry never fires for calls without one: at_index 2 fails GetAt(2) and
  // entry 2's getters, but never get_Size, whose index is -1.
  if (it->second.at_index >= 0 && it->second.at_index != index) return S_OK;
  return it->second.hresult;
}

void RunHook(ProcessCall call) {
  // The hook is copied and run after the lock is released, so it may call back into the table, for
  // example AddProcess or EndProcess, without deadlocking.
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_state.hooks.find(call);
    if (it != g_state.hooks.end()) hook = it->second;
  }
  if (hook) hook();
}

// Returns the first record with the id, ended or not; the caller must hold g_mutex.
ProcessRecord* FindLocked(DWORD id) {
  for (auto& record : g_state.processes) {
    if (record.process.id == id) return &record;
  }
  return nullptr;
}

// A simulated runtime object, counted while it lives.
template <typename Interface>
class CountedObject : public RuntimeClass<RuntimeClassFlags<ClassicCom>, Interface> {
 public:
  CountedObject() { ++g_outstanding; }
  ~CountedObject() override { --g_outstanding; }
};

// One entry of a process list: what the process was when the list was taken.
class ProcessInfo : public CountedObject<IProcessDiagnosticInfo> {
 public:
  // A snapshot of the process at list time; index_ is its position in the list, used to match
  // entry failures.
  ProcessInfo(int index, DWORD id, std::wstring name)
      : index_(index), id_(id), name_(std::move(name)) {}

  HRESULT get_ProcessId(std::uint32_t* value) override {
    if (!value) return E_POINTER;
    if (HRESULT hr = Check(ProcessCall::kGetProcessId, index_); FAILED(hr)) return hr;
    *value = id_;
    return S_OK;
  }
  HRESULT get_ExecutableFileName(HSTRING* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (HRESULT hr = Check(ProcessCall::kGetExecutableFileName, index_); FAILED(hr)) return hr;
    return WindowsCreateString(name_.c_str(), static_cast<std::uint32_t>(name_.size()), value);
  }

 private:
  const int index_;
  const DWORD id_;
  const std::wstring name_;
};

class ProcessList : public CountedObject<IVectorView<IProcessDiagnosticInfo*>> {
 public:
  // Takes ownership of the one reference each item was created with and releases it when the list
  // dies.
  explicit ProcessList(std::vector<IProcessDiagnosticInfo*> items) : items_(std::move(items)) {}
  ~ProcessList() override {
    for (auto* item : items_) item->Release();
  }

  HRESULT GetAt(std::uint32_t index, IProcessDiagnosticInfo** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (HRESULT hr = Check(ProcessCall::kGetAt, static_cast<int>(index)); FAILED(hr)) return hr;
    // The injected failure is checked before the bounds, so it wins even for an index out of
    // range.
    if (index >= items_.size()) return kEBounds;
    // The caller gets its own reference and must release it; the list keeps its own.
    items_[index]->AddRef();
    *item = items_[index];
    // The hook runs only after an entry was handed out successfully.
    RunHook(ProcessCall::kGetAt);
    return S_OK;
  }
  HRESULT get_Size(std::uint32_t* size) override {
    if (!size) return E_POINTER;
    if (HRESULT hr = Check(ProcessCall::kGetSize); FAILED(hr)) return hr;
    *size = static_cast<std::uint32_t>(items_.size());
    return S_OK;
  }

 private:
  std::vector<IProcessDiagnosticInfo*> items_;
};

// The factory is process-wide and lives for the whole run: its first reference is never released,
// and every other one is counted as outstanding.
class Statics : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IProcessDiagnosticInfoStatics> {
 public:
  // The reference from new is never counted; each later AddRef raises the count and each Release
  // lowers it, so the count returns to its earlier value once callers release what they got.
  ULONG AddRef() override {
    ++g_outstanding;
    return RuntimeClass::AddRef();
  }
  ULONG Release() override {
    --g_outstanding;
    return RuntimeClass::Release();
  }

  HRESULT GetForProcesses(IVectorView<IProcessDiagnosticInfo*>** processes) override {
    if (!processes) return E_POINTER;
    *processes = nullptr;
    if (HRESULT hr = Check(ProcessCall::kGetForProcesses); FAILED(hr)) return hr;
    std::vector<IProcessDiagnosticInfo*> items;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      for (const auto& record : g_state.processes) {
        if (record.ended) continue;
        // Ended processes are skipped, so indices are positions in this list, not in the table.
        items.push_back(new ProcessInfo(static_cast<int>(items.size()), record.process.id,
                                        record.process.executable_name));
      }
    }
    *processes = new ProcessList(std::move(items));
    RunHook(ProcessCall::kGetForProcesses);
    return S_OK;
  }
};

Statics& TheStatics() {
  // Created on first use and never deleted, so references handed out stay valid for the whole run.
  static Statics* const statics = new Statics();
  return *statics;
}

}  // namespace

HANDLE OpenProcess(DWORD /*desired_access*/, BOOL /*inherit_handle*/, DWORD process_id) {
  bool found = false;
  bool openable = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_state.counts[ProcessCall::kOpenProcess];
    const ProcessRecord* record = FindLocked(process_id);
    // Unknown and ended processes both fail with ERROR_INVALID_PARAMETER; only running ones that
    // are not openable get ERROR_ACCESS_DENIED.
    found = record && !record->ended;
    openable = found && record->process.openable;
  }
  if (!found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!openable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE handle = win_sim::internal::NewProcessQueryHandle(process_id);
  // The hook runs only after a handle was made.
  RunHook(ProcessCall::kOpenProcess);
  return handle;
}

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD /*flags*/, LPWSTR exe_name, PDWORD size) {
  DWORD id = 0;
  // The handle is checked before the arguments, so a bad handle reports ERROR_INVALID_HANDLE even
  // when the buffer is null.
  if (!win_sim::internal::ProcessIdOfHandle(process, &id)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!size || !exe_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring path;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const ProcessRecord* record = FindLocked(id);
    // Ended processes keep their record, so this happens only when the table holds no record with
    // the id.
    if (!record) {
      SetLastError(kErrorGenFailure);
      return FALSE;
    }
    // A per-process query_error makes the query fail even while the process is running.
    if (record->process.query_error != 0) {
      SetLastError(record->process.query_error);
      return FALSE;
    }
    path = record->process.image_path;
  }
  // *size counts characters including the terminator: a 20-character path needs at least 21, and
  // on success *size becomes 20.
  if (*size < path.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(path.begin(), path.end(), exe_name);
  exe_name[path.size()] = L'\0';
  *size = static_cast<DWORD>(path.size());
  return TRUE;
}

namespace win_sim::internal {

HRESULT GetProcessDiagnosticsFactory(REFIID iid, void** factory) {
  // An injected failure stops activation before any reference is handed out.
  if (HRESULT hr = Check(ProcessCall::kActivate); FAILED(hr)) return hr;
  const HRESULT hr = TheStatics().QueryInterface(iid, factory);
  // The hook runs only when the factory reference was handed out.
  if (SUCCEEDED(hr)) RunHook(ProcessCall::kActivate);
  return hr;
}

void ResetProcessTable() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Clears processes, failures, hooks and counts together; the reference count is left alone
    // because live objects still hold it.
    g_state = State();
  }
  ResetVersionInfo();
  ResetDwm();
  ResetUiAutomation();
}

}  // namespace win_sim::internal

namespace win_sim {

void AddProcess(const SimulatedProcess& process) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Ids are not checked for duplicates; lookups use the first record with an id.
  g_state.processes.push_back({process, false});
}

void EndProcess(DWORD id) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& record : g_state.processes) {
      // Every record with the id is marked ended; records stay so handles opened earlier can still
      // be resolved.
      if (record.process.id == id) record.ended = true;
    }
  }
  // Children first, so no window outlives its parent.
  std::vector<HWND> windows;
  for (const WindowInfo& info : AllWindows()) {
    // Only that process's windows whose thread_id is 0 are destroyed.
    if (info.process_id == id && info.thread_id == 0) windows.push_back(info.hwnd);
  }
  // Deeper windows sort first: a child at depth 1 goes before its top-level parent at depth 0, and
  // windows of equal depth keep their order.
  std::stable_sort(windows.begin(), windows.end(), [](HWND a, HWND b) {
    auto depth = [](HWND hwnd) {
      int d = 0;
      for (auto info = GetWindowInfo(hwnd); info && info->parent; info = GetWindowInfo(info->parent))
        ++d;
      return d;
    };
    return depth(a) > depth(b);
  });
  for (HWND hwnd : windows) DestroyForeignWindow(hwnd);
  internal::RemoveAutomationElementsOf(id);
}

std::vector<SimulatedProcess> RunningProcesses() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<SimulatedProcess> running;
  for (const auto& record : g_state.processes) {
    if (!record.ended) running.push_back(record.process);
  }
  return running;
}

// S_OK removes the call's failure; any other value replaces the one set before.
void FailProcessCall(ProcessCall call, HRESULT hresult, int at_index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hresult == S_OK) {
    g_state.failures.erase(call);
  } else {
    g_state.failures[call] = {hresult, at_index};
  }
}

// An empty function removes the call's hook.
void SetProcessCallHook(ProcessCall call, std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hook) {
    g_state.hooks[call] = std::move(hook);
  } else {
    g_state.hooks.erase(call);
  }
}

int ProcessCallCount(ProcessCall call) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_state.counts.find(call);
  return it == g_state.counts.end() ? 0 : it->second;
}

int OutstandingProcessDiagnosticsReferences() { return g_outstanding.load(); }

}  // namespace win_sim

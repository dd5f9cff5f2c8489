// The simulated COM runtime: per-thread apartments and a table of creatable classes.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/mmdeviceapi.h"
#include "platform/win/objbase.h"
#include "platform/win/sim/audio_internal.h"
#include "platform/win/sim/com_sim.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/uiautomation.h"
#include "platform/win/winerror.h"

namespace {

struct Apartment {
  int depth = 0;
  DWORD model = COINIT_APARTMENTTHREADED;
};
// Each thread has its own initialization depth and model; ResetCom does not touch them.
thread_local Apartment t_apartment;

struct ClassEntry {
  CLSID clsid;
  win_sim::ComClassFactory factory;
  HRESULT failure = S_OK;
};

std::mutex g_mutex;
// Applies to the next CoInitialize or CoInitializeEx on any thread, then is cleared.
HRESULT g_fail_next_init = S_OK;
std::vector<ClassEntry> g_classes;
std::vector<std::pair<CLSID, HRESULT>> g_class_failures;

// The classes every simulated machine has.
HRESULT CreateBuiltIn(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_MMDeviceEnumerator) {
    return win_sim::internal::CreateDeviceEnumerator(iid, object);
  }
  if (clsid == CLSID_CUIAutomation) return win_sim::internal::CreateUiAutomation(iid, object);
  return REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD co_init) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An injected failure is returned before the apartment is examined, so the depth stays
    // unchanged.
    if (g_fail_next_init != S_OK) return std::exchange(g_fail_next_init, S_OK);
  }
  // Only the COINIT_APARTMENTTHREADED bit selects the model; every other flag bit is ignored.
  const DWORD model = co_init & COINIT_APARTMENTTHREADED;
  if (t_apartment.depth > 0) {
    // Asking for a different model on an already initialized thread fails and leaves the depth
    // unchanged. Asking for the same model nests: S_FALSE is returned and one more CoUninitialize
    // is needed.
    if (t_apartment.model != model) return RPC_E_CHANGED_MODE;
    ++t_apartment.depth;
    return S_FALSE;
  }
  t_apartment.depth = 1;
  t_apartment.model = model;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  // Extra calls leave the depth at 0 rather than making it negative.
  if (t_apartment.depth > 0) --t_apartment.depth;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD /*cls_context*/, REFIID iid,
                         LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_apartment.depth == 0) return CO_E_NOTINITIALIZED;
  if (outer) return E_INVALIDARG;  // no aggregation here
  win_sim::ComClassFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An injected class failure takes precedence over both registered and built-in classes.
    for (const auto& [failed, hresult] : g_class_failures) {
      if (failed == clsid) return hresult;
    }
    for (const auto& entry : g_classes) {
      // The loop does not stop at the first match, so the last registration for a class wins.
      if (entry.clsid == clsid) factory = entry.factory;
    }
  }
  // The factory was copied out while the lock was held and is called after the lock is released,
  // so it may call back into this runtime.
  if (factory) return factory(iid, object);
  return CreateBuiltIn(clsid, iid, object);
}

namespace win_sim {

int ComInitializeDepth() { return t_apartment.depth; }

void FailNextComInitialize(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fail_next_init = hresult;
}

void FailComClass(REFCLSID clsid, HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Keeps at most one entry per class; S_OK only removes the entry.
  std::erase_if(g_class_failures, [&](const auto& entry) { return entry.first == clsid; });
  if (hresult != S_OK) g_class_failures.emplace_back(clsid, hresult);
}

void RegisterComClass(REFCLSID clsid, ComClassFactory factory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_classes.push_back({clsid, std::move(factory)});
}

void ResetCom() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fail_next_init = S_OK;
  g_classes.clear();
  g_class_failures.clear();
}

}  // namespace win_sim

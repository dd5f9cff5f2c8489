/*
 * Lists every running process through the Windows Runtime's process diagnostics. The class name is
 * made into a runtime string to get the activation factory, and the factory's process list is
 * copied entry by entry into id and name pairs. Every runtime call goes through Check, which
 * throws RuntimeCallError with the call's label and HRESULT, so a caller gets either the whole
 * list or an exception, never part of it. ScopedHString frees each executable name even when a
 * later check throws.
 */
#include "lockdown/process_enumeration_win.h"

#include <cwchar>
#include <string>

#include "common/win_error.h"
#include "platform/win/roapi.h"
#include "platform/win/windows_system_diagnostics.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/client.h"

using ABI::Windows::Foundation::Collections::IVectorView;
using ABI::Windows::System::Diagnostics::IID_IProcessDiagnosticInfoStatics;
using ABI::Windows::System::Diagnostics::IProcessDiagnosticInfo;
using ABI::Windows::System::Diagnostics::IProcessDiagnosticInfoStatics;

namespace {

std::string Describe(const char* call, HRESULT hresult) {
  return std::string(call) + " failed: " + client::HResultText(hresult);
}

// Only failure codes throw; success codes such as S_FALSE pass through.
void Check(const char* call, HRESULT hresult) {
  if (FAILED(hresult)) throw RuntimeCallError(call, hresult);
}

// Deletes a runtime string when it goes.
class ScopedHString {
 public:
  ScopedHString() = default;
  ~ScopedHString() { WindowsDeleteString(string_); }
  ScopedHString(const ScopedHString&) = delete;
  ScopedHString& operator=(const ScopedHString&) = delete;
  HSTRING* Receive() { return &string_; }
  std::wstring Text() const {
    std::uint32_t length = 0;
    // A null HSTRING is the runtime's empty string, for which the raw buffer has length 0, so Text
    // gives an empty wstring.
    PCWSTR chars = WindowsGetStringRawBuffer(string_, &length);
    return std::wstring(chars, length);
  }

 private:
  HSTRING string_ = nullptr;
};

}  // namespace

RuntimeCallError::RuntimeCallError(const char* call, HRESULT hresult)
    : std::runtime_error(Describe(call, hresult)), hresult_(hresult) {}

std::vector<RunningProcess> GetRunningProcesses() {
  const wchar_t* class_name = RuntimeClass_Windows_System_Diagnostics_ProcessDiagnosticInfo;
  HSTRING name = nullptr;
  Check("WindowsCreateString",
        WindowsCreateString(class_name, static_cast<std::uint32_t>(std::wcslen(class_name)),
                            &name));
  Microsoft::WRL::ComPtr<IProcessDiagnosticInfoStatics> statics;
  const HRESULT activated =
      RoGetActivationFactory(name, IID_IProcessDiagnosticInfoStatics,
                             reinterpret_cast<void**>(statics.ReleaseAndGetAddressOf()));
  // Deleted before the result is checked, so a failed activation does not leave the name behind.
  WindowsDeleteString(name);
  Check("RoGetActivationFactory(ProcessDiagnosticInfo)", activated);

  Microsoft::WRL::ComPtr<IVectorView<IProcessDiagnosticInfo*>> list;
  Check("ProcessDiagnosticInfo::GetForProcesses",
        statics->GetForProcesses(list.ReleaseAndGetAddressOf()));
  std::uint32_t size = 0;
  Check("IVectorView::get_Size", list->get_Size(&size));

  std::vector<RunningProcess> processes;
  processes.reserve(size);
  for (std::uint32_t i = 0; i < size; ++i) {
    Microsoft::WRL::ComPtr<IProcessDiagnosticInfo> info;
    Check("IVectorView::GetAt", list->GetAt(i, info.ReleaseAndGetAddressOf()));
    RunningProcess process;
    Check("ProcessDiagnosticInfo::ProcessId", info->get_ProcessId(&process.id));
    ScopedHString file_name;
    Check("ProcessDiagnosticInfo::ExecutableFileName",
          info->get_ExecutableFileName(file_name.Receive()));
    // Text copies the characters, so the name stays valid after file_name frees the runtime string
    // at the end of this iteration.
    process.executable_name = file_name.Text();
    processes.push_back(std::move(process));
  }
  return processes;
}

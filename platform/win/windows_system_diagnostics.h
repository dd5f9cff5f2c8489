// Windows.System.Diagnostics.ProcessDiagnosticInfo: the processes running on the machine.
#pragma once

#include <cstdint>

#include "platform/win/roapi.h"
#include "platform/win/windows_foundation_collections.h"
#include "platform/win/winrt_base.h"

// Runtime class name whose static methods come through IProcessDiagnosticInfoStatics.
inline constexpr wchar_t RuntimeClass_Windows_System_Diagnostics_ProcessDiagnosticInfo[] =
    L"Windows.System.Diagnostics.ProcessDiagnosticInfo";

namespace ABI::Windows::System::Diagnostics {

class IProcessDiagnosticInfo : public IInspectable {
 public:
  // The process id as a 32-bit unsigned value, written through the out-pointer.
  virtual HRESULT get_ProcessId(std::uint32_t* value) = 0;
  // The executable's file name without its folder; the caller deletes the string.
  virtual HRESULT get_ExecutableFileName(HSTRING* value) = 0;
};

class IProcessDiagnosticInfoStatics : public IInspectable {
 public:
  // Hands back a read-only vector view with one IProcessDiagnosticInfo per process; by COM
  // convention the caller releases the view it receives.
  virtual HRESULT GetForProcesses(
      Foundation::Collections::IVectorView<IProcessDiagnosticInfo*>** processes) = 0;
};

// {2F41B260-B49F-428C-AA0E-84744F49CA95}
inline constexpr IID IID_IProcessDiagnosticInfoStatics = {
    0x2F41B260, 0xB49F, 0x428C, {0xAA, 0x0E, 0x84, 0x74, 0x4F, 0x49, 0xCA, 0x95}};

}  // namespace ABI::Windows::System::Diagnostics

// Only the statics interface gets a kInterfaceId here; IProcessDiagnosticInfo has no IID declared
// in this header.
template <>
inline constexpr const IID*
    kInterfaceId<ABI::Windows::System::Diagnostics::IProcessDiagnosticInfoStatics> =
        &ABI::Windows::System::Diagnostics::IID_IProcessDiagnosticInfoStatics;

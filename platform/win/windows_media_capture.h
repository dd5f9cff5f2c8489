// Windows.Media.Capture.AppCapture: whether the application's audio or video is being recorded.
#pragma once

#include "platform/win/winrt_base.h"
#include "platform/win/windows_foundation.h"

// Runtime class name for the app-capture class; its static methods come through
// IAppCaptureStatics, identified by IID_IAppCaptureStatics below.
inline constexpr wchar_t RuntimeClass_Windows_Media_Capture_AppCapture[] =
    L"Windows.Media.Capture.AppCapture";

namespace ABI::Windows::Media::Capture {

// Declared ahead because the handler alias below names IAppCapture* before the class body exists.
class IAppCapture;
using AppCaptureChangedHandler = Foundation::ITypedEventHandler<IAppCapture*, IInspectable*>;

class IAppCapture : public IInspectable {
 public:
  // Each getter writes through its out-pointer; boolean is unsigned char, so any nonzero value
  // means yes.
  virtual HRESULT get_IsCapturingAudio(boolean* value) = 0;
  virtual HRESULT get_IsCapturingVideo(boolean* value) = 0;
  // Fills `token` for later removal: pass that same token to remove_CapturingChanged, and treat a
  // token value of 0 as never registered.
  virtual HRESULT add_CapturingChanged(AppCaptureChangedHandler* handler,
                                       EventRegistrationToken* token) = 0;
  virtual HRESULT remove_CapturingChanged(EventRegistrationToken token) = 0;
};

class IAppCaptureStatics : public IInspectable {
 public:
  virtual HRESULT GetForCurrentView(IAppCapture** value) = 0;
};

// {F922DD6C-0A7E-4E74-8B20-9C1F902D08A1}
inline constexpr IID IID_IAppCaptureStatics = {
    0xF922DD6C, 0x0A7E, 0x4E74, {0x8B, 0x20, 0x9C, 0x1F, 0x90, 0x2D, 0x08, 0xA1}};
// {9749D453-A29A-45ED-8F29-22D09942CFF7}
inline constexpr IID IID_IAppCapture = {
    0x9749D453, 0xA29A, 0x45ED, {0x8F, 0x29, 0x22, 0xD0, 0x99, 0x42, 0xCF, 0xF7}};

}  // namespace ABI::Windows::Media::Capture

// Maps each interface type to a pointer to its IID, so code templated on the type can query for it
// without naming the constant.
template <>
inline constexpr const IID* kInterfaceId<ABI::Windows::Media::Capture::IAppCaptureStatics> =
    &ABI::Windows::Media::Capture::IID_IAppCaptureStatics;
template <>
inline constexpr const IID* kInterfaceId<ABI::Windows::Media::Capture::IAppCapture> =
    &ABI::Windows::Media::Capture::IID_IAppCapture;

// Windows.Gaming.UI.GameBar: the game bar's state and its change events.
#pragma once

#include "platform/win/winrt_base.h"
#include "platform/win/windows_foundation.h"

// The game bar's runtime class name as a wide, NUL-terminated constant.
inline constexpr wchar_t RuntimeClass_Windows_Gaming_UI_GameBar[] = L"Windows.Gaming.UI.GameBar";

namespace ABI::Windows::Gaming::UI {

using GameBarEventHandler = Foundation::IEventHandler<IInspectable*>;

// Each event has an add and remove pair: add_ fills in a token, and the matching remove_ takes
// that token back. The two getters read the current state.
class IGameBarStatics : public IInspectable {
 public:
  virtual HRESULT add_VisibilityChanged(GameBarEventHandler* handler,
                                        EventRegistrationToken* token) = 0;
  virtual HRESULT remove_VisibilityChanged(EventRegistrationToken token) = 0;
  virtual HRESULT add_IsInputRedirectedChanged(GameBarEventHandler* handler,
                                               EventRegistrationToken* token) = 0;
  virtual HRESULT remove_IsInputRedirectedChanged(EventRegistrationToken token) = 0;
  virtual HRESULT get_Visible(boolean* value) = 0;
  virtual HRESULT get_IsInputRedirected(boolean* value) = 0;
};

// {1DB9A292-CC78-4173-BE45-B61E67283EA7}
inline constexpr IID IID_IGameBarStatics = {
    0x1DB9A292, 0xCC78, 0x4173, {0xBE, 0x45, 0xB6, 0x1E, 0x67, 0x28, 0x3E, 0xA7}};

}  // namespace ABI::Windows::Gaming::UI

// Registers the statics' interface id, so kInterfaceId and InterfaceIdOf answer for
// IGameBarStatics instead of null.
template <>
inline constexpr const IID* kInterfaceId<ABI::Windows::Gaming::UI::IGameBarStatics> =
    &ABI::Windows::Gaming::UI::IID_IGameBarStatics;

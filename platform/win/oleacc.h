// Microsoft Active Accessibility: the IAccessible objects that a window hands to accessibility
// clients through WM_GETOBJECT, their strings, and the events that tell clients about changes.
#pragma once

#include "platform/win/oleauto_variant.h"
#include "platform/win/unknwn.h"
#include "platform/win/windef.h"

// Strings handed across COM: allocated by the callee, freed by the caller with SysFreeString.
using BSTR = WCHAR*;
BSTR SysAllocString(const WCHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

using LCID = DWORD;
using DISPID = LONG;
class ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** type_info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, WCHAR** names, UINT count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                         UINT* arg_error) = 0;

 protected:
  ~IDispatch() = default;
};

class IAccessible : public IDispatch {
 public:
  virtual HRESULT get_accParent(IDispatch** parent) = 0;
  virtual HRESULT get_accChildCount(LONG* count) = 0;
  virtual HRESULT get_accChild(VARIANT child, IDispatch** dispatch) = 0;
  virtual HRESULT get_accName(VARIANT child, BSTR* name) = 0;
  virtual HRESULT get_accValue(VARIANT child, BSTR* value) = 0;
  virtual HRESULT get_accDescription(VARIANT child, BSTR* description) = 0;
  virtual HRESULT get_accRole(VARIANT child, VARIANT* role) = 0;
  virtual HRESULT get_accState(VARIANT child, VARIANT* state) = 0;
  virtual HRESULT get_accHelp(VARIANT child, BSTR* help) = 0;
  virtual HRESULT get_accHelpTopic(BSTR* help_file, VARIANT child, LONG* topic) = 0;
  virtual HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
  virtual HRESULT get_accFocus(VARIANT* child) = 0;
  virtual HRESULT get_accSelection(VARIANT* children) = 0;
  virtual HRESULT get_accDefaultAction(VARIANT child, BSTR* action) = 0;
  virtual HRESULT accSelect(LONG flags, VARIANT child) = 0;
  virtual HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                              VARIANT child) = 0;
  virtual HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) = 0;
  virtual HRESULT accHitTest(LONG left, LONG top, VARIANT* child) = 0;
  virtual HRESULT accDoDefaultAction(VARIANT child) = 0;
  virtual HRESULT put_accName(VARIANT child, BSTR name) = 0;
  virtual HRESULT put_accValue(VARIANT child, BSTR value) = 0;

 protected:
  ~IAccessible() = default;
};

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
template <>
inline constexpr const IID* kInterfaceId<IDispatch> = &IID_IDispatch;
// {618736E0-3C3D-11CF-810C-00AA00389B71}
inline constexpr IID IID_IAccessible = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
template <>
inline constexpr const IID* kInterfaceId<IAccessible> = &IID_IAccessible;

constexpr LONG CHILDID_SELF = 0;
constexpr HRESULT CO_E_OBJNOTCONNECTED = static_cast<HRESULT>(0x800401FDu);

// Roles (get_accRole).
constexpr LONG ROLE_SYSTEM_TITLEBAR = 1;
constexpr LONG ROLE_SYSTEM_MENUBAR = 2;
constexpr LONG ROLE_SYSTEM_SCROLLBAR = 3;
constexpr LONG ROLE_SYSTEM_ALERT = 8;
constexpr LONG ROLE_SYSTEM_WINDOW = 9;
constexpr LONG ROLE_SYSTEM_CLIENT = 10;
constexpr LONG ROLE_SYSTEM_MENUPOPUP = 11;
constexpr LONG ROLE_SYSTEM_MENUITEM = 12;
constexpr LONG ROLE_SYSTEM_APPLICATION = 14;
constexpr LONG ROLE_SYSTEM_PANE = 16;
constexpr LONG ROLE_SYSTEM_DIALOG = 18;
constexpr LONG ROLE_SYSTEM_GROUPING = 20;
constexpr LONG ROLE_SYSTEM_SEPARATOR = 21;
constexpr LONG ROLE_SYSTEM_TOOLBAR = 22;
constexpr LONG ROLE_SYSTEM_LINK = 30;
constexpr LONG ROLE_SYSTEM_OUTLINE = 35;
constexpr LONG ROLE_SYSTEM_OUTLINEITEM = 36;
constexpr LONG ROLE_SYSTEM_PAGETAB = 37;
constexpr LONG ROLE_SYSTEM_GRAPHIC = 40;
constexpr LONG ROLE_SYSTEM_STATICTEXT = 41;
constexpr LONG ROLE_SYSTEM_TEXT = 42;
constexpr LONG ROLE_SYSTEM_PUSHBUTTON = 43;
constexpr LONG ROLE_SYSTEM_CHECKBUTTON = 44;
constexpr LONG ROLE_SYSTEM_RADIOBUTTON = 45;
constexpr LONG ROLE_SYSTEM_COMBOBOX = 46;
constexpr LONG ROLE_SYSTEM_PROGRESSBAR = 48;
constexpr LONG ROLE_SYSTEM_SLIDER = 51;
constexpr LONG ROLE_SYSTEM_BUTTONDROPDOWN = 56;
constexpr LONG ROLE_SYSTEM_BUTTONMENU = 57;
constexpr LONG ROLE_SYSTEM_PAGETABLIST = 60;

// States (get_accState).
constexpr LONG STATE_SYSTEM_UNAVAILABLE = 0x00000001;
constexpr LONG STATE_SYSTEM_FOCUSED = 0x00000004;
constexpr LONG STATE_SYSTEM_PRESSED = 0x00000008;
constexpr LONG STATE_SYSTEM_INVISIBLE = 0x00008000;
constexpr LONG STATE_SYSTEM_FOCUSABLE = 0x00100000;

constexpr LONG SELFLAG_TAKEFOCUS = 0x1;

// The result a window procedure returns for WM_GETOBJECT to hand `object` to the client that
// asked (the client takes it back with ObjectFromLresult). A negative HRESULT on failure.
LRESULT LresultFromObject(REFIID riid, WPARAM wparam, IUnknown* object);
HRESULT ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wparam, void** object);
// The window's object: its answer to WM_GETOBJECT, or the system's standard object for the
// window when it answers none.
HRESULT AccessibleObjectFromWindow(HWND window, DWORD object_id, REFIID riid, void** object);

constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
// Tells accessibility clients about an event of an object of the window.
void NotifyWinEvent(DWORD event, HWND window, LONG object_id, LONG child_id);

// UI Automation: the client object, elements of the desktop's automation tree and search
// conditions.
#pragma once

#include "platform/win/oleauto_variant.h"
#include "platform/win/unknwn.h"
#include "platform/win/windef.h"

using PROPERTYID = int;
// Property ids for CreatePropertyCondition, paired with a VARIANT holding the value to match.
constexpr PROPERTYID UIA_ProcessIdPropertyId = 30002;
constexpr PROPERTYID UIA_IsOffscreenPropertyId = 30022;

// The element the automation client no longer finds (its process or window has gone).
constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = static_cast<HRESULT>(0x80040201u);

// Scopes are bit flags. Subtree is 0x1 | 0x2 | 0x4, the element together with all its descendants.
enum TreeScope {
  TreeScope_Element = 0x1,
  TreeScope_Children = 0x2,
  TreeScope_Descendants = 0x4,
  TreeScope_Subtree = 0x7,
};

// A condition has no methods of its own. It is made by IUIAutomation's Create methods and handed
// to FindFirst or FindAll.
class IUIAutomationCondition : public IUnknown {};

class IUIAutomationElementArray;

class IUIAutomationElement : public IUnknown {
 public:
  // S_OK with a null element when nothing in `scope` matches.
  virtual HRESULT FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                            IUIAutomationElement** found) = 0;
  // Matches come back as an element array, read with get_Length and GetElement.
  virtual HRESULT FindAll(TreeScope scope, IUIAutomationCondition* condition,
                          IUIAutomationElementArray** found) = 0;
  virtual HRESULT get_CurrentProcessId(int* value) = 0;
  virtual HRESULT get_CurrentBoundingRectangle(RECT* value) = 0;
};

class IUIAutomationElementArray : public IUnknown {
 public:
  virtual HRESULT get_Length(int* length) = 0;
  virtual HRESULT GetElement(int index, IUIAutomationElement** element) = 0;
};

class IUIAutomation : public IUnknown {
 public:
  // The desktop's root element, the usual starting point for FindFirst and FindAll.
  virtual HRESULT GetRootElement(IUIAutomationElement** root) = 0;
  virtual HRESULT CreatePropertyCondition(PROPERTYID property, VARIANT value,
                                          IUIAutomationCondition** condition) = 0;
  // Combines two existing conditions into a new one. CreateOrCondition below does the same for
  // either-or matching.
  virtual HRESULT CreateAndCondition(IUIAutomationCondition* first,
                                     IUIAutomationCondition* second,
                                     IUIAutomationCondition** condition) = 0;
  virtual HRESULT CreateOrCondition(IUIAutomationCondition* first,
                                    IUIAutomationCondition* second,
                                    IUIAutomationCondition** condition) = 0;
};

// {FF48DBA4-60EF-4201-AA87-54103EEF594E}
inline constexpr CLSID CLSID_CUIAutomation = {
    0xFF48DBA4, 0x60EF, 0x4201, {0xAA, 0x87, 0x54, 0x10, 0x3E, 0xEF, 0x59, 0x4E}};
// {30CBE57D-D9D0-452A-AB13-7AC5AC4825EE}
inline constexpr IID IID_IUIAutomation = {
    0x30CBE57D, 0xD9D0, 0x452A, {0xAB, 0x13, 0x7A, 0xC5, 0xAC, 0x48, 0x25, 0xEE}};
// Registers the interface id, so kInterfaceId and InterfaceIdOf answer for IUIAutomation instead
// of null.
template <>
inline constexpr const IID* kInterfaceId<IUIAutomation> = &IID_IUIAutomation;

// The Active Accessibility object of one accessibility node. It outlives its node as long as a
// client holds it, and then answers as disconnected.
#pragma once

#include <string>

#include "platform/win/windows.h"
#include "platform/win/wrl/implements.h"

namespace client {

class OsrAccessibilityNode;

class OsrAccessibleObject : public Microsoft::WRL::RuntimeClass<
                                Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>,
                                Microsoft::WRL::ChainInterfaces<IAccessible, IDispatch>> {
 public:
  explicit OsrAccessibleObject(OsrAccessibilityNode* node);

  // The node is gone.
  void MakeDisconnected() { node_ = nullptr; }

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** type_info) override;
  HRESULT GetIDsOfNames(REFIID riid, WCHAR** names, UINT count, LCID locale,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* arg_error) override;

  // IAccessible
  HRESULT get_accParent(IDispatch** parent) override;
  HRESULT get_accChildCount(LONG* count) override;
  HRESULT get_accChild(VARIANT child, IDispatch** dispatch) override;
  HRESULT get_accName(VARIANT child, BSTR* name) override;
  HRESULT get_accValue(VARIANT child, BSTR* value) override;
  HRESULT get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT get_accState(VARIANT child, VARIANT* state) override;
  HRESULT get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT get_accHelpTopic(BSTR* help_file, VARIANT child, LONG* topic) override;
  HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT get_accFocus(VARIANT* child) override;
  HRESULT get_accSelection(VARIANT* children) override;
  HRESULT get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT accSelect(LONG flags, VARIANT child) override;
  HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
  HRESULT accDoDefaultAction(VARIANT child) override;
  HRESULT put_accName(VARIANT child, BSTR name) override;
  HRESULT put_accValue(VARIANT child, BSTR value) override;

 private:
  // Tells a node that still knows it that its last reference went.
  ~OsrAccessibleObject() override;

  // The node's rectangle in screen coordinates (left, top, right, bottom).
  RECT ScreenRect() const;

  OsrAccessibilityNode* node_;
};

// The Active Accessibility role of an engine role string; ROLE_SYSTEM_CLIENT for any other.
LONG AccessibilityRoleOf(const std::string& role);

}  // namespace client

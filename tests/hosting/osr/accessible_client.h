// What an Active Accessibility client reads of an accessible object, for the off-screen
// accessibility tests.
#pragma once

#include <string>

#include "platform/win/oleacc.h"
#include "platform/win/windows.h"

namespace orvel_test {

// The object itself, and one of its children by id, as the client names them.
inline VARIANT Self() {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

inline VARIANT ChildId(LONG id) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// The text, freed.
inline std::wstring Take(BSTR text) {
  std::wstring copy = text ? text : L"";
  SysFreeString(text);
  return copy;
}

inline std::wstring NameOf(IAccessible* object) {
  BSTR name = nullptr;
  object->get_accName(Self(), &name);
  return Take(name);
}

// The role, or -1.
inline LONG RoleOf(IAccessible* object) {
  VARIANT role{};
  object->get_accRole(Self(), &role);
  return role.vt == VT_I4 ? role.lVal : -1;
}

// A child of `object` as the client gets it (with its own reference).
inline IAccessible* ChildOf(IAccessible* object, LONG child_id) {
  IDispatch* dispatch = nullptr;
  if (object->get_accChild(ChildId(child_id), &dispatch) != S_OK || !dispatch) return nullptr;
  IAccessible* accessible = nullptr;
  dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible));
  dispatch->Release();
  return accessible;
}

}  // namespace orvel_test

// The VARIANT of COM automation, with the kinds of value the system passes.
#pragma once

#include "platform/win/windef.h"

using VARTYPE = unsigned short;
using VARIANT_BOOL = short;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class IDispatch;

enum VARENUM : VARTYPE { VT_EMPTY = 0, VT_I4 = 3, VT_DISPATCH = 9, VT_BOOL = 11 };

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    VARIANT_BOOL boolVal;
    IDispatch* pdispVal;
  };
};

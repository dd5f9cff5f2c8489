// Focus callbacks of a browser.
// Its operations are declared as the system comes to use them.
#pragma once

#include "platform/cef/cef_base.h"

class CefFocusHandler : public virtual CefBaseRefCounted {};

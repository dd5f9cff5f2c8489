// Display callbacks of a browser: address, title, console, status.
// Its operations are declared as the system comes to use them.
#pragma once

#include "platform/cef/cef_base.h"

class CefDisplayHandler : public virtual CefBaseRefCounted {};

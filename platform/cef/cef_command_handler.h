// Browser command callbacks (Chrome-style commands).
// Its operations are declared as the system comes to use them.
#pragma once

#include "platform/cef/cef_base.h"

class CefCommandHandler : public virtual CefBaseRefCounted {};

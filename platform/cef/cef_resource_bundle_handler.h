// Supplies localized strings and resources to the engine.
#pragma once

#include "platform/cef/cef_base.h"

class CefResourceBundleHandler : public virtual CefBaseRefCounted {};

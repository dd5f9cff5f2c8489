// Loading-state callbacks of a browser.
#pragma once

#include "platform/cef/cef_base.h"

class CefLoadHandler : public virtual CefBaseRefCounted {};

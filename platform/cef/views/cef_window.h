// A top-level window of the engine's Views framework.
#pragma once

#include "platform/cef/cef_base.h"

class CefWindow : public virtual CefBaseRefCounted {};

// A node of a page's document, in the renderer process.
#pragma once

#include "platform/cef/cef_base.h"

class CefDOMNode : public virtual CefBaseRefCounted {};

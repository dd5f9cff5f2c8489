// The user interface's text direction.
#pragma once

// True when the user interface is laid out right to left.
bool CefIsRTL();

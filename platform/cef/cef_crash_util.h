// Crash reporting: whether it is on for this process, and the key/value pairs a crash report
// carries.
#pragma once

#include "platform/cef/cef_string.h"

bool CefCrashReportingEnabled();
// Sets (or, with an empty value, clears) a crash key of this process.
void CefSetCrashKeyValue(const CefString& key, const CefString& value);

// Crash reporting: whether it is on for this process, the key/value pairs a crash report carries,
// and crash reports without a crash.
#pragma once

#include "platform/cef/cef_string.h"

bool CefCrashReportingEnabled();
// Sets (or, with an empty value, clears) a crash key of this process.
void CefSetCrashKeyValue(const CefString& key, const CefString& value);

// Writes a crash dump of the running process and goes on. Dumps from the same function, file and
// line closer together than `mseconds_between_dumps` are skipped. True when a dump was taken.
bool CefDumpWithoutCrashing(long long mseconds_between_dumps, const char* function_name,
                            const char* file_name, int line_number);

// Crash reports without a crash.
#pragma once

// Writes a crash dump of the running process and goes on. Dumps from the same function, file and
// line closer together than `mseconds_between_dumps` are skipped. True when a dump was taken.
bool CefDumpWithoutCrashing(long long mseconds_between_dumps, const char* function_name,
                            const char* file_name, int line_number);

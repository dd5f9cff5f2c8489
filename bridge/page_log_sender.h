// The renderer's buffered log records into the page.
#pragma once

#include "platform/cef/cef_v8.h"

// Runs one "LogMessage" page event per buffered record, in order, in the main frame of the
// context's browser, and empties the buffer. Only for the testing web application's page (its
// global App is an object with an attributes object); elsewhere the records stay buffered.
void SendLogsToPage(CefRefPtr<CefV8Context> context);

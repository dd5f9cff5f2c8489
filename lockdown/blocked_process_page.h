// The page that replaces the test when a forbidden application runs: a complete HTML document
// (CRLF line ends) naming the application in place of "##BLOCKED_PROCESS##", whose only button
// quits the program. Built from resources/blocked_process_page.html.
#pragma once

#include <cstddef>

extern const char BlockedProcessPage[];       // followed by a terminating zero
extern const size_t BlockedProcessPage_size;  // in bytes, without the zero

// The page that replaces the test when recording or the game bar is detected: a complete HTML
// document (CRLF line ends) whose only button quits the program. Built from
// resources/gamebar_usage_page.html.
#pragma once

#include <cstddef>

extern const char GamebarUsagePage[];       // followed by a terminating zero
extern const size_t GamebarUsagePage_size;  // in bytes, without the zero

// The platform's thread identifiers as the engine gives them.
#pragma once

#include <cstdint>

using cef_platform_thread_id_t = uint32_t;
// The platform's id of the calling thread (the same number GetCurrentThreadId gives).
cef_platform_thread_id_t cef_get_current_platform_thread_id();

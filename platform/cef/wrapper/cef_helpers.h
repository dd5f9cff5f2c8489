// Thread contracts, as the engine's wrapper library states them: one line at the top of a callback
// says which thread runs it. A callback reached on another thread fails a check in debug builds
// (every test build), so a wrong thread stops a test instead of racing in the field.
#pragma once

#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"

#ifndef NDEBUG
#define DCHECK(condition) CHECK(condition)
#else
// The condition is compiled but not evaluated.
#define DCHECK(condition) CEF_LAZY_STREAM(std::ostringstream().flush(), false && (condition))
#endif

#define CEF_REQUIRE_UI_THREAD() DCHECK(CefCurrentlyOn(TID_UI))
#define CEF_REQUIRE_IO_THREAD() DCHECK(CefCurrentlyOn(TID_IO))
#define CEF_REQUIRE_FILE_BACKGROUND_THREAD() DCHECK(CefCurrentlyOn(TID_FILE_BACKGROUND))
#define CEF_REQUIRE_FILE_USER_VISIBLE_THREAD() DCHECK(CefCurrentlyOn(TID_FILE_USER_VISIBLE))
#define CEF_REQUIRE_FILE_USER_BLOCKING_THREAD() DCHECK(CefCurrentlyOn(TID_FILE_USER_BLOCKING))
#define CEF_REQUIRE_RENDERER_THREAD() DCHECK(CefCurrentlyOn(TID_RENDERER))

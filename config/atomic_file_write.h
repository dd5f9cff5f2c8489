// Replacing a file so that readers see either the old or the new content, never a part.
#pragma once

#include <string>

// Writes `contents` to a temporary file beside `host_path`, flushes it to disk and renames it over
// `host_path`. On failure the old file is untouched, the temporary file is removed, `error` says
// why and the result is false.
bool WriteFileAtomically(const std::string& host_path, const std::string& contents,
                         std::string* error);

// Replacing a file so that readers see either the old or the new content, never a part.
#pragma once

#include <string>

// Writes `contents` to a new temporary file beside `host_path`, flushes it to disk, renames it over
// `host_path` and flushes the folder, so that the rename survives a power loss. The temporary file
// is created exclusively and never through a link planted at its name; it gets the permission bits
// of the file it replaces, or owner read and write only when there is none (the file holds a
// secret). On failure the old file is untouched, the temporary file is removed, `error` says why
// and the result is false. Once the rename is done the result is true: a folder that cannot be
// flushed leaves the new content in place.
bool WriteFileAtomically(const std::string& host_path, const std::string& contents,
                         std::string* error);

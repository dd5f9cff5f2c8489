// File helpers of the shell. Paths are UTF-8 text.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstddef>
#include <limits>
#include <string>

namespace client {

// A file-system path from UTF-8 text (non-ASCII folder names included).
boost::filesystem::path PathFromUtf8(const std::string& utf8);

// The text after the last "." of the path; empty when there is none.
std::string FileExtensionOf(const std::string& path);

// Reads the file's bytes into `contents` (when given). False on the engine's UI and IO threads
// (blocking file access is not allowed there), when the file cannot be opened or read, or when
// it is larger than `max_size` (the contents then hold its first `max_size` bytes).
bool ReadWholeFile(const std::string& path,
                   std::string* contents,
                   size_t max_size = std::numeric_limits<size_t>::max());

}  // namespace client

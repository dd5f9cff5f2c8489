// The executable of a running process and the file description in its version block.
#pragma once

#include <cstdint>
#include <string>

// The full path of the process's executable; empty when the process cannot be opened (ended,
// access denied) or its path cannot be read (logged).
std::wstring GetProcessImagePath(uint32_t process_id);

// The "FileDescription" of the file's version block, from the first language and code page that
// has a non-empty one; empty when there is none (failures logged).
std::wstring GetFileDescription(const std::wstring& path);

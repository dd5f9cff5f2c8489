// Where a Windows path lives on the host. On Windows this is the path itself; here the simulated
// drives are folders of the host: "C:\Users\x\file" is <disk root>/C/Users/x/file, with either
// separator accepted. The system calls this wherever a Windows path is handed to a host file API
// (streams, Boost.Filesystem, Boost.Interprocess). Host paths (starting with '/') and relative
// paths only have their backslashes turned into slashes.
#pragma once

#include <string>

namespace win_host {

std::string ToHostPath(const std::string& windows_path);
std::string ToHostPath(const std::wstring& windows_path);

}  // namespace win_host

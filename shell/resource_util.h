// The library's data resources of type 256, looked up by name.
#pragma once

#include <string>

namespace client {

// The id of the resource with exactly this name (case-sensitive), or 0 when there is none.
int GetResourceId(const std::string& name);

// The bytes of the named resource; false when the name is unknown or the resource is missing
// or empty.
bool LoadBinaryResource(const std::string& name, std::string& contents);

}  // namespace client

// The page script, registered unchanged as the script extension "v8/ORVEL_nativeClient". Its
// source is bridge/app_code.js, compiled into the library as bytes.
#pragma once

#include <cstddef>

namespace client {

extern const char app_code[];       // the script's bytes, followed by a terminating zero
extern const size_t app_code_size;  // the script's length in bytes, without the zero

}  // namespace client

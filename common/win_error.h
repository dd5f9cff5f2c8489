// How a failed COM or Windows Runtime call's result is written in a log line: one form everywhere,
// so the log can be searched for it. (Win32 error codes are logged as GetLastError gives them.)
#pragma once

#include <string>

#include "platform/win/windef.h"

namespace client {

// The result as eight lower-case hexadecimal digits: "80004005".
std::string HResultHex(HRESULT result);

// "HRESULT=0x80004005".
std::string HResultText(HRESULT result);

}  // namespace client

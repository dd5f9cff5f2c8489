// The Windows API as the system calls it. The simulated desktop behind it is in platform/win/sim.
// Core Audio (mmdeviceapi.h, endpointvolume.h) and the Windows Runtime (roapi.h, windows_*.h) have
// their own headers.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/winerror.h"
#include "platform/win/errhandlingapi.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/stringapiset.h"
#include "platform/win/combaseapi.h"
#include "platform/win/shlobj.h"
#include "platform/win/synchapi.h"
#include "platform/win/profileapi.h"
#include "platform/win/sysinfoapi.h"
#include "platform/win/winreg.h"
#include "platform/win/wingdi.h"
#include "platform/win/winuser.h"
#include "platform/win/handleapi.h"
#include "platform/win/processenv.h"
#include "platform/win/process_launch.h"
#include "platform/win/format_message.h"
#include "platform/win/clipboard.h"
#include "platform/win/app_user_model_id.h"
#include "platform/win/objbase.h"
#include "platform/win/shellapi.h"

#include "bridge/platform_info_win.h"

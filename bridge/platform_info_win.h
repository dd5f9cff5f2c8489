// Facts about the machine and the running program, for the platform-information report.
#pragma once

#include <string>

#include "common/executable_path.h"

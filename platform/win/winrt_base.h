// The base of Windows Runtime interfaces, its boolean and its event registration tokens.
#pragma once

#include <cstdint>

#include "platform/win/unknwn.h"

using boolean = unsigned char;

class IInspectable : public IUnknown {};

// 0 means "not registered".
struct EventRegistrationToken {
  std::int64_t value;
};

// Handing process messages over inside the simulated engine.
#pragma once

#include <string>

#include "platform/cef/cef_process_message.h"

namespace cef_sim {

// Moves the content of a sent message into a new read-only message and invalidates the original;
// null when the message was invalid already.
CefRefPtr<CefProcessMessage> TakeProcessMessage(CefRefPtr<CefProcessMessage> message);

// A read-only message as a receiver gets it.
CefRefPtr<CefProcessMessage> MakeReceivedProcessMessage(const std::string& name,
                                                        CefRefPtr<CefListValue> arguments);
CefRefPtr<CefProcessMessage> MakeReceivedSharedMemoryMessage(const std::string& name,
                                                             const void* data, size_t size);

}  // namespace cef_sim

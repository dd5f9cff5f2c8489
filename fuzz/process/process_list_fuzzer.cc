// "processList" texts as the page sends them: SetProcessList never throws and accepts exactly the
// texts that the list reader reads; the page text for any name builds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "lockdown/orvel_process_detector.h"
#include "lockdown/orvel_process_list.h"
#include "platform/cef/sim/log_sink.h"

namespace {

constexpr char kKnownList[] =
    "{\"blocked\":{\"always\":{\"names\":[\"a.exe\"]},\"standardMode\":{\"descriptions\":[\"B\"]}}}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    cef_sim::SetLogSink([](const cef_sim::LogRecord&) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);

  bool parses = true;
  try {
    (void)ReadProcessLists(text);
  } catch (const std::exception&) {
    parses = false;
  }

  if (!ProcessDetector::SetProcessList(kKnownList)) __builtin_trap();
  bool accepted = false;
  try {
    accepted = ProcessDetector::SetProcessList(text);
  } catch (...) {
    __builtin_trap();  // nothing may escape to the dispatcher
  }
  if (accepted != parses) __builtin_trap();
  (void)BuildBlockedProcessPage(text);
  return 0;
}

/*
 * A test's right-to-left switch, read back by CefIsRTL; atomic, so any thread may set or read it.
 */
#include <atomic>

#include "platform/cef/cef_i18n_util.h"
#include "platform/cef/sim/views_sim.h"

namespace cef_sim {
namespace {
std::atomic<bool> g_right_to_left{false};
}  // namespace

void SetRightToLeft(bool right_to_left) { g_right_to_left = right_to_left; }

}  // namespace cef_sim

bool CefIsRTL() { return cef_sim::g_right_to_left; }
